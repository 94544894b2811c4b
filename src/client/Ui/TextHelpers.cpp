/*
 * Copies texts and fills their numbered placeholders. Text arguments are passed on to
 * Core::textReplaceArgs, while numbers are first packed into a NumberValue, which fillPlaceholders
 * writes into each placeholder of one index. Such a placeholder is "%1", or "%{#.###}1" with a
 * picture between the braces that sets grouping and decimals. The functions that take a text by
 * non-const reference change it in place, and those that return it give back the same object, so
 * calls can be chained.
 */
#include "client/Ui/TextHelpers.h"

#include "core/TextPlaceholders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Client {

namespace {

// A text that holds no storage at all (what is left of a moved text) is left as it is.
bool hasStorage(const Core::WideString& text) { return !text.units().empty(); }

// The view points into the text itself, so it holds only until that text changes.
std::u16string_view charsOf(const Core::WideString& text)
{
    return hasStorage(text) ? text.view() : std::u16string_view{};
}

std::u16string widen(const char* ascii)
{
    std::u16string out;
    for (; *ascii != '\0'; ++ascii) {
        // The step through unsigned char keeps a byte above 127 from being sign-extended into a
        // different unit.
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*ascii)));
    }
    return out;
}

// Replaces every occurrence of the pattern in the units (which end in their terminating zero),
// searching again from the start after each replacement; a replacement that holds the pattern
// would be found again for ever, so then the search goes on behind what was put in.
void replaceAllIn(std::vector<char16_t>& units, std::u16string_view find, std::u16string_view put)
{
    // Empty units have no terminating zero, so the size() - 1 below would wrap round; an empty
    // pattern would be found at every position.
    if (units.empty() || find.empty()) {
        return;
    }
    const bool holdsPattern = put.find(find) != std::u16string_view::npos;
    std::size_t from = 0;
    for (;;) {
        // View and iterator are made afresh in each round, because erase and insert can invalidate
        // the previous ones.
        const std::u16string_view chars(units.data(), units.size() - 1);
        const std::size_t found = chars.find(find, from);
        if (found == std::u16string_view::npos) {
            return;
        }
        const auto at = units.begin() + static_cast<std::ptrdiff_t>(found);
        // The common length is overwritten in place and only the difference is erased or inserted,
        // which keeps the terminating zero last. Putting "12345" for "%1" overwrites two units and
        // inserts "345".
        if (put.size() <= find.size()) {
            std::copy(put.begin(), put.end(), at);
            units.erase(at + static_cast<std::ptrdiff_t>(put.size()), at + static_cast<std::ptrdiff_t>(find.size()));
        } else {
            std::copy(put.begin(), put.begin() + static_cast<std::ptrdiff_t>(find.size()), at);
            units.insert(at + static_cast<std::ptrdiff_t>(find.size()), put.begin() + static_cast<std::ptrdiff_t>(find.size()),
                         put.end());
        }
        // With "a" replaced by "aa", the search goes on two units past the match. With "ab"
        // replaced by "b", it starts over, so "aab" becomes "ab" and then "b".
        from = holdsPattern ? found + put.size() : 0;
    }
}

// What one of the number functions puts in: the value's magnitude and sign, its fraction, and
// its plain decimal text for a placeholder without a picture.
struct NumberValue {
    std::uint32_t magnitude = 0;
    bool negative = false;
    float fraction = 0.0f; // 0 <= fraction < 1
    // False for whole numbers: their decimal places are then filled with zeros.
    bool decimalsFromFraction = false;
    std::u16string plain;
};

