/*
 * Checks how texts of "key = value" lines become fixed-size binary records for blend,
 * depth-stencil, sampler, raster and render-target state. The fixture passes a text to a loader of
 * one of its two handles and decodes the returned buffer into 32-bit words, so a word's index
 * stands for a field of the record. Unknown keys and value words do not stop a parse but leave a
 * report. These reports pile up over the parses of a test until it clears the list, which is why
 * counts and clears matter in the tests. The last part runs the same loaders over source files
 * from the data directory.
 */
#include "core/RefPtr.h"
#include "core/Vfs/Buffer.h"
#include "render/DeviceObjects/BlendData.h"
#include "render/DeviceObjects/DepthStencilData.h"
#include "render/DeviceObjects/RasterData.h"
#include "render/DeviceObjects/SamplerData.h"
#include "render/Resources/Conversions/ConvertStateBlock.h"
#include "render/Resources/Conversions/RenderTargetHandle_Dx9.h"
#include "render/Resources/Conversions/StateBlockHandle_Dx9.h"
#include "render/Resources/Conversions/StateTextReader.h"
#include "support/RecordedReports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using Render::StateBlockHandle_Dx9;
using Render::StateTextReader;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using Words = std::vector<std::uint32_t>;

// The buffer's bytes as little-endian words.
Words wordsOf(const Core::RefPtr<Core::Buffer>& buffer)
{
    // A null buffer gives no words, so a comparison with an expected record fails instead of
    // reading through null.
    Words words;
    if (!buffer) {
        return words;
    }
    // Read as unsigned char: with a signed char, a byte such as 0xFF would widen to -1 and spoil
    // the bits above it when combined.
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer->data());
    // Whole words only: one to three bytes left at the end would be dropped. A blend record of 44
    // bytes gives 11 words.
    for (std::uint32_t at = 0; at + 4 <= buffer->size(); at += 4) {
        // Putting the word together byte by byte keeps the result free of the host's byte order.
        // The top byte is cast first because it would otherwise be shifted as a signed int, where
        // 0x80 and above do not fit after a shift by 24.
        words.push_back(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                        static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }
    return words;
}

// Float fields are compared by their bit pattern, since a record is read as integers: the match is
// exact, with no tolerance.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A handle of no source: only its parsers are used.
class StateBlockText : public ::testing::Test {
public:
    // The parse helpers are public because the fallback table below takes pointers such as
    // &StateBlockText::blend. A test body belongs to a class derived from this fixture, and there
    // a pointer to a protected member may not be formed through the base class name.
    Words blend(const std::string& text) { return wordsOf(handle.loadBlendData(text)); }
    Words depthStencil(const std::string& text) { return wordsOf(handle.loadDepthStencilData(text)); }
    Words sampler(const std::string& text) { return wordsOf(handle.loadSamplerData(text)); }
    Words raster(const std::string& text) { return wordsOf(handle.loadRasterData(text)); }
    Words renderTarget(const std::string& text) { return wordsOf(target.loadRenderTargetData(text)); }

protected:

    // Returns the recorder's list by reference, so that clearing it through this call empties the
    // list itself.
    static std::vector<std::string>& reports() { return TestSupport::RecordedReports::lines(); }

    // Declared before the handles, so it is constructed before them and destroyed after them.
    TestSupport::RecordedReports recorded;
    // Built with the Blend kind, yet all four loaders are called on it: the kind given here does
    // not limit which text can be parsed.
    StateBlockHandle_Dx9 handle{0, StateBlockHandle_Dx9::Blend};
    Render::RenderTargetHandle_Dx9 target{0};
};

