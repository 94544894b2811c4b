/*
 * Fills numbered placeholders in a zero-terminated UTF-16 string, editing its units in place.
 * textReplaceArgs walks the text from left to right: it finds a percent sign, lets textParseNumber
 * read the digits behind it, and then either swaps the whole range for an argument or steps past
 * the sign. The terminator counts in size() and must stay last, so searching and parsing stop one
 * unit short of it.
 */
#include "core/TextPlaceholders.h"

#include <algorithm>
#include <array>

namespace Core {

namespace {

// First unit of each block of ten decimal digits.
constexpr std::array<char16_t, 18> kDigitBlocks = {
    0x0030, // ASCII
    0x0660, // Arabic-Indic
    0x06F0, // Extended Arabic-Indic
    0x0966, // Devanagari
    0x09E6, // Bengali
    0x0A66, // Gurmukhi
    0x0AE6, // Gujarati
    0x0B66, // Oriya
    0x0C66, // Telugu
    0x0CE6, // Kannada
    0x0D66, // Malayalam
    0x0E50, // Thai
    0x0ED0, // Lao
    0x0F20, // Tibetan
    0x1040, // Myanmar
    0x17E0, // Khmer
    0x1810, // Mongolian
    0xFF10, // fullwidth
};

} // namespace

int textDigitValue(char16_t unit)
{
    for (char16_t block : kDigitBlocks) {
        // The distance from the block's first unit is the digit's value: 0x0663 lies in the block
        // at 0x0660 and gives 3.
        if (unit >= block && unit < block + 10) {
            return unit - block;
        }
    }
    return -1;
}

// A start without a digit gives digits 0 and end equal to start, which tells it apart from a
// written zero.
ParsedNumber textParseNumber(const WideString& text, int start)
{
    ParsedNumber result;
    result.end = start;
    const int end = text.size() - 1;
    const char16_t* units = text.data();
    for (int i = start; i >= 0 && i < end; ++i) {
        const int digit = textDigitValue(units[i]);
        if (digit < 0) {
            break;
        }
        result.value = result.value * 10u + static_cast<std::uint32_t>(digit);
        ++result.digits;
        result.end = i + 1;
    }
    return result;
}

void textRemoveChar(WideString& text, int position)
{
    auto& units = text.units();
    if (position < 0 || static_cast<std::size_t>(position) >= units.size()) {
        return;
    }
    units.erase(units.begin() + position);
}

// The removed count is clamped to what lies behind the position, and a negative one removes
// nothing. The replacement must not point into the text itself, since the erase runs first.
void textReplaceRange(WideString& text, int position, int removedCount, const char16_t* replacement,
                      int replacementCount)
{
    auto& units = text.units();
    if (position < 0 || static_cast<std::size_t>(position) > units.size()) {
        return;
    }
    const std::size_t available = units.size() - static_cast<std::size_t>(position);
    const std::size_t removed = removedCount < 0 ? 0 : std::min<std::size_t>(available, removedCount);
    units.erase(units.begin() + position, units.begin() + position + static_cast<std::ptrdiff_t>(removed));
    if (replacement != nullptr && replacementCount > 0) {
        units.insert(units.begin() + position, replacement, replacement + replacementCount);
    }
}

WideString& textReplaceArgs(WideString& text, const TextArgList& args)
{
    int i = 0;
    for (;;) {
        const int n = text.size();
        if (n < 2 || i >= n - 1) {
            break;
        }
        const int percent = text.findChar(i, u'%');
        if (percent < 0) {
            break;
        }
        const ParsedNumber number = textParseNumber(text, percent + 1);
        // With two arguments, %12 is number 12 and stays as written; it is not argument 1 followed
        // by a 2.
        if (number.digits > 0 && number.value >= 1 && number.value <= args.size()) {
            const std::u16string& arg = args[number.value - 1];
            const std::size_t zero = arg.find(u'\0');
            const int argLength = static_cast<int>(zero == std::u16string::npos ? arg.size() : zero);
            textReplaceRange(text, percent, number.end - percent, arg.data(), argLength);
            i = percent + argLength;
            continue;
        }
        const int last = text.size() - 2; // last unit before the terminator
        if (percent < last && text.data()[percent + 1] == u'%') {
            // The search resumes behind the sign that remains, so %%1 ends as %1 and is not
            // substituted.
            textRemoveChar(text, percent);
        }
        i = percent + 1;
    }
    return text;
}

WideString& textReplaceArg(WideString& text, std::u16string_view arg)
{
    return textReplaceArgs(text, TextArgList{std::u16string(arg)});
}

} // namespace Core
