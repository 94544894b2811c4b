#pragma once
#include "core/RefPtr.h"
#include "core/WideString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Core {

class GenericResource;

// Localised texts for the rest of the system, and the rule that picks the main string table.
class L10n {
public:
    static constexpr std::string_view kLocaleFolder = "/ui/locale/";
    static constexpr std::string_view kMainTableFile = "/global.res";
    // The language whose table is used when the chosen language has none.
    static constexpr std::string_view kFallbackLanguage = "dede";

    struct MainTable {
        std::string path;   // lower case
        std::uint32_t id;   // hashString of the path with seed 0
    };

    // Replaces the text by the localised text of the id: the first loaded table that has the
    // id answers; a missing id gives the empty text.
    static void lookupInto(WideString& text, const char* id);

    // The language's main table "/ui/locale/<code>/global.res" in lower case when the file tree
    // has it, else the fallback language's; none when the tree has neither.
    static std::optional<MainTable> findMainTable(std::string_view languageCode,
                                                  const std::function<bool(std::uint32_t id)>& treeHasId);
    static MainTable mainTablePath(std::string_view languageCode);

    // The pending load of the main table, created on first use and kept in one global until
    // the load finishes.
    static L10n* instance();
    // One start-up step of the main table's load, run once per frame until it reports done:
    // picks the table (the language's, else the fallback's), has the generic resource manager
    // load it and registers it with the localisation library. A table that cannot be loaded
    // ends the load without it, with a report. Done exactly when no pending load exists any more.
    static bool loadGlobalTable(std::string_view languageCode, L10n* pending);

    ~L10n();
    std::uint32_t tableId() const { return m_id; }

private:
    L10n() = default;
    static bool finish(L10n* pending);

    std::uint32_t m_id = 0;
    RefPtr<GenericResource> m_resource;
    bool m_started = false;
};

// The wide-string construction from a text id: the empty text, then L10n::lookupInto.
WideString fromTextId(const char* id);

} // namespace Core
