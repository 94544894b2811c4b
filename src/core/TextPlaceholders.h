#pragma once
#include "core/WideString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Core {

// Placeholder arguments: argument 1 is element 0. Each argument's units count up to its first zero.
using TextArgList = std::vector<std::u16string>;

struct ParsedNumber {
    std::uint32_t value = 0;
    int end = 0;    // first position not consumed
    int digits = 0; // number of digits read
};

// Decimal value 0..9 of a digit in any of the supported digit blocks, -1 otherwise.
int textDigitValue(char16_t unit);
// Reads consecutive digits (any block) from start, stopping before the terminator.
ParsedNumber textParseNumber(const WideString& text, int start);
// Removes one unit, shifting the rest left.
void textRemoveChar(WideString& text, int position);
// Replaces removedCount units at position by the replacement units.
void textReplaceRange(WideString& text, int position, int removedCount, const char16_t* replacement,
                      int replacementCount);

// Substitutes the numbered placeholders %1, %2, ... in place: digits are read greedily,
// inserted text is never scanned again, a doubled percent sign becomes one, and placeholders
// without an argument (%0 among them) stay as written.
WideString& textReplaceArgs(WideString& text, const TextArgList& args);
WideString& textReplaceArg(WideString& text, std::u16string_view arg);

} // namespace Core