TEST_F(StateBlockText, EveryBlendKeyFillsItsFieldWhateverTheCase)
{
    // The lines also vary in form: keys and words in mixed case, a blank before one semicolon, and
    // numbers in hexadecimal, decimal and octal. The three enable flags share the first word as
    // bits, 1 + 2 + 4 = 7, and the numbers and mapped words follow in a fixed order.
    const Words words = blend("AlphaBlendEnable = TRUE;\n"
                              "alphatestenable = true;\n"
                              "SeparateAlphaBlendEnable = True;\n"
                              "TextureFactor = 0x80FF00FF;\n"
                              "ColorWriteEnable = 0x0F;\n"
                              "ColorWriteEnable1 = 7;\n"
                              "ColorWriteEnable2 = 03;\n"
                              "ColorWriteEnable3 = 0x107;\n"
                              "AlphaRef = 128;\n"
                              "AlphaFunc = GreaterEqual;\n"
                              "SrcBlend = SrcAlpha;\n"
                              "DestBlend = InvSrcAlpha ;\n"
                              "BlendOp = RevSubtract;\n"
                              "SrcBlendAlpha = One;\n"
                              "DestBlendAlpha = Zero;\n"
                              "BlendOpAlpha = Max;\n");
    // The colour-write bytes lie in one word, mask 0 lowest; of 0x107 only the low byte stays.
    EXPECT_EQ(words, (Words{7, 0x80FF00FFu, 0x0703070Fu, 128, 7, 5, 6, 3, 2, 1, 5}));
    EXPECT_TRUE(reports().empty());
}

TEST_F(StateBlockText, EveryDepthStencilKeyFillsItsField)
{
    // Most values differ from those of neighbouring fields, so that two swapped fields would show.
    // The counter-clockwise operations get other words than the clockwise ones for the same
    // reason.
    const Words words = depthStencil("ZEnable = TRUE;\nZWriteEnable = TRUE;\nStencilEnable = TRUE;\n"
                                     "TwoSidedStencilMode = TRUE;\nZFunc = Less;\nStencilRef = 3;\n"
                                     "StencilMask = 0xF0;\nStencilWriteMask = 0x0F;\nStencilPass = Replace;\n"
                                     "StencilFail = Zero;\nStencilZFail = Invert;\nStencilFunc = Equal;\n"
                                     "CCWStencilPass = IncrSat;\nCCWStencilFail = DecrSat;\n"
                                     "CCWStencilZFail = Decr;\nCCWStencilFunc = NotEqual;\n");
    // The four flags fill the low bits of the first word, giving 15. After depth function,
    // reference and the two masks come pass, fail, depth fail and function, first for one side and
    // then for the CCW keys: Replace, Zero, Invert, Equal give 3, 2, 6, 3.
    EXPECT_EQ(words, (Words{15, 2, 3, 0xF0, 0x0F, 3, 2, 6, 3, 4, 5, 8, 6}));
    EXPECT_TRUE(reports().empty());
}

TEST_F(StateBlockText, EverySamplerAndRasterKeyFillsItsField)
{
    // A sampler record has no flag word: it starts with the three filters and the three address
    // modes, one word each. The level-of-detail bias is stored as a float, the other numbers as
    // integers.
    EXPECT_EQ(sampler("MinFilter = Anisotropic;\nMagFilter = Point;\nMipFilter = GaussianQuad;\n"
                      "AddressU = Clamp;\nAddressV = MirrorOnce;\nAddressW = Border;\nMipLodBias = -0.5;\n"
                      "MaxAnisotropy = 8;\nMaxMipLevel = 2;\nBorderColor = 0xFF000000;\n"),
              (Words{3, 1, 7, 3, 5, 4, bits(-0.5f), 8, 2, 0xFF000000u}));
    // The raster record packs its four flags into the first word and ends with two floats, one of
    // them written with an exponent to show that this form is read too.
    EXPECT_EQ(raster("ScissorTestEnable = TRUE;\nAntialiasedLineEnable = TRUE;\nSRGBWriteEnable = TRUE;\n"
                     "LastPixel = TRUE;\nCullMode = None;\nFillMode = Wireframe;\nDepthBias = 0.25;\n"
                     "SlopeScaleDepthBias = 1.5e-3;\n"),
              (Words{15, 1, 2, bits(0.25f), bits(1.5e-3f)}));
    EXPECT_TRUE(reports().empty());
}

// A record starts from zero bytes, not from the built-in defaults, and has its full size.
TEST_F(StateBlockText, ATextWithoutARecognisedLineGivesAnAllZeroRecordOfFullSize)
{
    // Neither line holds an "=", so no loader finds a key here. The sizes checked below are 11,
    // 13, 10 and 5 words. Zero is a number no word of the mappings stands for, so it marks an
    // enumeration field that was not set.
    const std::string text = "# nothing here\nno assignment\n";
    EXPECT_EQ(blend(text), Words(11, 0));
    EXPECT_EQ(depthStencil(text), Words(13, 0));
    EXPECT_EQ(sampler(text), Words(10, 0));
    EXPECT_EQ(raster(text), Words(5, 0));
    EXPECT_EQ(blend(""), Words(11, 0));
    EXPECT_TRUE(reports().empty()) << "comments and lines without \"=\" are passed over silently";
}

