#pragma once
// The small text library of the user interface: building and copying texts, replacing
// sub-texts, putting argument texts into "%1".."%4", and putting numbers into numbered
// placeholders under the digit pattern a template carries.
//
// A numbered placeholder is "%", optionally a digit pattern "{...}", then one index digit 1..9.
// In the pattern every "$" adds one decimal place wherever it stands; the other characters, in
// their order, make the picture, in which "#" is one digit of the number and anything else a
// literal. The number is written from the picture's right end to its left: a digit for each "#"
// (only as many of the lowest digits as there are "#"), the literals as they stand, and the
// walk ends as soon as the digits are used up. Without a picture the plain decimal text is used.
//
// Everything here runs on the thread that drives the user interface.

#include "core/WideString.h"
#include "l10n/FormatText.h"

#include <cstdint>

namespace Client {

Core::WideString copyText(const Core::WideString& source);
// The source's characters alone.
Core::WideString copyTextChars(const Core::WideString& source);
// None or an empty string gives the empty text.
Core::WideString makeText(const char16_t* text);
// Exactly count characters (0 gives the empty text).
Core::WideString makeTextN(const char16_t* units, int count);
// The text takes the string's characters; none leaves it as it is.
Core::WideString& assignText(Core::WideString& text, const char16_t* string);

// Replaces every occurrence of the pattern, searching again from the start after each
// replacement; an empty pattern changes nothing.
void replaceAll(Core::WideString& text, const Core::WideString& pattern, const Core::WideString& replacement);

// The arguments, in their order, for "%1", "%2", ... of the text (as Core::textReplaceArgs).
Core::WideString& textReplaceArgs2(Core::WideString& text, const Core::WideString& first,
                                   const Core::WideString& second);
Core::WideString& textReplaceArgs3(Core::WideString& text, const Core::WideString& first,
                                   const Core::WideString& second, const Core::WideString& third);
Core::WideString& textReplaceArgs4(Core::WideString& text, const Core::WideString& first,
                                   const Core::WideString& second, const Core::WideString& third,
                                   const Core::WideString& fourth);
// The nine texts, in their order, for "%1" to "%9" of the text.
Core::WideString& concatText9(Core::WideString& text, const Core::WideString& first, const Core::WideString& second,
                              const Core::WideString& third, const Core::WideString& fourth,
                              const Core::WideString& fifth, const Core::WideString& sixth,
                              const Core::WideString& seventh, const Core::WideString& eighth,
                              const Core::WideString& ninth);

// Fills every placeholder of the index (1..9) with the value; a negative value gets "-".
Core::WideString& insertNumber(Core::WideString& text, std::int32_t value, int index);
// Fills placeholder 1; a digit pattern shows the value read as unsigned and writes no sign.
Core::WideString& insertNumberFirst(Core::WideString& text, std::int32_t value);
// Fills placeholder 1 with a value that has a fraction: the decimals the pattern asks for are
// cut, not rounded; without a pattern six decimals.
Core::WideString& insertDecimalFirst(Core::WideString& text, float value);

} // namespace Client
