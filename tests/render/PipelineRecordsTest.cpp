/*
 * Checks which Direct3D 9 state calls the blend, depth-stencil, raster and sampler records make,
 * and in which order. A record reaches the device in full through apply, in part through
 * applyChanged, or by way of a command buffer and its replay. applyChanged compares against a
 * current record that the caller owns, and leaves that record as a copy of the applied one. The
 * recording device logs calls as text, and takeLog hands over and empties that log, so an
 * expectation covers only the steps since the last take. The helpers spell the expected calls in
 * the log's own format.
 */
#include "core/RefPtr.h"
#include "render/BlendData_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/RasterData_Dx9.h"
#include "render/SamplerData_Dx9.h"

#include "render/RecordingDeviceFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The text has to match the log letter for letter: renderState(27, 0) gives "SetRenderState(27,
// 0)". Values print in decimal, so a mask of 0xFFFFFFFF appears as 4294967295.
std::string renderState(std::uint32_t state, std::uint32_t value)
{
    return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")";
}

// The stage comes first, as in the Direct3D call, so samplerState(3, 6, 2) is state 6 of stage 3
// set to 2.
std::string samplerState(std::uint32_t stage, std::uint32_t state, std::uint32_t value)
{
    return "SetSamplerState(" + std::to_string(stage) + ", " + std::to_string(state) + ", " + std::to_string(value) +
           ")";
}

// Direct3D 9 takes float states as the raw bits of the float, not as a converted number: 2.0f is
// passed as 0x40000000.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

class PipelineRecordsTest : public RenderTest::RecordingDeviceFixture {};

