/*
 * Works on a copy, so the caller's text keeps its placeholder; digits and minus sign widen one to
 * one into UTF-16.
 */
#include "services/gui/FormatIntArg.h"

#include "core/TextPlaceholders.h"

#include <string>

namespace NGFxGUI {

Core::WideString formatIntArg(const Core::WideString& text, std::int32_t value)
{
    Core::WideString result;
    result.assign(text);
    const std::string digits = std::to_string(value);
    const std::u16string wide(digits.begin(), digits.end());
    Core::textReplaceArg(result, wide);
    return result;
}

} // namespace NGFxGUI
