/*
 * Reads translated texts from XML into a table keyed by text id and language code, and answers
 * lookups from it, giving back the id itself when a text is absent. ParseDialogues parses each
 * pair of asset and element name once and lets several tables share the result; Writable makes a
 * private copy before a shared table is changed. A lookup without a language uses the stored one,
 * or English if that code is unknown. Faults in the data are logged and skipped, so the sound
 * entries of a file still load.
 */
#include "game/persistence/TextTable.h"

#include <algorithm>
#include <pugixml.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Settings.h"

namespace game {

namespace {

// Inner text of a node: a text or CDATA node gives its value, an element the text of everything
// inside it, down to kMaxNesting levels.
void InnerText(const pugi::xml_node& n, int depth, bool& tooDeep, std::string& out) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
        out += n.value();
        return;
    }
    // The limit bounds the recursion, so a very deeply nested file cannot exhaust the stack. What
    // lies deeper is left out, and the flag lets ParseText log it once for the whole file.
    if (depth >= TextTable::kMaxNesting) {
        tooDeep = true;
        return;
    }
    for (pugi::xml_node c : n.children()) InnerText(c, depth + 1, tooDeep, out);
}

void CollectEntries(const pugi::xml_node& n, const std::string& name, int depth, bool& tooDeep,
                    std::vector<pugi::xml_node>& out) {
    if (depth >= TextTable::kMaxNesting) {
        tooDeep = true;
        return;
    }
    for (pugi::xml_node c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        if (name == c.name()) out.push_back(c);
        // The search goes on inside a matching entry too, so nested entries are found. Parents
        // come before their children and the list keeps document order, which decides which of two
        // repeats counts as the first.
        CollectEntries(c, name, depth + 1, tooDeep, out);
    }
}

}  // namespace

// Copy on write: without a table it makes an empty one, a table with other holders is duplicated
// so that theirs stays unchanged, and a sole owner writes in place. Go through here for every
// change, since the parse cache may hold the same table.
TextTable::Table& TextTable::Writable() {
    if (!_table)
        _table = std::make_shared<Table>();
    else if (_table.use_count() > 1)
        _table = std::make_shared<Table>(*_table);
    return const_cast<Table&>(*_table);  // made here, never shared while written
}

bool TextTable::ParseDialogues(const std::string& assetKey, const std::string& entryElement) {
    struct Parsed {
        std::string asset, element;
        bool ok;
        std::shared_ptr<const Table> table;
    };
    // Failures are remembered as well, so a missing or damaged file is not read again during the
    // run.
    static std::vector<Parsed> parsed;
    auto it = std::find_if(parsed.begin(), parsed.end(),
                           [&](const Parsed& p) { return p.asset == assetKey && p.element == entryElement; });
    if (it == parsed.end()) {
        TextTable fresh;
        const bool ok = fresh.ParseFile(assetKey, entryElement);
        parsed.push_back({assetKey, entryElement, ok, fresh._table});
        // The push may have moved the vector's storage, so the iterator has to be taken anew.
        it = parsed.end() - 1;
    }
    // No table means that the file failed or that it held no usable text; the stored result tells
    // the two apart.
    if (!it->table) return it->ok;
    if (!_table || _table->empty()) {
        // An empty table simply shares the cached one. The cache keeps its own reference, so the
        // count is above one and a later write through Writable copies first.
        _table = it->table;
        return it->ok;
    }
    Table& own = Writable();
    for (const auto& entry : *it->table) own.insert(entry);  // the first one written wins
    return it->ok;
}

bool TextTable::ParseFile(const std::string& assetKey, const std::string& entryElement) {
    std::string xml;
    if (!eng::Assets::ReadText(assetKey, xml)) {
        eng::Log::WarningOnce("text-missing:" + assetKey, "text asset '%s' is missing; ids are shown instead",
                              assetKey.c_str());
        return false;
    }
    return ParseText(xml, entryElement, assetKey);
}

