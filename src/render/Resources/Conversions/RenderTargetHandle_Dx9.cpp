/*
 * Reads "key value" settings of a render target from text and packs them into eight 32-bit words.
 * The parser starts from defaults, lets each recognised line overwrite one of four locals, and
 * writes the words out only after the last line, so the order of the keys does not matter and a
 * repeated key keeps its last value. The two word lookups share no state and report what they do
 * not know instead of failing.
 */
#include "render/Resources/Conversions/RenderTargetHandle_Dx9.h"

#include "core/MallocBuffer.h"
#include "core/Report.h"
#include "render/Resources/Conversions/StateTextReader.h"
#include "render/TextureFormat.h"

#include <array>
#include <string_view>

namespace Render {

Core::RefPtr<Core::Buffer> RenderTargetHandle_Dx9::loadRenderTargetData(std::string_view text)
{
    std::uint32_t format = TextureFormat::kUnknownFormat;
    std::uint32_t usage = kUsageDynamic;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    StateTextReader reader(text, false);
    StateTextReader::Assignment line;
    while (reader.next(line)) {
        if (line.key == "format") {
            // The shortcut gives the same row as the lookup, where this word stands first; the row
            // is then turned into the stored format number.
            format = TextureFormat::createFormat(line.value == "tf_a8r8g8b8" ? 0 : toFormat(line.value));
        } else if (line.key == "usage") {
            usage = line.value == "rendertarget" ? kUsageRenderTarget : toUsage(line.value);
        } else if (line.key == "width") {
            width = StateTextReader::toUnsigned(line.value);
        } else if (line.key == "height") {
            height = StateTextReader::toUnsigned(line.value);
        } else {
            // An unknown key is reported and skipped; the values read so far stay.
            Core::raiseReport(StateTextReader::kReportChannel, kSourceFile, __LINE__,
                              "Render::RenderTargetHandle_Dx9::loadRenderTargetData",
                              "render target conversion %s not found!\n", line.key.c_str());
        }
    }

    // The order is the layout of the description: eight words of four bytes make the 32 bytes
    // allocated below.
    const std::array<std::uint32_t, kDescriptionSize / 4> words = {
        format, kResourceTypeTexture, usage, 0 /* pool */, 0 /* multisample type */, 0 /* quality */, width, height};
    auto description = Core::RefPtr<Core::MallocBuffer>::adopt(new Core::MallocBuffer(kDescriptionSize));
    char* out = description->bytes();
    for (const std::uint32_t word : words) {
        // Lowest byte first, whatever the machine's own byte order: usage 512 (0x200) is written
        // as 00 02 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            *out++ = static_cast<char>((word >> shift) & 0xFFu);
        }
    }
    return Core::RefPtr<Core::Buffer>(description.get());
}

std::uint32_t RenderTargetHandle_Dx9::toFormat(const std::string& word)
{
    // In the order of the texture-format rows.
    static constexpr std::array<std::string_view, TextureFormat::kUnknown> kWords = {
        "tf_a8r8g8b8", "tf_a1r5g5b5", "tf_a2r10g10b10", "tf_a16b16g16r16", "tf_r5g6b5",
        "tf_x1r5g5b5", "tf_x8r8g8b8", "tf_r8g8b8",      "tf_d24s8",        "tf_d16",
        "tf_atidf16",  "tf_r16f",     "tf_r32f",        "tf_atinull"};
    // The index found is the row itself, so the words must keep the row order. The array is as
    // long as the number returned for an unknown word, which therefore can't collide with a known
    // row.
    for (std::uint32_t row = 0; row < kWords.size(); ++row) {
        if (kWords[row] == word) {
            return row;
        }
    }
    Core::raiseReport(StateTextReader::kReportChannel, kSourceFile, __LINE__,
                      "Render::RenderTargetHandle_Dx9::toFormat", "conversion to format %s not found!\n",
                      word.c_str());
    return TextureFormat::kUnknown;
}

std::uint32_t RenderTargetHandle_Dx9::toUsage(const std::string& word)
{
    if (word == "rendertarget") {
        return kUsageRenderTarget;
    }
    if (word == "depthstencil") {
        return kUsageDepthStencil;
    }
    if (word == "dynamic") {
        return kUsageDynamic;
    }
    Core::raiseReport(StateTextReader::kReportChannel, kSourceFile, __LINE__, "Render::RenderTargetHandle_Dx9::toUsage",
                      "conversion to usage %s not found!\n", word.c_str());
    return kUsageDynamic;
}

} // namespace Render
