/*
 * Reads numbered keys from the font map text until one is missing or empty, collecting name pairs
 * in UTF-16 and noting in "problem" what a limit cut off.
 */
#include "services/gui/FontMap.h"

#include "core/IniDocument.h"
#include "platform/os/Utf.h"

namespace NGFxGUI {

FontMapRead readFontMap(std::string_view text)
{
    FontMapRead read;
    if (text.size() > FontMapLimits::kMaxBytes) {
        read.problem = "the font map holds " + std::to_string(text.size()) + " bytes, at most " +
                       std::to_string(FontMapLimits::kMaxBytes);
        return read;
    }
    Core::IniDocument ini;
    ini.parse(text.size(), text.data());
    for (std::size_t n = 1;; ++n) {
        const std::string key = "Font" + std::to_string(n);
        std::string names[2];
        if (!ini.getStringArray("FontMap", key.c_str(), names, 2) || (names[0].empty() && names[1].empty())) {
            break;
        }
        // A half-filled key is skipped without ending the list: with Font2 holding one name, Font1
        // and Font3 still give two pairs.
        if (names[0].empty() || names[1].empty()) {
            continue;
        }
        // Checked only when another full pair turns up, so exactly 256 pairs raise no problem.
        if (read.pairs.size() == FontMapLimits::kMaxPairs) {
            read.problem = "the font map pairs more than " + std::to_string(FontMapLimits::kMaxPairs) +
                           " fonts; the rest are left out";
            break;
        }
        read.pairs.emplace_back(os::utf8ToUtf16(names[0]).value_or(u""), os::utf8ToUtf16(names[1]).value_or(u""));
    }
    return read;
}

} // namespace NGFxGUI