bool TextTable::ParseText(const std::string& xml, const std::string& entryElement,
                          const std::string& source) {
    pugi::xml_document doc;
    // White space between elements is dropped; text inside an element is kept as written, with
    // its references resolved; comments are not nodes.
    const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!result) {
        eng::Log::WarningOnce(
            "text-damaged:" + source, "text asset '%s' is damaged (%s at byte %td); ids are shown instead",
            source.c_str(), result.description(), static_cast<std::ptrdiff_t>(result.offset));
        return false;
    }
    std::vector<pugi::xml_node> entries;
    bool tooDeep = false;
    CollectEntries(doc.document_element(), entryElement, 0, tooDeep, entries);
    bool clean = true;
    for (const pugi::xml_node& entry : entries) {
        const pugi::xml_attribute id = entry.attribute("id");
        if (!id) {
            clean = false;
            continue;
        }
        for (pugi::xml_node lang : entry.children()) {
            const pugi::xml_attribute code = lang.attribute("id");
            // A language node needs an id and some content. Bare text placed directly in an entry
            // is no element and counts as a fault as well, but only that node is skipped.
            if (lang.type() != pugi::node_element || !code || !lang.first_child()) {
                clean = false;
                continue;
            }
            // The first one written wins; a repeat is a fault of the file.
            std::string text;
            // Only the first child is read: with "Hello " followed by an element, the text is
            // "Hello " alone.
            InnerText(lang.first_child(), 0, tooDeep, text);
            if (!Writable()
                     .emplace(std::make_pair(std::string(id.value()), std::string(code.value())),
                              std::move(text))
                     .second)
                clean = false;
        }
    }
    if (tooDeep)
        eng::Log::WarningOnce("text-deep:" + source,
                              "text asset '%s' nests deeper than %d elements; the rest is ignored",
                              source.c_str(), kMaxNesting);
    if (!clean)
        eng::Log::WarningOnce("text-faults:" + source,
                              "text asset '%s' has entries without an id, empty or repeated", source.c_str());
    // Success means that the XML was well formed; faulty entries are logged but do not turn the
    // result to false.
    return true;
}

std::string TextTable::StoredLanguage() {
    return settings::Get(settings::kLanguage, "en");
}

bool TextTable::IsLanguage(const std::string& code) {
    for (const char* l : kLanguages)
        if (code == l) return true;
    return false;
}

std::string TextTable::CurrentLanguage() {
    std::string code = StoredLanguage();
    // The stored value is only read here, so an unknown code stays in the settings while English
    // is shown.
    if (IsLanguage(code)) return code;
    eng::Log::WarningOnce("language:" + code, "stored language '%s' is not one of the six; showing English",
                          code.c_str());
    return "en";
}

std::string TextTable::Get(const std::string& textId) const {
    return Get(textId, CurrentLanguage());
}

std::string TextTable::Get(const std::string& textId, const std::string& language) const {
    if (const std::string* text = Find(textId, language)) return *text;
    eng::Log::WarningOnce("text:" + textId + "/" + language, "no text '%s' in language '%s'; showing the id",
                          textId.c_str(), language.c_str());
    return textId;
}

std::vector<std::string> TextTable::Ids() const {
    std::vector<std::string> ids;
    if (!_table) return ids;
    // Comparing with the last id is enough because the table keeps the entries of one id next to
    // each other: (a, de), (a, en), (b, en) gives a, b.
    for (const auto& [key, text] : *_table)
        if (ids.empty() || ids.back() != key.first) ids.push_back(key.first);
    return ids;
}

bool TextTable::Has(const std::string& textId, const std::string& language) const {
    return Find(textId, language) != nullptr;
}

// The pointer leads into the table, and a later parse may replace that table, so copy the text or
// test the pointer at once instead of keeping it.
const std::string* TextTable::Find(std::string_view textId, std::string_view language) const {
    if (!_table) return nullptr;
    const auto it = _table->find(std::pair<std::string_view, std::string_view>{textId, language});
    return it == _table->end() ? nullptr : &it->second;
}

// Steps through the languages in a ring. The last position, n - 1, gives n % n = 0 and so the
// first code; an unknown code keeps pos at -1, which also gives 0.
std::string TextTable::NextLanguage(const std::string& code) {
    constexpr int n = static_cast<int>(std::size(kLanguages));
    int pos = -1;
    for (int i = 0; i < n; ++i)
        if (code == kLanguages[i]) pos = i;
    return kLanguages[(pos + 1) % n];
}

}  // namespace game
