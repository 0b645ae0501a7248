#pragma once
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// Localised texts: (text id, language code) → text, read from one of the two XML text assets.
class TextTable {
  public:
    // Elements nested deeper than this are ignored (the walk is recursive).
    static constexpr int kMaxNesting = 256;
    // Adds every entry of the asset; false (one log line) when the asset is missing or damaged.
    // An asset is read and parsed once per process (text assets do not change while the game
    // runs): a table filled from one asset only shares that parse, so a mode entered again
    // allocates nothing for its texts.
    bool ParseDialogues(const std::string& assetKey, const std::string& entryElement);
    // The same from the XML text itself (tests).
    bool ParseText(const std::string& xml, const std::string& entryElement, const std::string& source);
    // The text for the id in the current "language" setting; the id itself (logged once) when
    // the table has no such text.
    std::string Get(const std::string& textId) const;
    std::string Get(const std::string& textId, const std::string& language) const;
    bool Has(const std::string& textId, const std::string& language) const;
    // The text for the id in that language, or null; looked up without copying either.
    const std::string* Find(std::string_view textId, std::string_view language) const;
    size_t size() const { return _table ? _table->size() : 0; }
    // Every text id, once, in order.
    std::vector<std::string> Ids() const;

    static constexpr const char* kLanguages[] = {"de", "en", "fr", "it", "es", "jp"};
    static constexpr const char* kStems[] = {"Deutsch", "English", "French",
                                             "Italian", "Spanish", "Japanese"};
    // The next code of the language button's cycle; unknown codes go to "de".
    static std::string NextLanguage(const std::string& code);
    // The stored "language"; a code outside the six reads as "en" (logged once per code).
    static std::string CurrentLanguage();
    // The stored "language" as it is.
    static std::string StoredLanguage();
    static bool IsLanguage(const std::string& code);

  private:
    // Ordered by id, then language; also looked up by views of them.
    struct KeyLess {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            const std::string_view af = a.first, bf = b.first;
            return af < bf || (af == bf && std::string_view(a.second) < std::string_view(b.second));
        }
    };
    using Table = std::map<std::pair<std::string, std::string>, std::string, KeyLess>;
    // Written to only when this table is its sole owner (copied first otherwise).
    Table& Writable();
    bool ParseFile(const std::string& assetKey, const std::string& entryElement);
    std::shared_ptr<const Table> _table;
};

}  // namespace game
