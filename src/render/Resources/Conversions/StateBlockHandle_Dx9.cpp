/*
 * Turns state-block texts into fixed records of 32-bit words for Direct3D 9. Each of the four
 * loaders hands one shared parse loop a table of rules, which say what word a key writes and in
 * what form. Named values pass through mappers that search a list and fall back to a fixed number,
 * so an unknown word still stores something usable as a number. The finished record is then
 * wrapped as a buffer for the base class. Nothing is kept between calls: the state of a parse is
 * its local record.
 */
#include "render/Resources/Conversions/StateBlockHandle_Dx9.h"

#include "core/Report.h"
#include "core/Vfs/AutoFreeBuffer.h"
#include "render/DeviceObjects/BlendData.h"
#include "render/DeviceObjects/DepthStencilData.h"
#include "render/DeviceObjects/RasterData.h"
#include "render/DeviceObjects/SamplerData.h"
#include "render/Resources/Conversions/StateTextReader.h"

#include <bit>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace Render {

namespace {

using Mapper = std::uint32_t (*)(const std::string&);

// How a key's value goes into its word.
enum class Field { Flag, Integer, Float, Mapped, ColourWrite };

// One row of a loader's table, tying a lower-case key to its place in the record. Several keys may
// name the same word, as flags and colour-write masks do, as long as their parts differ.
struct KeyRule {
    std::string_view key;
    Field field;
    // Index into the record's words, not a byte offset: word 2 starts at byte 8.
    std::size_t word;
    // The flag's bit, or the colour-write mask's byte.
    std::uint32_t part = 0;
    // Must be set for a mapped field, since the parse loop calls it unchecked. The other fields
    // ignore it; mapped rows give a part of 0 just to reach this position.
    Mapper mapper = nullptr;
};

// A value's name in the text and the number stored for it.
struct WordValue {
    std::string_view word;
    std::uint32_t value;
};

// Shared search behind all the mappers. The match is exact, so the word must already be in lower
// case. The function name and prefix serve only the report: its line number is the same for each
// mapper, and these two tell which one failed.
std::uint32_t lookUp(std::initializer_list<WordValue> table, const std::string& word, std::uint32_t fallback,
                     const char* function, const char* prefix)
{
    for (const WordValue& entry : table) {
        if (entry.word == word) {
            return entry.value;
        }
    }
    Core::raiseReport(StateTextReader::kReportChannel, StateBlockHandle_Dx9::kSourceFile, __LINE__, function,
                      "%s element %s not found.", prefix, word.c_str());
    return fallback;
}

// Parses the text into the record's words, starting from zero. `unknownKey` reports a key that
// matches no rule.
template <class Record, class Report>
Record parse(std::string_view text, bool stripComments, std::initializer_list<KeyRule> rules, Report unknownKey)
{
    Record record;
    // A key left out therefore stores 0, while a key with an unknown value word stores its
    // mapper's fallback. With no "zfunc" line the depth function is 0; with a misspelt one it is
    // 8.
    record.words.fill(0);
    StateTextReader reader(text, stripComments);
    StateTextReader::Assignment line;
    while (reader.next(line)) {
        // Points into the caller's temporary rule list, which lives until this call returns, so it
        // must not be kept in the record.
        const KeyRule* rule = nullptr;
        for (const KeyRule& candidate : rules) {
            if (candidate.key == line.key) {
                rule = &candidate;
                break;
            }
        }
        // Must come before the record is indexed, as there is no rule to give a word. The line is
        // dropped and later lines are still read.
        if (rule == nullptr) {
            unknownKey(line.key);
            continue;
        }
        // A reference, so that flags and masks can change their own bits and keep what earlier
        // lines put in the same word.
        std::uint32_t& word = record.words[rule->word];
        switch (rule->field) {
        case Field::Flag:
            // Only "true" sets the bit; nothing clears one set before.
            if (line.value == "true") {
                word |= rule->part;
            }
            break;
        // Replaces the whole word, as the float and mapped cases do, so the last of several lines
        // with the same key counts.
        case Field::Integer: word = StateTextReader::toUnsigned(line.value); break;
        // Stores the float's bit pattern, not its rounded value: 1.0 becomes 0x3F800000, where a
        // numeric conversion would give 1.
        case Field::Float: word = std::bit_cast<std::uint32_t>(StateTextReader::toFloat(line.value)); break;
        case Field::Mapped: word = rule->mapper(line.value); break;
        // Four 8-bit masks share the word. The old byte is cleared first, so a repeated key
        // replaces its mask instead of merging with it. For part 2 and value 15 the shift is 16: a
        // word of 0x0000000F becomes 0x000F000F. Value bits above the low eight are cut off, so
        // they can't spill into the next mask.
        case Field::ColourWrite: {
            const std::uint32_t shift = 8 * rule->part;
            word = (word & ~(0xFFu << shift)) | ((StateTextReader::toUnsigned(line.value) & 0xFFu) << shift);
            break;
        }
        }
    }
    return record;
}

// Turns the typed record into the plain buffer type that the four loaders have in common.
template <class Record>
Core::RefPtr<Core::Buffer> bufferOf(const Record& record)
{
    return Core::RefPtr<Core::Buffer>::adopt(new Core::AutoFreeBuffer<Record>(record));
}

// The message has the same "blend block" wording for blend, depth-stencil and raster texts; the
// function name tells them apart.
void reportKey(const char* function, const std::string& key)
{
    Core::raiseReport(StateTextReader::kReportChannel, StateBlockHandle_Dx9::kSourceFile, __LINE__, function,
                      "blend block conversion %s not found!\n", key.c_str());
}

} // namespace

