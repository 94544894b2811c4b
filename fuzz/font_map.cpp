// The locale's font map on arbitrary bytes: a text over the size limit gives no pair, and no more
// pairs than the limit are taken. The pairs are put into a font library with one font, as the
// GUI player does, and each name a movie may ask for finds a face. Nothing may end the process or
// leak.
#include "FuzzCheck.h"
#include "platform/movie/FontLibrary.h"
#include "platform/os/Utf.h"
#include "services/gui/FontMap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using NGFxGUI::FontMapLimits;
    const NGFxGUI::FontMapRead read = NGFxGUI::readFontMap(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzzCheck(read.pairs.size() <= FontMapLimits::kMaxPairs);
    if (size > FontMapLimits::kMaxBytes) {
        fuzzCheck(read.pairs.empty() && !read.problem.empty());
    }
    if (read.pairs.empty()) {
        return 0;
    }
    movie::FontLibrary fonts;
    // Without the font on this machine the pairs are still mapped; only the look-ups are left out.
    const bool opened = fonts.addFont("DejaVu Sans", "DejaVuSans.ttf", nullptr);
    for (const auto& [from, to] : read.pairs) {
        fonts.mapFont(os::utf16ToUtf8(from), os::utf16ToUtf8(to));
    }
    for (const auto& pair : read.pairs) {
        fuzzCheck(!opened || fonts.face(os::utf16ToUtf8(pair.first)) != nullptr);
    }
    return 0;
}