TEST_F(StateBlockText, AFlagIsSetOnlyByTrueAndStaysSet)
{
    // Any word but "true" leaves the bit alone, even a 1.
    EXPECT_EQ(blend("AlphaBlendEnable = FALSE;\nAlphaTestEnable = 1;\n")[0], 0u);
    // A later FALSE does not clear the bit an earlier TRUE has set, so the order of the two lines
    // matters only for keys that store a value.
    EXPECT_EQ(blend("AlphaBlendEnable = TRUE;\nAlphaBlendEnable = FALSE;\n")[0], 1u);
    // A carriage return before the line feed stays in a value without ";".
    EXPECT_EQ(blend("AlphaBlendEnable = TRUE\r\n")[0], 0u);
    // With a semicolon the value ends before the carriage return, so files with Windows line ends
    // work as long as their lines are closed this way.
    EXPECT_EQ(blend("AlphaBlendEnable = TRUE;\r\n")[0], 1u);
}

TEST_F(StateBlockText, KeysMustBeginTheLineAndOnlyDepthAndRasterTextsDropCommentMarks)
{
    // Two blanks before the key: the key is empty, reported, and nothing changes.
    EXPECT_EQ(depthStencil("  ZEnable = TRUE;\n"), Words(13, 0));
    // An assertion rather than an expectation, because the next check indexes the list and must
    // not run when it is empty.
    ASSERT_EQ(reports().size(), 1u);
    // The empty key leaves two blanks in a row in the message.
    EXPECT_THAT(reports()[0], HasSubstr("Report from 'Render::StateBlockHandle_Dx9::loadDepthStencilData' : "
                                        "blend block conversion  not found!\n"));

    // The list still holds the report checked above; without clearing it the check for an empty
    // list would fail.
    reports().clear();
    // With the marks dropped, this line counts as an ordinary setting: it is not a way to switch a
    // line off in these two kinds of text.
    EXPECT_EQ(depthStencil("//zenable = true;\n")[0], 1u);
    // The marks are dropped from the value as well, so "//None" is read as "none", number 1.
    EXPECT_EQ(raster("//CullMode = //None;\n")[1], 1u);
    EXPECT_TRUE(reports().empty());

    // The blend loader keeps the marks as part of the key, which is then unknown.
    EXPECT_EQ(blend("//alphablendenable = true;\n"), Words(11, 0));
    ASSERT_EQ(reports().size(), 1u);
    // Beginning and end are matched separately, which leaves open what stands between the
    // parentheses after the file name.
    EXPECT_THAT(reports()[0], StartsWith(".\\Resources\\Conversions\\StateBlockHandle_Dx9("));
    EXPECT_THAT(reports()[0], EndsWith(") : Report from 'Render::StateBlockHandle_Dx9::loadBlendData' : "
                                       "blend block conversion //alphablendenable not found!\n\n"));
}

TEST_F(StateBlockText, TheValueEndsAtItsSemicolonOrTheNextEqualsSignAndLosesItsBlanks)
{
    // Blanks inside a word go too: "Inv Src Alpha" becomes "invsrcalpha", number 6, and the text
    // after the semicolon is not looked at.
    EXPECT_EQ(blend("SrcBlend = Inv Src Alpha ; trailing words\n")[5], 6u);
    // The second "=" closes the value, so 12 is stored and 99 is lost.
    EXPECT_EQ(blend("AlphaRef = 12 = 99;\n")[3], 12u);
    EXPECT_EQ(blend("AlphaRef\t= 5;\n")[3], 5u) << "the key ends at a tab";
    EXPECT_EQ(blend("AlphaRef =\t5;\n")[3], 5u) << "a tab in the value is read over by the number";
    // "one" would give 2. The 1 expected here is the fallback for a blend word that is not in the
    // table.
    EXPECT_EQ(blend("SrcBlend =\tOne;\n")[5], 1u) << "a tab stays in a word, which is then unknown";
}