// Sixteen keys fill the eleven words (44 bytes): three flags share one word and the four
// colour-write masks another. The mask key without a digit is part 0, the lowest byte. Colour and
// alpha blending use the same mappers but separate words, so setting one leaves the other as it
// was.
Core::RefPtr<Core::Buffer> StateBlockHandle_Dx9::loadBlendData(std::string_view text)
{
    using W = BlendData;
    const auto record = parse<BlendData>(
        text, false,
        {
            {"alphablendenable", Field::Flag, W::Flags, W::kAlphaBlendEnable},
            {"alphatestenable", Field::Flag, W::Flags, W::kAlphaTestEnable},
            {"separatealphablendenable", Field::Flag, W::Flags, W::kSeparateAlphaBlendEnable},
            {"alpharef", Field::Integer, W::AlphaReference},
            {"alphafunc", Field::Mapped, W::AlphaFunction, 0, &toCmpFunc},
            {"blendop", Field::Mapped, W::BlendOperation, 0, &toBlendOp},
            {"blendopalpha", Field::Mapped, W::BlendOperationAlpha, 0, &toBlendOp},
            {"srcblend", Field::Mapped, W::SourceBlend, 0, &toBlend},
            {"destblend", Field::Mapped, W::DestinationBlend, 0, &toBlend},
            {"srcblendalpha", Field::Mapped, W::SourceBlendAlpha, 0, &toBlend},
            {"destblendalpha", Field::Mapped, W::DestinationBlendAlpha, 0, &toBlend},
            {"texturefactor", Field::Integer, W::TextureFactor},
            {"colorwriteenable", Field::ColourWrite, W::ColourWriteMasks, 0},
            {"colorwriteenable1", Field::ColourWrite, W::ColourWriteMasks, 1},
            {"colorwriteenable2", Field::ColourWrite, W::ColourWriteMasks, 2},
            {"colorwriteenable3", Field::ColourWrite, W::ColourWriteMasks, 3},
        },
        [](const std::string& key) { reportKey("Render::StateBlockHandle_Dx9::loadBlendData", key); });
    return bufferOf(record);
}

