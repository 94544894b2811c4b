/*
 * Formats into a string of its own, copies that with a terminator into the shared scratch buffer,
 * then assigns it to the text. Arguments are read before the text changes, so they may point into
 * it.
 */
#include "l10n/FormatText.h"

#include "core/WideFormat.h"
#include "l10n/Util.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Client {

int formatTextV(Core::WideString& text, const char16_t* format, va_list args)
{
    std::vector<char16_t>& scratch = NL10nIntern::CUtil::instance().scratchBuffer();
    const std::u16string formatted = Core::wideFormatV(format, args);
    const std::size_t needed = formatted.size() + 1;
    if (scratch.size() < needed) {
        // A buffer of 100 that needs 101 grows to 200, so repeated growth stays rare.
        scratch.resize(std::max(needed, 2 * scratch.size()));
    }
    std::copy(formatted.begin(), formatted.end(), scratch.begin());
    scratch[formatted.size()] = u'\0';
    const int count = static_cast<int>(formatted.size());
    text.assignChars(scratch.data(), count);
    return count;
}

int formatText(Core::WideString& text, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = formatTextV(text, format, args);
    va_end(args);
    return count;
}

} // namespace Client