// Unknown words get the table's fallback and a report naming the mapping.
TEST_F(StateBlockText, AnUnknownValueWordIsReportedAndGetsItsFallback)
{
    // One row per mapping: the loader to run, a single line of text, the index of the word it
    // fills, the fallback number expected there and the text of the report.
    struct Case {
        Words (StateBlockText::*parse)(const std::string&);
        const char* line;
        std::size_t word;
        std::uint32_t expected;
        const char* report;
    };
    // The fallback is not the same for every mapping, nor always the first entry: an unknown
    // comparison becomes 8 (always), a cull mode 2 (cw) and a fill mode 3 (solid), while the
    // others here become 1. The reports show the word in lower case, because it is converted
    // before the look-up.
    const Case cases[] = {
        {&StateBlockText::blend, "AlphaFunc = Sometimes;", 4, 8,
         "'Render::StateBlockHandle_Dx9::toCmpFunc' : toCmpFunc element sometimes not found."},
        {&StateBlockText::blend, "BlendOp = Mix;", 7, 1,
         "'Render::StateBlockHandle_Dx9::toBlendOp' : toBlendOp element mix not found."},
        {&StateBlockText::blend, "SrcBlend = Bogus;", 5, 1,
         "'Render::StateBlockHandle_Dx9::toBlend' : toBlend element bogus not found."},
        {&StateBlockText::depthStencil, "StencilPass = Hold;", 5, 1,
         "'Render::StateBlockHandle_Dx9::toStencilOp' : toStencilOp element hold not found."},
        {&StateBlockText::sampler, "MinFilter = Cubic;", 0, 1,
         "'Render::StateBlockHandle_Dx9::toTextureFilter' : toTextureFilter element cubic not found."},
        {&StateBlockText::sampler, "AddressV = Repeat;", 4, 1,
         "'Render::StateBlockHandle_Dx9::toTextureAddress' : toTextureAddress element repeat not found."},
        {&StateBlockText::raster, "CullMode = Back;", 1, 2,
         "'Render::StateBlockHandle_Dx9::toCullMode' : toCull element back not found."},
        {&StateBlockText::raster, "FillMode = Dots;", 2, 3,
         "'Render::StateBlockHandle_Dx9::toFillMode' : toFillMode element dots not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared for each row, so that the count of one below belongs to this row alone.
        reports().clear();
        // The loader is called through the member pointer on this fixture, so its reports reach
        // the same list.
        EXPECT_EQ((this->*c.parse)(std::string(c.line) + "\n")[c.word], c.expected);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_THAT(reports()[0], HasSubstr(std::string(c.report) + "\n"));
    }
}

// Calls the mapping functions directly instead of through a text. No loader lowers the case here,
// so the words are given in lower case.
TEST_F(StateBlockText, EveryWordOfEachMappingHasItsNumber)
{
    using Mapping = std::uint32_t (*)(const std::string&);
    // The mappings are static members, so a plain function pointer is enough and no handle is
    // needed.
    struct Case {
        Mapping map;
        std::vector<std::pair<const char*, std::uint32_t>> words;
    };
    // These are the numbers of the Direct3D 9 enumerations, gaps included: the texture filters go
    // from 3 to 6.
    const Case cases[] = {
        {&StateBlockHandle_Dx9::toCmpFunc,
         {{"never", 1}, {"less", 2}, {"equal", 3}, {"lessequal", 4}, {"greater", 5}, {"notequal", 6},
          {"greaterequal", 7}, {"always", 8}}},
        {&StateBlockHandle_Dx9::toBlendOp, {{"add", 1}, {"subtract", 2}, {"revsubtract", 3}, {"min", 4}, {"max", 5}}},
        {&StateBlockHandle_Dx9::toBlend,
         {{"zero", 1}, {"one", 2}, {"srccolor", 3}, {"invsrccolor", 4}, {"srcalpha", 5}, {"invsrcalpha", 6},
          {"destalpha", 7}, {"invdestalpha", 8}, {"destcolor", 9}, {"invdestcolor", 10}, {"srcalphasat", 11},
          {"bothsrcalpha", 12}, {"bothinvsrcalpha", 13}, {"blendfactor", 14}, {"invblendfactor", 15},
          {"srccolor2", 16}, {"invsrccolor2", 17}}},
        {&StateBlockHandle_Dx9::toStencilOp,
         {{"keep", 1}, {"zero", 2}, {"replace", 3}, {"incrsat", 4}, {"decrsat", 5}, {"invert", 6}, {"incr", 7},
          {"decr", 8}}},
        {&StateBlockHandle_Dx9::toTextureFilter,
         {{"point", 1}, {"linear", 2}, {"anisotropic", 3}, {"pyramidalquad", 6}, {"gaussianquad", 7},
          {"convolutionmono", 8}}},
        {&StateBlockHandle_Dx9::toTextureAddress,
         {{"wrap", 1}, {"mirror", 2}, {"clamp", 3}, {"border", 4}, {"mirroronce", 5}}},
        {&StateBlockHandle_Dx9::toCullMode, {{"none", 1}, {"cw", 2}, {"ccw", 3}}},
        {&StateBlockHandle_Dx9::toFillMode, {{"point", 1}, {"wireframe", 2}, {"solid", 3}}},
    };
    for (const Case& c : cases) {
        for (const auto& [word, number] : c.words) {
            EXPECT_EQ(c.map(word), number) << word;
        }
    }
    // Needed beside the numbers, because a fallback equals the number of a real word: if "always"
    // were missing from its table, toCmpFunc would still give 8, but with a report.
    EXPECT_TRUE(reports().empty());
}

TEST_F(StateBlockText, AnUnknownKeyIsReportedAndTheRestIsStillRead)
{
    // Each of these texts begins with a key that belongs to another kind of record, followed by
    // one of its own. The second value shows that the parse went on after the report.
    EXPECT_EQ(blend("ZEnable = TRUE;\nAlphaRef = 9;\n")[3], 9u);
    EXPECT_EQ(raster("AlphaRef = 9;\nCullMode = CW;\n")[1], 2u);
    EXPECT_EQ(sampler("ZFunc = Less;\nMaxAnisotropy = 4;\n")[7], 4u);
    // The list is not cleared between the three parses, so it holds one report from each, in call
    // order.
    ASSERT_EQ(reports().size(), 3u);
    EXPECT_THAT(reports()[0], HasSubstr("'Render::StateBlockHandle_Dx9::loadBlendData' : blend block conversion "
                                        "zenable not found!\n"));
    EXPECT_THAT(reports()[1], HasSubstr("'Render::StateBlockHandle_Dx9::loadRasterData' : blend block conversion "
                                        "alpharef not found!\n"));
    // The sampler loader's report has the fixed word "command" where the other two name the key,
    // so the message does not tell which key was unknown.
    EXPECT_THAT(reports()[2], HasSubstr("'Render::StateBlockHandle_Dx9::loadSamplerData' : blend block conversion "
                                        "command not found!\n"));
}

// Our own files end their lines in a bare line feed: an empty line or a long one loses nothing.
TEST_F(StateBlockText, EmptyLinesAreReadOverAndLongLinesAreReadWhole)
{
    // The last line has no line feed and is read all the same: its "One" arrives as the 2 in word
    // 5. The empty lines between the others end nothing and shift nothing.
    EXPECT_EQ(blend("AlphaBlendEnable = TRUE;\n\nAlphaRef = 4;\n\n\nSrcBlend = One;"),
              (Words{1, 0, 0, 4, 0, 2, 0, 0, 0, 0, 0}));
    // The middle line holds just a carriage return. It has no "=", so it is passed over without a
    // report.
    EXPECT_EQ(blend("AlphaBlendEnable = TRUE;\r\n\r\nAlphaRef = 4;\r\n")[3], 4u);

    // Long enough to make one line longer than 300 characters, before the value in the first check
    // and after it in the second.
    const std::string padding(300, ' ');
    EXPECT_EQ(blend("AlphaRef = " + padding + "7;\nAlphaFunc = Less;\n")[3], 7u);
    // The check is on the next line's field: the padding must not be taken for a line of its own
    // or swallow the line after it. Less gives 2.
    EXPECT_EQ(blend("AlphaRef = 7;" + padding + "\nAlphaFunc = Less;\n")[4], 2u);
    const std::string longKey(1000, 'k');
    EXPECT_EQ(blend(longKey + " = 1;\nAlphaRef = 3;\n")[3], 3u);
    // One report for the whole test, the one with the long key in full; the empty, padded and
    // carriage-return lines above left none.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_THAT(reports()[0], HasSubstr("blend block conversion " + longKey + " not found!\n"));
}

// The result is limited to 32 bits even where the platform's long is wider, so a stored number
// does not depend on the platform.
TEST(StateTextNumbers, UnsignedNumbersTakeTheirBaseFromThePrefixLikeA32BitStrtoul)
{
    // A negative number wraps only if its magnitude fits: -4294967295 becomes 4294967296 -
    // 4294967295 = 1, while -99999999999 gives the largest number. Cutting 4294967296 down to its
    // low 32 bits would give 0 instead of the largest. Text that holds no number gives 0.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"255", 255},
        {"0xff", 255},
        {"0XFF", 255},
        {"0377", 255},
        {"09", 0},            // octal: stops at the 9
        {"0x", 0},            // no hex digit: the 0 alone
        {"12abc", 12},
        {"\t42", 42},         // white space before the number is read over
        {"+7", 7},
        {"-1", 0xFFFFFFFFu},  // negative numbers wrap
        {"-4294967295", 1},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu}, // too large: the largest
        {"-99999999999", 0xFFFFFFFFu},
        {"0x1FFFFFFFF", 0xFFFFFFFFu},
        {"", 0},
        {"true", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(StateTextReader::toUnsigned(text), expected) << '"' << text << '"';
    }
    EXPECT_EQ(StateTextReader::toFloat("-0.5"), -0.5f);
    EXPECT_EQ(StateTextReader::toFloat("2"), 2.0f);
    // A text without a number gives zero, as it does for the unsigned reader.
    EXPECT_EQ(StateTextReader::toFloat("none"), 0.0f);
    EXPECT_EQ(StateTextReader::toFloat("1e300"), std::numeric_limits<float>::infinity()) << "no undefined narrowing";
}

