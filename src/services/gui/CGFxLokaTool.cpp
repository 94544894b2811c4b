/*
 * Replaces the tokens in a movie's text by looking up a hash of each key in the localisation
 * library. Translate copies the plain text between tokens, and keyHash gives the number the
 * library is asked for.
 */
#include "services/gui/CGFxLokaTool.h"

#include "l10n/L10nLib.h"

#include <algorithm>
#include <string>

namespace NGFxGUI {

namespace {

constexpr std::uint32_t kKeyModulus = 0xFFFFFFFBu;
constexpr std::u16string_view kTokenStart = u"<$";

} // namespace

std::uint32_t CGFxLokaTool::keyHash(std::u16string_view key)
{
    std::uint32_t h = 0;
    for (const char16_t c : key) {
        // The sign extension counts: 0xE9 enters as 0xFFFFFFE9, not as 233. For "AB" h goes 65,
        // then 65 * 113 + 66 = 7411.
        const auto b = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c & 0xFFu)));
        h = (h * 113u + b) % kKeyModulus;
    }
    return h;
}

void CGFxLokaTool::Translate(movie::TranslateInfo& info)
{
    const std::u16string_view text = info.GetSource();
    if (text.empty()) {
        return;
    }
    std::size_t token = text.find(kTokenStart);
    if (token == std::u16string_view::npos) {
        return;
    }
    const NL10nIntern::CL10nLib& library = NL10nIntern::CL10nLib::instance();
    std::u16string result;
    std::size_t at = 0;
    while (token != std::u16string_view::npos) {
        result.append(text.substr(at, token - at));
        const std::size_t keyStart = token + kTokenStart.size();
        // A key is at least one character long: its end is looked for from its second one on.
        const std::size_t close = keyStart < text.size() ? text.find(u'>', keyStart + 1) : std::u16string_view::npos;
        // In "Buy <$A> now" the token is at 4, the key at 6 and the close at 7. Without a close
        // the rest of the text is the key.
        const std::u16string_view key =
            text.substr(std::min(keyStart, text.size()),
                        close == std::u16string_view::npos ? std::u16string_view::npos : close - keyStart);
        const std::uint32_t hash = keyHash(key);
        // An unknown key adds nothing, so its token vanishes from the text.
        if (const char16_t* localised = library.getTextByHashAll(hash)) {
            const int length = library.getLengthByHashAll(hash);
            result.append(localised, length > 0 ? static_cast<std::size_t>(length) : 0);
        }
        if (close == std::u16string_view::npos) {
            at = text.size();
            break;
        }
        at = close + 1;
        token = text.find(kTokenStart, at);
    }
    result.append(text.substr(at));
    info.SetResult(std::move(result), info.IsSourceHtml() ? movie::TranslateInfo::kResultHtml : 0);
}

} // namespace NGFxGUI