// The placeholder's number under its picture (read right to left) and its decimal places.
std::u16string numberText(const NumberValue& value, std::u16string_view picture, int decimals)
{
    if (picture.empty()) {
        return value.plain;
    }
    // Each "#" takes the next digit from the right and other characters are copied. With
    // "#.###.###", 1234 gives "1.234": the loop stops after the last digit, so the separators
    // further left are not written. A picture with too few "#" drops the leading digits: "##"
    // shows 34.
    std::u16string text; // built back to front, then turned round
    text.reserve(picture.size() + 2 + static_cast<std::size_t>(decimals));
    std::uint32_t magnitude = value.magnitude;
    for (auto at = picture.rbegin(); at != picture.rend(); ++at) {
        if (*at != u'#') {
            text.push_back(*at);
            continue;
        }
        text.push_back(static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
        if (magnitude == 0) {
            break;
        }
    }
    // Still building backwards, so the minus added last lands in front of the first digit.
    if (value.negative) {
        text.push_back(u'-');
    }
    std::reverse(text.begin(), text.end());
    float fraction = value.fraction;
    // No decimal point is written here; it has to be the last character of the picture. For
    // "%{#.$$}1" the picture is "#." with two decimals, so 3.25 gives "3." and then 2 and 5.
    // Further places are cut off, not rounded.
    for (int place = 0; place < decimals; ++place) {
        if (!value.decimalsFromFraction) {
            text.push_back(u'0');
            continue;
        }
        fraction *= 10.0f;
        const int digit = static_cast<int>(fraction);
        fraction -= static_cast<float>(digit);
        text.push_back(static_cast<char16_t>(u'0' + (digit < 0 ? 0 : digit > 9 ? 9 : digit)));
    }
    return text;
}

// Fills every placeholder of the index, scanning from the start again after each fill.
Core::WideString& fillPlaceholders(Core::WideString& text, const NumberValue& value, int index)
{
    if (!hasStorage(text)) {
        return text;
    }
    // The index is compared as a single digit character, so callers must pass 1 to 9.
    const char16_t wanted = static_cast<char16_t>(u'0' + index);
    int at = 0;
    for (;;) {
        const std::u16string_view chars = text.view();
        const int end = static_cast<int>(chars.size());
        while (at < end && chars[at] != u'%') {
            ++at;
        }
        if (at >= end) {
            return text;
        }
        const int start = at;
        int next = at + 1;
        if (next >= end) {
            return text;
        }
        std::u16string picture;
        int decimals = 0;
        if (chars[next] == u'{') {
            ++next;
            while (next < end && chars[next] != u'}') {
                // Each "$" adds one decimal place wherever it stands and is kept out of the
                // picture.
                if (chars[next] == u'$') {
                    ++decimals;
                } else {
                    picture.push_back(chars[next]);
                }
                ++next;
            }
            if (next >= end) {
                return text; // the pattern never closes
            }
            ++next; // past "}"
            if (next >= end) {
                return text;
            }
        }
        if (chars[next] < u'1' || chars[next] > u'9' || chars[next] != wanted) {
            // Both units of "%%" are skipped together, so its second "%" cannot open a
            // placeholder.
            at = next + 1; // "%%", another index or no placeholder at all
            continue;
        }
        // A copy is needed, because chars points into the units that replaceAllIn is about to
        // change. It runs from "%" to the index digit, so identical placeholders are filled in the
        // same call, while one with a different picture waits for a later round.
        const std::u16string placeholder(chars.substr(static_cast<std::size_t>(start),
                                                      static_cast<std::size_t>(next - start + 1)));
        replaceAllIn(text.units(), placeholder, numberText(value, picture, decimals));
        // The replacement may have changed the length and moved the units, so the old position
        // means nothing any more.
        at = 0;
    }
}

} // namespace

Core::WideString copyText(const Core::WideString& source)
{
    Core::WideString copy;
    copy.assign(source);
    return copy;
}

Core::WideString copyTextChars(const Core::WideString& source) { return Core::WideString(charsOf(source)); }

Core::WideString makeText(const char16_t* text)
{
    return text == nullptr ? Core::WideString() : Core::WideString(std::u16string_view(text));
}

// Takes exactly count units, so the source needs no terminating zero but must hold that many.
Core::WideString makeTextN(const char16_t* units, int count)
{
    if (units == nullptr || count <= 0) {
        return Core::WideString();
    }
    return Core::WideString(std::u16string_view(units, static_cast<std::size_t>(count)));
}

// Null leaves the old text standing, whereas makeText turns null into an empty text.
Core::WideString& assignText(Core::WideString& text, const char16_t* string)
{
    if (string != nullptr) {
        const std::u16string_view chars(string);
        text.assignChars(chars.data(), static_cast<int>(chars.size()));
    }
    return text;
}

// Pattern and replacement are used as views, not copies, so neither may be the very text being
// changed.
void replaceAll(Core::WideString& text, const Core::WideString& pattern, const Core::WideString& replacement)
{
    replaceAllIn(text.units(), charsOf(pattern), charsOf(replacement));
}

