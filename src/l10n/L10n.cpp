#include "l10n/L10n.h"

#include "core/Hash.h"
#include "l10n/L10nLib.h"

namespace Core {

void L10n::lookupInto(WideString& text, const char* id)
{
    const NL10nIntern::CL10nLib& library = NL10nIntern::CL10nLib::instance();
    const int length = library.getLengthById(nullptr, id);
    text.assignChars(library.getTextById(nullptr, id), length);
}

L10n::MainTable L10n::mainTablePath(std::string_view languageCode)
{
    std::string path;
    path.reserve(kLocaleFolder.size() + languageCode.size() + kMainTableFile.size());
    path.append(kLocaleFolder).append(languageCode).append(kMainTableFile);
    for (char& c : path) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const std::uint32_t id = hashString(0, path.c_str());
    return MainTable{std::move(path), id};
}

std::optional<L10n::MainTable> L10n::findMainTable(std::string_view languageCode,
                                                   const std::function<bool(std::uint32_t id)>& treeHasId)
{
    if (!languageCode.empty()) {
        MainTable chosen = mainTablePath(languageCode);
        if (treeHasId(chosen.id)) {
            return chosen;
        }
    }
    MainTable fallback = mainTablePath(kFallbackLanguage);
    if (treeHasId(fallback.id)) {
        return fallback;
    }
    return std::nullopt;
}

WideString fromTextId(const char* id)
{
    WideString text;
    L10n::lookupInto(text, id);
    return text;
}

} // namespace Core
