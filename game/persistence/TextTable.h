#pragma once
#include <iterator>
#include <map>
#include <memory>
#include <string>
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
    using Table = std::map<std::pair<std::string, std::string>, std::string>;
    // Written to only when this table is its sole owner (copied first otherwise).
    Table& Writable();
    bool ParseFile(const std::string& assetKey, const std::string& entryElement);
    std::shared_ptr<const Table> _table;
};

}  // namespace game