// The arguments are copied into strings of their own before the text changes, so one of them may
// be the text itself. The forms with three, four and nine arguments do the same.
Core::WideString& textReplaceArgs2(Core::WideString& text, const Core::WideString& first,
                                   const Core::WideString& second)
{
    return Core::textReplaceArgs(text, {std::u16string(charsOf(first)), std::u16string(charsOf(second))});
}

Core::WideString& textReplaceArgs3(Core::WideString& text, const Core::WideString& first,
                                   const Core::WideString& second, const Core::WideString& third)
{
    return Core::textReplaceArgs(
        text, {std::u16string(charsOf(first)), std::u16string(charsOf(second)), std::u16string(charsOf(third))});
}

Core::WideString& textReplaceArgs4(Core::WideString& text, const Core::WideString& first,
                                   const Core::WideString& second, const Core::WideString& third,
                                   const Core::WideString& fourth)
{
    return Core::textReplaceArgs(text, {std::u16string(charsOf(first)), std::u16string(charsOf(second)),
                                        std::u16string(charsOf(third)), std::u16string(charsOf(fourth))});
}

// Nothing is appended here: the text serves as the template for nine arguments.
Core::WideString& concatText9(Core::WideString& text, const Core::WideString& first, const Core::WideString& second,
                              const Core::WideString& third, const Core::WideString& fourth,
                              const Core::WideString& fifth, const Core::WideString& sixth,
                              const Core::WideString& seventh, const Core::WideString& eighth,
                              const Core::WideString& ninth)
{
    Core::TextArgList args;
    for (const Core::WideString* each : {&first, &second, &third, &fourth, &fifth, &sixth, &seventh, &eighth, &ninth}) {
        args.emplace_back(charsOf(*each));
    }
    return Core::textReplaceArgs(text, args);
}

Core::WideString& insertNumber(Core::WideString& text, std::int32_t value, int index)
{
    if (index < 1 || index > 9) {
        return text;
    }
    NumberValue number;
    number.negative = value < 0;
    // Subtracting in unsigned arithmetic also covers the smallest value: -2147483648 gives
    // 2147483648, where negating the signed number would overflow.
    number.magnitude = number.negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    number.plain = widen(std::to_string(value).c_str());
    return fillPlaceholders(text, number, index);
}

// The picture digits come from the value read as unsigned and no minus is set for them; the plain
// text is made from the signed value.
Core::WideString& insertNumberFirst(Core::WideString& text, std::int32_t value)
{
    NumberValue number;
    number.magnitude = static_cast<std::uint32_t>(value);
    number.plain = widen(std::to_string(value).c_str());
    return fillPlaceholders(text, number, 1);
}

Core::WideString& insertDecimalFirst(Core::WideString& text, float value)
{
    // The integer part is the value cut toward zero, held to what a signed 32-bit number holds
    // (a value beyond it shows the nearest of those; not a number shows 0).
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    const float cut = std::isnan(value) ? 0.0f : std::trunc(value);
    // Converting a float outside the range of the integer type is undefined, so the value is
    // limited before the cast.
    const float held = cut > kLimit ? kLimit : cut < -kLimit ? -kLimit : cut;
    const auto whole = static_cast<std::int32_t>(held);
    NumberValue number;
    // The sign comes from the value, not from whole: -0.5 is cut to 0 and would lose its minus.
    // With "%{#.$}1" it shows as "-0.5".
    number.negative = value < 0.0f;
    number.magnitude = whole < 0 ? 0u - static_cast<std::uint32_t>(whole) : static_cast<std::uint32_t>(whole);
    // Infinity minus its own integer part is not a number, so such values get fraction 0.
    const float fraction = std::isnan(value) || std::isinf(value) ? 0.0f : std::fabs(value - cut);
    number.fraction = fraction < 1.0f ? fraction : 0.0f;
    number.decimalsFromFraction = true;
    // The longest finite float has 39 digits before the point; with sign, point, six decimals and
    // the terminating zero that makes 48 characters.
    char plain[64];
    std::snprintf(plain, sizeof plain, "%f", static_cast<double>(value));
    number.plain = widen(plain);
    return fillPlaceholders(text, number, 1);
}

} // namespace Client