// The default records set every state in table order with the defaults, and the three ways of
// setting a record (full apply, change-only apply against a record differing everywhere, command
// replay) agree on the order.
TEST_F(PipelineRecordsTest, EveryWayOfSettingARecordSetsItsStatesInTableOrder)
{
    // One word of the record can feed several states: the flags give 27, 15 and 206, and the
    // colour-write word gives 168, 190, 191 and 192, one per render target, where 15 enables all
    // four channels.
    const std::vector<std::string> blend = {
        renderState(27, 0),  renderState(15, 0),  renderState(206, 0), renderState(168, 15), renderState(190, 15),
        renderState(191, 15), renderState(192, 15), renderState(24, 0),  renderState(25, 5),   renderState(19, 2),
        renderState(20, 1),  renderState(171, 1), renderState(207, 2), renderState(208, 1),  renderState(209, 1)};
    // Each stencil face is set in the order pass, fail, depth fail, function: 55, 53, 54, 56 for
    // the front and 188, 186, 187, 189 for the other.
    const std::vector<std::string> depthStencilStates = {
        renderState(7, 0),   renderState(14, 1),  renderState(52, 0),  renderState(185, 0),
        renderState(23, 4),  renderState(57, 0),  renderState(58, 0xFFFFFFFFu), renderState(59, 0xFFFFFFFFu),
        renderState(55, 1),  renderState(53, 1),  renderState(54, 1),  renderState(56, 8),
        renderState(188, 1), renderState(186, 1), renderState(187, 1), renderState(189, 8)};
    const std::vector<std::string> raster = {renderState(174, 0), renderState(176, 0), renderState(194, 0),
                                             renderState(16, 0),  renderState(22, 3),  renderState(8, 3),
                                             renderState(195, 0), renderState(175, 0)};
    // Stage 3 is used instead of 0 so that a stage lost on the way to the device would show in the
    // log.
    const std::vector<std::string> sampler = {samplerState(3, 6, 2), samplerState(3, 5, 2), samplerState(3, 7, 2),
                                              samplerState(3, 1, 1), samplerState(3, 2, 1), samplerState(3, 3, 1),
                                              samplerState(3, 8, 0), samplerState(3, 10, 1), samplerState(3, 9, 0),
                                              samplerState(3, 4, 0)};

    const auto blendRecord = Core::makeRef<Render::BlendData_Dx9>();
    const auto depthRecord = Core::makeRef<Render::DepthStencilData_Dx9>();
    const auto rasterRecord = Core::makeRef<Render::RasterData_Dx9>();
    const auto samplerRecord = Core::makeRef<Render::SamplerData_Dx9>();

    // Records whose every word differs from the defaults (floats by more than the tolerance).
    auto opposite = [](auto& words) {
        for (auto& word : words) {
            // Flipping every bit guarantees a difference in each word whatever its default is.
            word = ~word;
        }
    };
    Render::BlendData blendCurrent;
    opposite(blendCurrent.words);
    Render::DepthStencilData depthCurrent;
    opposite(depthCurrent.words);
    Render::RasterData rasterCurrent;
    opposite(rasterCurrent.words);
    // Inverting a float of 0 gives 0xFFFFFFFF, which is not a number and cannot be compared with a
    // tolerance. The float words therefore get 1.0 after the inversion, well away from the default
    // of 0.
    rasterCurrent.setDepthBias(1.0f);
    rasterCurrent.setSlopeScaledDepthBias(1.0f);
    Render::SamplerData samplerCurrent;
    opposite(samplerCurrent.words);
    samplerCurrent.setMipLodBias(1.0f);

    // The records have different types and signatures, so each case wraps its calls in functions
    // and one loop can run them all. The expected list is held by reference and has to outlive the
    // cases.
    struct Case {
        const char* record;
        std::function<void()> apply;
        std::function<void()> applyChanged;
        std::function<void(Render::CommandBuffer_Dx9&)> write;
        const std::vector<std::string>& expected;
    };
    const Case cases[] = {
        {"blend", [&] { blendRecord->apply(device); }, [&] { blendRecord->applyChanged(device, blendCurrent); },
         [&](Render::CommandBuffer_Dx9& buffer) { buffer.setBlendState(blendRecord.get(), 1); }, blend},
        {"depth-stencil", [&] { depthRecord->apply(device); },
         [&] { depthRecord->applyChanged(device, depthCurrent); },
         [&](Render::CommandBuffer_Dx9& buffer) { buffer.setDepthStencilState(depthRecord.get(), 1); },
         depthStencilStates},
        {"raster", [&] { rasterRecord->apply(device); }, [&] { rasterRecord->applyChanged(device, rasterCurrent); },
         [&](Render::CommandBuffer_Dx9& buffer) { buffer.setRasterState(rasterRecord.get(), 1); }, raster},
        {"sampler", [&] { samplerRecord->apply(device, 3); },
         [&] { samplerRecord->applyChanged(device, 3, samplerCurrent); },
         [&](Render::CommandBuffer_Dx9& buffer) { buffer.setSamplerState(3, samplerRecord.get(), 1); }, sampler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        c.apply();
        EXPECT_THAT(takeLog(), ElementsAreArray(c.expected)) << "apply";
        // This overwrites the current record with the applied one, so the full list can be
        // expected only once per current record.
        c.applyChanged();
        EXPECT_THAT(takeLog(), ElementsAreArray(c.expected)) << "applyChanged";
        // A fresh buffer per case makes the replay contain this one command only.
        const auto buffer = Core::makeRef<Render::CommandBuffer_Dx9>();
        c.write(*buffer);
        buffer->replay(device, backBuffer, depthStencil);
        EXPECT_THAT(takeLog(), ElementsAreArray(c.expected)) << "replay";
    }
    // The change-only apply copied each record into the current one: nothing differs now.
    blendRecord->applyChanged(device, blendCurrent);
    depthRecord->applyChanged(device, depthCurrent);
    rasterRecord->applyChanged(device, rasterCurrent);
    samplerRecord->applyChanged(device, 3, samplerCurrent);
    EXPECT_THAT(takeLog(), IsEmpty());
}

TEST_F(PipelineRecordsTest, TheDefaultBlendAfterAlphaBlendingSetsOnlyWhatDiffers)
{
    const auto defaults = Core::makeRef<Render::BlendData_Dx9>();

    Render::BlendData alphaBlend;
    alphaBlend.words[Render::BlendData::Flags] = Render::BlendData::kAlphaBlendEnable;
    defaults->applyChanged(device, alphaBlend);
    // The flags word holds several switches, yet only the differing one is sent: states 15 and 206
    // already agree.
    EXPECT_THAT(takeLog(), ElementsAre(renderState(27, 0)));
    EXPECT_EQ(alphaBlend.words, Render::BlendData::kDefault);

    // Other differing words follow in table order; a differing colour-write byte sets only its
    // target's state, and the texture factor is never set.
    Render::BlendData other;
    other.words[Render::BlendData::Flags] =
        Render::BlendData::kAlphaBlendEnable | Render::BlendData::kSeparateAlphaBlendEnable;
    other.words[Render::BlendData::TextureFactor] = 0x80808080u;
    // The bytes stand for the targets from the lowest up: 0F, 0F, 07, 0F. Only the third differs
    // from the default of 0F, so state 191 alone is set back to 15.
    other.words[Render::BlendData::ColourWriteMasks] = 0x0F070F0Fu;
    other.words[Render::BlendData::SourceBlend] = 5;
    defaults->applyChanged(device, other);
    EXPECT_THAT(takeLog(), ElementsAre(renderState(27, 0), renderState(206, 0), renderState(191, 15),
                                       renderState(19, 2)));
}

TEST_F(PipelineRecordsTest, FloatWordsChangeOnlyBeyondTheTolerance)
{
    struct Case {
        float current;
        float next;
        bool set;
    };
    // The steps of 0.000005 and 0.000001 stay unset while 0.00002 is set, so the tolerance lies
    // between 0.000005 and 0.00002. The step to -0.5 shows that the size of the difference counts,
    // not its sign.
    const Case cases[] = {{0.0f, 0.000005f, false}, {0.0f, 0.5f, true}, {0.5f, 0.500001f, false},
                          {0.0f, 0.00002f, true},   {0.0f, -0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        Render::SamplerData record;
        record.setMipLodBias(c.next);
        Render::SamplerData current;
        current.setMipLodBias(c.current);
        Core::makeRef<Render::SamplerData_Dx9>(record)->applyChanged(device, 1, current);
        Render::RasterData depthBias;
        depthBias.setDepthBias(c.next);
        Render::RasterData rasterCurrent;
        rasterCurrent.setDepthBias(c.current);
        Core::makeRef<Render::RasterData_Dx9>(depthBias)->applyChanged(device, rasterCurrent);
        if (c.set) {
            // Both applies run before the log is taken, so the sampler's call comes first and the
            // raster call second.
            EXPECT_THAT(takeLog(), ElementsAre(samplerState(1, 8, bits(c.next)), renderState(195, bits(c.next))));
        } else {
            EXPECT_THAT(takeLog(), IsEmpty());
        }
        EXPECT_EQ(current.words, record.words) << "the current record is a copy in either case";
    }

    // A change of the slope-scaled depth bias alone sets render state 175 alone.
    Render::RasterData sloped;
    sloped.setSlopeScaledDepthBias(2.0f);
    Render::RasterData current;
    // Both depth biases are at their default here, so state 195 is not touched.
    Core::makeRef<Render::RasterData_Dx9>(sloped)->applyChanged(device, current);
    EXPECT_THAT(takeLog(), ElementsAre(renderState(175, bits(2.0f))));
}

TEST_F(PipelineRecordsTest, ASamplerRecordWithoutAnisotropyTakesOne)
{
    Render::SamplerData read;
    // An anisotropy of 0 is raised to 1 when the record is constructed, so the device never
    // receives the 0. Values such as 8 pass unchanged.
    read.words[Render::SamplerData::MaxAnisotropy] = 0;
    const auto record = Core::makeRef<Render::SamplerData_Dx9>(read);
    EXPECT_EQ(record->words[Render::SamplerData::MaxAnisotropy], 1u);
    record->apply(device, 2);
    EXPECT_EQ(d3d::callLog().count(samplerState(2, 10, 1)), 1u);

    read.words[Render::SamplerData::MaxAnisotropy] = 8;
    EXPECT_EQ(Core::makeRef<Render::SamplerData_Dx9>(read)->words[Render::SamplerData::MaxAnisotropy], 8u);
}

// A recorded state block stands in for the states when the record is applied in full; the
// change-only apply still sets the states itself. The records hold the blocks until they go.
TEST_F(PipelineRecordsTest, ARecordedStateBlockIsAppliedInPlaceOfTheStates)
{
    ASSERT_EQ(device->BeginStateBlock(), S_OK);
    // Made between BeginStateBlock and EndStateBlock, this call becomes the content of the block.
    device->SetRenderState(27, 1);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), S_OK);

    const auto blend = Core::makeRef<Render::BlendData_Dx9>();
    blend->setStateBlock(block);
    const auto sampler = Core::makeRef<Render::SamplerData_Dx9>();
    sampler->setStateBlock(5, block);
    sampler->setStateBlock(8, block); // no stage 8: not kept
    EXPECT_EQ(sampler->stateBlock(8), nullptr);
    // Gives up the test's own reference. The records hold theirs, so the block and its address
    // stay valid for the checks below.
    block->Release();
    // Discards the calls logged while recording the block, so the next take starts from an empty
    // log.
    takeLog();

    blend->apply(device);
    sampler->apply(device, 5);
    // Applying the block logs its own call and then the state it contains. Both records share the
    // block, so the pair appears twice, with none of the records' own states between.
    EXPECT_THAT(takeLog(), ElementsAre("StateBlock.Apply(" + name(block) + ")", renderState(27, 1),
                                       "StateBlock.Apply(" + name(block) + ")", renderState(27, 1)));

    sampler->apply(device, 4); // a stage without a block
    // Without a block for the stage, the record falls back to one call per word.
    EXPECT_EQ(takeLog().size(), Render::SamplerData::kWordCount);

    Render::BlendData current;
    current.words[Render::BlendData::AlphaReference] = 9;
    blend->applyChanged(device, current);
    // Only the alpha reference differs, 9 against the default 0, so state 24 is set on its own and
    // the block is not applied.
    EXPECT_THAT(takeLog(), ElementsAre(renderState(24, 0)));
}

} // namespace
