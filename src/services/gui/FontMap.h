#pragma once
// The locale's font map file: a font name a movie asks for and the font drawn in its place, one
// pair a key of the "FontMap" section ("Font1 = Arial, DejaVu Sans"), numbered from 1 up to the
// first key that is missing or empty. A key with only one of the names gives no pair.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NGFxGUI {

struct FontMapLimits {
    // A font map names a few fonts in a few hundred bytes.
    static constexpr std::size_t kMaxBytes = 64u << 10;
    static constexpr std::size_t kMaxPairs = 256;
};

struct FontMapRead {
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    // Why the file, or the pairs past the limit, were left out; empty when all was read.
    std::string problem;
};

// The pairs of the file's text; none for a text longer than FontMapLimits::kMaxBytes.
FontMapRead readFontMap(std::string_view text);

} // namespace NGFxGUI
