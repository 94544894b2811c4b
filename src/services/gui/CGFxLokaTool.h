#pragma once
// The movies' translator: every token "<$KEY>" in a movie's text becomes the localised text of
// KEY; a text without a token is left as it is.

#include "platform/movie/Loader.h"

#include <cstdint>
#include <string_view>

namespace NGFxGUI {

class CGFxLokaTool : public movie::Translator {
public:
    static constexpr int kCaps = movie::Translator::kCapReceiveHtml | movie::Translator::kCapStripTrailingNewLines;

    int GetCaps() const override { return kCaps; }
    void Translate(movie::TranslateInfo& info) override;

    // The key of the localisation tables for a token's key: h = (h × 113 + b) mod 0xFFFFFFFB
    // over the low bytes of the characters taken as signed 8-bit numbers.
    static std::uint32_t keyHash(std::u16string_view key);
};

} // namespace NGFxGUI
