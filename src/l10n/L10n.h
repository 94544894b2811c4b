#pragma once
#include "core/WideString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Core {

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
};

// The wide-string construction from a text id: the empty text, then L10n::lookupInto.
WideString fromTextId(const char* id);

} // namespace Core