// Asks the reader to strip comments, as the raster loader does and the blend and sampler loaders
// do not. Four flags share the first of the 13 words. The "ccw" keys have words of their own and
// take nothing from the plain stencil keys: if left out they stay 0, even with two-sided mode on.
Core::RefPtr<Core::Buffer> StateBlockHandle_Dx9::loadDepthStencilData(std::string_view text)
{
    using W = DepthStencilData;
    const auto record = parse<DepthStencilData>(
        text, true,
        {
            {"zenable", Field::Flag, W::Flags, W::kDepthEnable},
            {"zwriteenable", Field::Flag, W::Flags, W::kDepthWriteEnable},
            {"stencilenable", Field::Flag, W::Flags, W::kStencilEnable},
            {"twosidedstencilmode", Field::Flag, W::Flags, W::kTwoSidedStencil},
            {"zfunc", Field::Mapped, W::DepthFunction, 0, &toCmpFunc},
            {"stencilfunc", Field::Mapped, W::StencilFunction, 0, &toCmpFunc},
            {"ccwstencilfunc", Field::Mapped, W::CcwStencilFunction, 0, &toCmpFunc},
            {"stencilref", Field::Integer, W::StencilReference},
            {"stencilmask", Field::Integer, W::StencilMask},
            {"stencilwritemask", Field::Integer, W::StencilWriteMask},
            {"stencilpass", Field::Mapped, W::StencilPass, 0, &toStencilOp},
            {"stencilfail", Field::Mapped, W::StencilFail, 0, &toStencilOp},
            {"stencilzfail", Field::Mapped, W::StencilDepthFail, 0, &toStencilOp},
            {"ccwstencilpass", Field::Mapped, W::CcwStencilPass, 0, &toStencilOp},
            {"ccwstencilfail", Field::Mapped, W::CcwStencilFail, 0, &toStencilOp},
            {"ccwstencilzfail", Field::Mapped, W::CcwStencilDepthFail, 0, &toStencilOp},
        },
        [](const std::string& key) { reportKey("Render::StateBlockHandle_Dx9::loadDepthStencilData", key); });
    return bufferOf(record);
}

// Has no flags, so each of the ten keys owns one of the ten words (40 bytes).
Core::RefPtr<Core::Buffer> StateBlockHandle_Dx9::loadSamplerData(std::string_view text)
{
    using W = SamplerData;
    const auto record = parse<SamplerData>(
        text, false,
        {
            {"minfilter", Field::Mapped, W::MinFilter, 0, &toTextureFilter},
            {"magfilter", Field::Mapped, W::MagFilter, 0, &toTextureFilter},
            {"mipfilter", Field::Mapped, W::MipFilter, 0, &toTextureFilter},
            {"addressu", Field::Mapped, W::AddressU, 0, &toTextureAddress},
            {"addressv", Field::Mapped, W::AddressV, 0, &toTextureAddress},
            {"addressw", Field::Mapped, W::AddressW, 0, &toTextureAddress},
            {"miplodbias", Field::Float, W::MipLodBias},
            {"maxanisotropy", Field::Integer, W::MaxAnisotropy},
            {"maxmiplevel", Field::Integer, W::MaxMipLevel},
            {"bordercolor", Field::Integer, W::BorderColour},
        },
        [](const std::string&) {
            // This report carries no key, so the lambda leaves its parameter unnamed.
            Core::raiseReport(StateTextReader::kReportChannel, kSourceFile, __LINE__,
                              "Render::StateBlockHandle_Dx9::loadSamplerData",
                              "blend block conversion command not found!\n");
        });
    return bufferOf(record);
}

// Four flags share one word and the other four keys have one each, which makes the five words (20
// bytes). Both biases are stored as float bits.
Core::RefPtr<Core::Buffer> StateBlockHandle_Dx9::loadRasterData(std::string_view text)
{
    using W = RasterData;
    const auto record = parse<RasterData>(
        text, true,
        {
            {"scissortestenable", Field::Flag, W::Flags, W::kScissorTest},
            {"antialiasedlineenable", Field::Flag, W::Flags, W::kAntialiasedLines},
            {"srgbwriteenable", Field::Flag, W::Flags, W::kSrgbWrite},
            {"lastpixel", Field::Flag, W::Flags, W::kLastPixel},
            {"cullmode", Field::Mapped, W::CullMode, 0, &toCullMode},
            {"fillmode", Field::Mapped, W::FillMode, 0, &toFillMode},
            {"depthbias", Field::Float, W::DepthBias},
            {"slopescaledepthbias", Field::Float, W::SlopeScaledDepthBias},
        },
        [](const std::string& key) { reportKey("Render::StateBlockHandle_Dx9::loadRasterData", key); });
    return bufferOf(record);
}