// --- Render-target texts ---

TEST_F(StateBlockText, ARenderTargetTextGivesTheSurfaceDescription)
{
    // Format, usage, width and height are words 0, 2, 6 and 7. No key in these texts sets the
    // others: word 1 is 3 and words 3 to 5 are 0 in each record tested here. The lines need no
    // semicolon to end their values.
    EXPECT_EQ(renderTarget("format = tf_d24s8\nusage = depthstencil\nwidth = 1024\nheight = 1024\n"),
              (Words{75, 3, 2, 0, 0, 0, 1024, 1024}));
    // The same syntax with a comment line, upper case, semicolons and a hexadecimal width: 0x100
    // is stored as 256.
    EXPECT_EQ(renderTarget("# The water\nFORMAT = TF_A8R8G8B8;\nUsage = RenderTarget;\nWidth = 0x100\nHeight = 256\n"),
              (Words{21, 3, 1, 0, 0, 0, 256, 256}));
    EXPECT_TRUE(reports().empty());
}

TEST_F(StateBlockText, EveryFormatWordGivesItsRowsFormat)
{
    // Two words may share a stored format: tf_r8g8b8 gives 22, just as tf_x8r8g8b8 does.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"tf_a8r8g8b8", 21},     {"tf_a1r5g5b5", 25}, {"tf_a2r10g10b10", 35}, {"tf_a16b16g16r16", 36},
        {"tf_r5g6b5", 23},       {"tf_x1r5g5b5", 24}, {"tf_x8r8g8b8", 22},    {"tf_r8g8b8", 22},
        {"tf_d24s8", 75},        {"tf_d16", 80},      {"tf_atidf16", 0x36314644}, {"tf_r16f", 111},
        {"tf_r32f", 114},        {"tf_atinull", 0x4C4C554E},
    };
    for (const auto& [word, format] : cases) {
        EXPECT_EQ(renderTarget(std::string("format = ") + word + "\n")[0], format) << word;
    }
    // toFormat gives not the stored format but a row number: 7 is the place of tf_r8g8b8 in the
    // list above, counted from 0, and the loader stores 22 for it.
    EXPECT_EQ(Render::RenderTargetHandle_Dx9::toFormat("tf_r8g8b8"), 7u);
    // 512 is also what an unknown usage gets, so the check for no reports below is what shows that
    // "dynamic" was found.
    EXPECT_EQ(Render::RenderTargetHandle_Dx9::toUsage("dynamic"), 512u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(StateBlockText, UnknownRenderTargetWordsAndKeysAreReported)
{
    // An unknown format is stored as all one bits and an unknown usage as 512. The unknown key
    // "depth" fills nothing, the width after it is still read, and the height left out stays 0.
    EXPECT_EQ(renderTarget("format = tf_bogus\nusage = texture\ndepth = 3\nwidth = 64\n"),
              (Words{0xFFFFFFFFu, 3, 512, 0, 0, 0, 64, 0}));
    // Exactly three reports, in the order of the lines that caused them.
    EXPECT_THAT(reports(),
                ElementsAre(HasSubstr("'Render::RenderTargetHandle_Dx9::toFormat' : conversion to format tf_bogus "
                                      "not found!\n"),
                            HasSubstr("'Render::RenderTargetHandle_Dx9::toUsage' : conversion to usage texture not "
                                      "found!\n"),
                            HasSubstr("'Render::RenderTargetHandle_Dx9::loadRenderTargetData' : render target "
                                      "conversion depth not found!\n")));
    EXPECT_THAT(reports()[0], StartsWith(".\\Resources\\Conversions\\RenderTargetHandle_Dx9("));
}

// Keys left out keep values that the texture manager refuses rather than undefined ones.
TEST_F(StateBlockText, ARenderTargetTextWithoutItsKeysStoresNoUsableSurface)
{
    // The same format and usage numbers that unknown words give, with both sizes 0.
    EXPECT_EQ(renderTarget(""), (Words{0xFFFFFFFFu, 3, 512, 0, 0, 0, 0, 0}));
    EXPECT_EQ(renderTarget("width = 8\n\nheight = 4\n"), (Words{0xFFFFFFFFu, 3, 512, 0, 0, 0, 8, 4}));
}

// --- The game's own sources ---

std::string fileText(const std::filesystem::path& path)
{
    // Binary mode keeps carriage returns in the text on Windows too, so the parsers see the file's
    // bytes as they are stored.
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty text rather than an error. The callers notice it
    // by the values they check or by a missing file kind, not here.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(StateBlockText, TheBundledSourcesParseWithoutAReport)
{
    const std::filesystem::path data = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data";
    std::size_t stateBlocks = 0;
    // Looks at the files directly in this directory, not in those below it. A missing directory
    // throws, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(data / "shader")) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(Render::ConvertStateBlock::kSourceSuffix)) {
            continue;
        }
        SCOPED_TRACE(name);
        ++stateBlocks;
        const std::string text = fileText(entry.path());
        // The last four characters, the ".fxh" of a name such as alphablend.blendstate.fxh, are
        // cut off before the kind is taken from the rest of the name.
        switch (Render::ConvertStateBlock::kindOf(name.substr(0, name.size() - 4))) {
        case StateBlockHandle_Dx9::Blend: blend(text); break;
        case StateBlockHandle_Dx9::DepthStencil: depthStencil(text); break;
        case StateBlockHandle_Dx9::Sampler: sampler(text); break;
        default: raster(text); break;
        }
        EXPECT_TRUE(reports().empty()) << (reports().empty() ? "" : reports()[0]);
        // Emptied after each file, so that one file's reports are not counted against the next.
        reports().clear();
    }
    // Without this the loop could match no file at all and the test would pass having parsed
    // nothing.
    EXPECT_GT(stateBlocks, 0u);

    // The reflection and shadow targets of every detail level.
    for (const char* level : {"00", "01", "02", "03", "04"}) {
        SCOPED_TRACE(level);
        const Words mirror = renderTarget(fileText(data / "rendertarget" / level / "mirror.rtsource"));
        // 21 and 1 are the numbers for tf_a8r8g8b8 and rendertarget. The size may differ between
        // levels, so the width is just required not to be zero.
        EXPECT_EQ((Words{mirror[0], mirror[2]}), (Words{21, 1}));
        EXPECT_GT(mirror[6], 0u);
        const Words shadow = renderTarget(fileText(data / "rendertarget" / level / "shadowds.rtsource"));
        // 75 and 2 are the numbers for tf_d24s8 and depthstencil; the shadow target must also be
        // square.
        EXPECT_EQ((Words{shadow[0], shadow[2]}), (Words{75, 2}));
        EXPECT_EQ(shadow[6], shadow[7]);
        EXPECT_TRUE(reports().empty());
    }
    // One file is compared in full, since the loop above looks at reports and not at values. Here
    // blending is on, the alpha function is greater (5), and colour and alpha both use srcalpha
    // (5), invsrcalpha (6) and add (1).
    EXPECT_EQ(blend(fileText(data / "shader" / "alphablend.blendstate.fxh")),
              (Words{1, 0xFFFFFFFFu, 0x0F0F0F0Fu, 0, 5, 5, 6, 1, 5, 6, 1}));
}

} // namespace