// Serves the alpha test as well as the depth and stencil tests. The fallback lets every comparison
// pass.
std::uint32_t StateBlockHandle_Dx9::toCmpFunc(const std::string& word)
{
    return lookUp({{"never", 1},
                   {"less", 2},
                   {"equal", 3},
                   {"lessequal", 4},
                   {"greater", 5},
                   {"notequal", 6},
                   {"greaterequal", 7},
                   {"always", 8}},
                  word, 8, "Render::StateBlockHandle_Dx9::toCmpFunc", "toCmpFunc");
}

// Used for both the colour and the alpha operation. The fallback is the ordinary sum of source and
// destination.
std::uint32_t StateBlockHandle_Dx9::toBlendOp(const std::string& word)
{
    return lookUp({{"add", 1}, {"subtract", 2}, {"revsubtract", 3}, {"min", 4}, {"max", 5}}, word, 1,
                  "Render::StateBlockHandle_Dx9::toBlendOp", "toBlendOp");
}

// Shared by the four source and destination factors. An unknown word gives factor zero, so that
// side adds nothing to an additive blend.
std::uint32_t StateBlockHandle_Dx9::toBlend(const std::string& word)
{
    return lookUp({{"zero", 1},
                   {"one", 2},
                   {"srccolor", 3},
                   {"invsrccolor", 4},
                   {"srcalpha", 5},
                   {"invsrcalpha", 6},
                   {"destalpha", 7},
                   {"invdestalpha", 8},
                   {"destcolor", 9},
                   {"invdestcolor", 10},
                   {"srcalphasat", 11},
                   {"bothsrcalpha", 12},
                   {"bothinvsrcalpha", 13},
                   {"blendfactor", 14},
                   {"invblendfactor", 15},
                   {"srccolor2", 16},
                   {"invsrccolor2", 17}},
                  word, 1, "Render::StateBlockHandle_Dx9::toBlend", "toBlend");
}

// Shared by all six stencil results, front and counter-clockwise. The "sat" words stop at the
// limits, while "incr" and "decr" wrap around. The fallback leaves the stencil value unchanged.
std::uint32_t StateBlockHandle_Dx9::toStencilOp(const std::string& word)
{
    return lookUp({{"keep", 1},
                   {"zero", 2},
                   {"replace", 3},
                   {"incrsat", 4},
                   {"decrsat", 5},
                   {"invert", 6},
                   {"incr", 7},
                   {"decr", 8}},
                  word, 1, "Render::StateBlockHandle_Dx9::toStencilOp", "toStencilOp");
}

// The numbers jump from 3 to 6, so they can't be worked out from the position in the list. No word
// gives 0; a filter word is 0 only when its key is left out.
std::uint32_t StateBlockHandle_Dx9::toTextureFilter(const std::string& word)
{
    return lookUp({{"point", 1},
                   {"linear", 2},
                   {"anisotropic", 3},
                   {"pyramidalquad", 6},
                   {"gaussianquad", 7},
                   {"convolutionmono", 8}},
                  word, 1, "Render::StateBlockHandle_Dx9::toTextureFilter", "toTextureFilter");
}

// Shared by the three texture axes, each of which is mapped by itself.
std::uint32_t StateBlockHandle_Dx9::toTextureAddress(const std::string& word)
{
    return lookUp({{"wrap", 1}, {"mirror", 2}, {"clamp", 3}, {"border", 4}, {"mirroronce", 5}}, word, 1,
                  "Render::StateBlockHandle_Dx9::toTextureAddress", "toTextureAddress");
}

// The numbers name the winding that is culled, so the fallback drops clockwise faces; "none" is 1,
// not 0.
std::uint32_t StateBlockHandle_Dx9::toCullMode(const std::string& word)
{
    return lookUp({{"none", 1}, {"cw", 2}, {"ccw", 3}}, word, 2, "Render::StateBlockHandle_Dx9::toCullMode",
                  "toCull");
}

// An unknown word gives filled triangles, whereas a key left out stores 0, which is none of these
// modes.
std::uint32_t StateBlockHandle_Dx9::toFillMode(const std::string& word)
{
    return lookUp({{"point", 1}, {"wireframe", 2}, {"solid", 3}}, word, 3, "Render::StateBlockHandle_Dx9::toFillMode",
                  "toFillMode");
}

} // namespace Render
