/*
 * Exercises a buffer that records Direct3D 9 calls as a stream of 32-bit words, each command being
 * one header word and its payload. Tests record through the writer calls, then look at the words,
 * masks, counters and patch entries, or replay the stream on a recording device and compare the
 * log as text. The storage tests save a buffer to bytes, load it through a checked archive and
 * rebind its resources by path hash. Much rests on COM reference counts, so a test releases the
 * resources it makes, and the log has to be emptied before the calls under test.
 */
#include "render/CommandBuffer_Dx9.h"

#include "core/RefPtr.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/BlendData_Dx9.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/Direct3DDeviceImport.h"
#include "render/RasterData_Dx9.h"
#include "render/SamplerData_Dx9.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"
#include "support/Bytes.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include "render/RecordingDeviceFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Render::CommandBuffer_Dx9;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Buffer = Core::RefPtr<CommandBuffer_Dx9>;

// A command's header word split into its four bytes. The defaulted comparison lets gmock match
// whole headers, such as Header{14, 1, 17, 2} for a texture command with a one-word payload, state
// class 17 and stage 2.
struct Header {
    std::uint32_t opcode, sizeByte, stateClass, argument;
    bool operator==(const Header&) const = default;
};

// The fields lie from the low byte up, so 0x0110010E gives {14, 1, 16, 1}. The caller must pass
// the index of a header: a payload word would be split just as readily, into meaningless fields.
Header headerAt(const CommandBuffer_Dx9& buffer, std::size_t at)
{
    const std::uint32_t word = buffer.words()[at];
    return {word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24};
}

// The headers of the stream, in order.
std::vector<Header> headers(const CommandBuffer_Dx9& buffer)
{
    std::vector<Header> result;
    // The stream has no separators, so the next header is found by stepping over this one and its
    // reserved payload. The step counts reserved words, not words in use: size byte 137 skips 1 +
    // 144 words even if the payload needs only 129.
    for (std::size_t at = 0; at < buffer.words().size();
         at += 1 + CommandBuffer_Dx9::reservedWords(headerAt(buffer, at).sizeByte)) {
        result.push_back(headerAt(buffer, at));
    }
    return result;
}

std::uint32_t counter(const CommandBuffer_Dx9& buffer, CommandBuffer_Dx9::Counter which)
{
    return buffer.counters()[which];
}

class CommandBufferTest : public RenderTest::RecordingDeviceFixture {
protected:
    // GoogleTest builds the fixture's members before it calls SetUp, so m_installed is already in
    // place when the buffer type is registered.
    void SetUp() override
    {
        RenderTest::RecordingDeviceFixture::SetUp();
        CommandBuffer_Dx9::registerType();
    }

    // Returns the stored form that StoredBuffer::bytes() spells out field by field. The import has
    // to be registered before saveConstruct, which writes the owning device as a reference to it,
    // 0x63000001 for the first import.
    std::vector<std::uint8_t> save(const CommandBuffer_Dx9* buffer)
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        out.registerImport(device); // as frame capture does: the buffers name the device by import
        m_library->saveConstruct(out, buffer);
        return bytes;
    }

    // A checked load with the device registered as import 1; null when refused.
    Buffer load(const std::vector<std::uint8_t>& bytes, bool registerDevice = true)
    {
        kit::MemoryStreamReader stream(bytes.data(), bytes.size());
        Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Checked);
        // The saved bytes carry only a reference to the device, which the archive resolves through
        // this import. With registerDevice false the reference leads nowhere, and a buffer that
        // names an owner is refused.
        const auto import = Core::makeRef<Render::Direct3DDeviceImport>(device);
        if (registerDevice) {
            in.registerImport(import.get());
        }
        Buffer loaded;
        m_library->loadConstruct(in, loaded);
        // The archive ends with this call, so its result is copied out for the caller. On failure
        // the reference is dropped, so that a half-read buffer cannot reach a test and null means
        // refused.
        lastResult = in.result();
        if (in.failed()) {
            loaded.reset();
        }
        return loaded;
    }

    // The first takeLog throws away what was logged earlier, such as resource creation or
    // BeginScene, so the returned lines are the replay's own.
    std::vector<std::string> replayed(CommandBuffer_Dx9& buffer)
    {
        takeLog();
        buffer.replay(device, backBuffer, depthStencil);
        return takeLog();
    }

    // Outcome of the latest load. A refused load returns null, so this is where a test finds the
    // reason.
    Serialization::LoadResult lastResult;

private:
    // Declared before m_installed, whose initializer takes its pointer, and therefore destroyed
    // after it.
    Core::RefPtr<Serialization::TypeLibrary> m_library = Core::makeRef<Serialization::TypeLibrary>();
    TestSupport::ReplacedInstance<Serialization::TypeLibrary> m_installed{m_library.get()};
};

// ---------------------------------------------------------------------------------------------
// The stream

TEST_F(CommandBufferTest, LongPayloadsArePaddedToBlocksOfSixteenWords)
{
    struct Case {
        std::uint32_t payload;
        std::uint32_t sizeByte;
        std::uint32_t reserved;
    };
    // Up to 128 words the size byte is the payload length itself. Above that it is 128 plus the
    // number of 16-word blocks, rounded up: 129 words need 9 blocks, giving 137 and 9 * 16 = 144
    // reserved words, and 145 words need 10, giving 138 and 160. The top value 255 stands for 127
    // blocks, or 2032 words.
    const Case cases[] = {{0, 0, 0},       {1, 1, 1},       {128, 128, 128},  {129, 137, 144},
                          {144, 137, 144}, {145, 138, 160}, {2032, 255, 2032}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(CommandBuffer_Dx9::sizeByteFor(c.payload), c.sizeByte);
        EXPECT_EQ(CommandBuffer_Dx9::reservedWords(c.sizeByte), c.reserved);

        const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
        // append writes the header, reserves the payload and returns a pointer to its first word.
        // An empty payload still gives a non-null pointer, one past the header, so null can stand
        // for failure alone.
        std::uint32_t* payload = buffer->append(CommandBuffer_Dx9::OpSetVertexConstants, c.payload, 0, 0);
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(payload, buffer->words().data() + 1);
        EXPECT_EQ(headerAt(*buffer, 0), (Header{9, c.sizeByte, 0, 0}));
        buffer->draw({});
        // For 129 payload words this is 1 + 144 + 1 + 3 = 149: header and reserved payload, then
        // the draw's header and its three words. The padding is part of the stream.
        EXPECT_EQ(buffer->words().size(), 1 + c.reserved + 1 + 3) << "the next command follows the reserved words";
        EXPECT_EQ(headerAt(*buffer, 1 + c.reserved).opcode, CommandBuffer_Dx9::OpDraw);
    }
    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    // 2033 words would take 128 blocks and a size byte of 256, which does not fit in eight bits.
    // The refusal has to come before anything is written, or the stream would be left with a
    // header that lacks its payload.
    EXPECT_EQ(buffer->append(CommandBuffer_Dx9::OpSetVertexConstants, 2033, 0, 0), nullptr)
        << "no size byte says more than 2032 words";
    EXPECT_TRUE(buffer->words().empty());
}

TEST_F(CommandBufferTest, DrawsWithoutIndicesUseDrawPrimitive)
{
    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    // kNoIndices in the fourth field selects DrawPrimitive, which gets the start vertex 10 and the
    // count 20. The third field, 99, does not reach the call.
    buffer->draw({D3DPT_TRIANGLESTRIP, 10, 99, Render::DrawRecord::kNoIndices, 20, 0});
    // The replayed vertex count is the third field plus one, so 65535 becomes 65536 and must be
    // computed in more than 16 bits. The trailing 3 is an object count for the counters; the
    // replay still makes one call.
    buffer->draw({D3DPT_TRIANGLELIST, 65535, 65535, 6, 65535, 0}, 3);
    buffer->draw({D3DPT_LINELIST, 0, 1, 0, 1, 0});
    device->BeginScene();
    EXPECT_THAT(replayed(*buffer), ElementsAre("DrawPrimitive(5, 10, 20)",
                                               "DrawIndexedPrimitive(4, 65535, 0, 65536, 6, 65535)",
                                               "DrawIndexedPrimitive(2, 0, 0, 2, 0, 1)"));
    device->EndScene();
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::Dips), 3u);
    // The object count scales the object and triangle counters but not the dips. Triangles come to
    // 20 + 3 * 65535 + 1 = 196626; the line list adds its one primitive as well, so this counter
    // sums primitives of whatever type.
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::Objects), 1u + 3u + 1u);
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::Triangles), 20u + 3u * 65535u + 1u);
}

// The viewport command, which no writer emits, and a constant command longer than 128 words
// replay whole.
TEST_F(CommandBufferTest, AViewportAndALongConstantCommandReplayWhole)
{
    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    // append hands back bare payload words, so the six values are filled in by hand. The two
    // depths go in as the bit patterns of floats, which the replay has to turn back into 0.25 and
    // 1.
    std::uint32_t* viewport = buffer->append(CommandBuffer_Dx9::OpSetViewport, 6, 0, 0);
    const std::uint32_t values[6] = {8, 16, 320, 200, std::bit_cast<std::uint32_t>(0.25f),
                                     std::bit_cast<std::uint32_t>(1.0f)};
    std::copy(std::begin(values), std::end(values), viewport);

    // 40 registers of four floats, numbered 0 to 159. Whole numbers keep the text simple:
    // std::to_string of the integer matches the way the log prints the float.
    std::vector<float> registers(4 * 40);
    std::string expected = "SetPixelShaderConstantF(3, 40:";
    for (std::size_t i = 0; i < registers.size(); ++i) {
        registers[i] = static_cast<float>(i);
        expected += " " + std::to_string(i);
    }
    expected += ")";
    // The writer returns the index of the first register value. The viewport takes words 0 to 6,
    // this command's header is word 7 and its count word is 8, so the values begin at 9.
    EXPECT_EQ(buffer->setPixelShaderConstants(3, registers.data(), 40), 9u);
    // The count word and 160 values round up to 11 blocks, so the size byte is 128 + 11 = 139 and
    // 176 words are reserved. The replay must take its length from the count word, as the reserved
    // size would add 15 words of padding.
    EXPECT_EQ(headerAt(*buffer, 7).sizeByte, 139u) << "161 words: 11 blocks";
    buffer->draw({D3DPT_POINTLIST, 0, 0, Render::DrawRecord::kNoIndices, 1, 0});

    EXPECT_THAT(replayed(*buffer),
                ElementsAre("SetViewport(8, 16, 320, 200, 0.25, 1)", expected, "DrawPrimitive(1, 0, 1)"));
}

// Every writer's command, replayed in order with the defaults standing in for null targets;
// the state classes, patch entries and masks the writers leave.
TEST_F(CommandBufferTest, EveryWriterReplaysItsCallWithItsObjects)
{
    // Each Create call hands the test one reference, so the counts checked further down read as
    // one for the test plus one for each word of the stream that names the object.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, 0, 0, 0, &target, nullptr), S_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), S_OK);
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
    IDirect3DVertexDeclaration9* declaration = makeDeclaration(24);
    // Both shaders are made from the same two tokens. The test is about each object reaching its
    // own call, and the log tells them apart by name.
    const DWORD tokens[] = {0xFFFE0300u, 0x0000FFFFu};
    IDirect3DVertexShader9* vertexShader = nullptr;
    ASSERT_EQ(device->CreateVertexShader(tokens, &vertexShader), S_OK);
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(tokens, &pixelShader), S_OK);
    IDirect3DTexture9* texture = makeTexture(D3DPOOL_MANAGED);
    const auto blend = Core::makeRef<Render::BlendData_Dx9>();
    const auto depth = Core::makeRef<Render::DepthStencilData_Dx9>();
    const auto raster = Core::makeRef<Render::RasterData_Dx9>();
    const auto sampler = Core::makeRef<Render::SamplerData_Dx9>();
    const float constants[8] = {1, 2, 3, 4, 0.5f, 0.25f, -1, 0};

    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    // Reserving room must not add words: the first command still starts at word 0, and the indices
    // checked below depend on that.
    buffer->reserve(4096);
    buffer->setRenderTarget(0, nullptr, 0);
    buffer->setRenderTarget(1, target, 0x10);
    buffer->setDepthStencil(nullptr, 0);
    buffer->clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 7);
    // Start register and count share the one word in front of the values; the header's argument
    // stays 0 although the start register is 4. The returned index points at constants[0], so four
    // words on lies constants[4], the first value of the second register.
    const std::uint32_t vertexWord = buffer->setVertexShaderConstants(4, constants, 2);
    const std::uint32_t pixelWord = buffer->setPixelShaderConstants(0, constants, 1);
    buffer->setBlendState(blend.get(), 0x60);
    buffer->setDepthStencilState(depth.get(), 0x70);
    buffer->setRasterState(raster.get(), 0x80);
    buffer->setVertexShader(vertexShader, 0x40);
    buffer->setPixelShader(pixelShader, 0x50);
    buffer->setTexture(2, texture, 0x90);
    buffer->setSamplerState(2, sampler.get(), 0xA0);
    buffer->setStreamSource(1, vertices, 24, 0x20);
    buffer->setVertexDeclaration(declaration);
    buffer->setIndices(indices, 0x11);
    buffer->setStreamSourceFreq(1, 0x40000003u);
    buffer->draw({D3DPT_TRIANGLELIST, 0, 3, 0, 1, 0});

    EXPECT_EQ(vertexWord, 12u) << "after three two-word commands, a clear, the header and the count word";
    EXPECT_EQ(std::bit_cast<float>(buffer->words()[vertexWord + 4]), 0.5f);
    // The vertex command's eight values, then the pixel command's header and count word: 12 + 8 +
    // 2 = 22.
    EXPECT_EQ(pixelWord, vertexWord + 8 + 2);

    // The state class depends on the slot as well as the kind: stream 1 has class 2, the frequency
    // of stream 1 has 6, texture stage 2 has 17 and sampler stage 2 has 25. Targets, clear,
    // constants, indices and draws have class 0. The clear carries its flags, 1 | 2 = 3, in the
    // argument. State records are stored whole, in 11, 13 and 5 words, and a stream source takes
    // two, object and stride.
    EXPECT_THAT(headers(*buffer),
                ElementsAre(Header{0, 1, 0, 0}, Header{0, 1, 0, 1}, Header{1, 1, 0, 0}, Header{16, 3, 0, 3},
                            Header{9, 9, 0, 0}, Header{10, 5, 0, 0}, Header{11, 11, 12, 0}, Header{12, 13, 13, 0},
                            Header{13, 5, 14, 0}, Header{7, 1, 10, 0}, Header{8, 1, 11, 0}, Header{14, 1, 17, 2},
                            Header{15, 10, 25, 2}, Header{4, 2, 2, 1}, Header{6, 1, 9, 0}, Header{3, 1, 0, 0},
                            Header{5, 1, 6, 1}, Header{17, 3, 0, 0}));
    // One bit for each state class written, with bit 0 for the commands of class 0. Both masks are
    // equal here because no command follows the first draw.
    const std::uint32_t touched = 1u << 0 | 1u << 2 | 1u << 6 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13 |
                                  1u << 14 | 1u << 17 | 1u << 25;
    EXPECT_EQ(buffer->touchedStates(), touched);
    EXPECT_EQ(buffer->firstDrawStates(), touched);

    // One entry per resource written, at the word that holds it; null targets have none.
    struct Patched {
        std::uint32_t kind, hash, opcode;
    };
    const Patched patched[] = {{CommandBuffer_Dx9::PatchRenderTarget, 0x10, 0},
                               {CommandBuffer_Dx9::PatchIndexBuffer, 0x11, 3},
                               {CommandBuffer_Dx9::PatchVertexBuffer, 0x20, 4},
                               {CommandBuffer_Dx9::PatchVertexShader, 0x40, 7},
                               {CommandBuffer_Dx9::PatchPixelShader, 0x50, 8},
                               {CommandBuffer_Dx9::PatchBlendState, 0x60, 11},
                               {CommandBuffer_Dx9::PatchDepthStencilState, 0x70, 12},
                               {CommandBuffer_Dx9::PatchRasterState, 0x80, 13},
                               {CommandBuffer_Dx9::PatchTexture, 0x90, 14},
                               {CommandBuffer_Dx9::PatchSamplerState, 0xA0, 15}};
    for (const Patched& p : patched) {
        SCOPED_TRACE(p.kind);
        // The hash is what a later rebind searches for. The opcode test shows that the index lies
        // in a command of the right kind and not merely at some word inside the stream.
        ASSERT_EQ(buffer->patches(p.kind).size(), 1u);
        EXPECT_EQ(buffer->patches(p.kind)[0].pathHash, p.hash);
        EXPECT_EQ(headerAt(*buffer, buffer->patches(p.kind)[0].wordIndex - 1).opcode, p.opcode)
            << "the entry names the command's first payload word";
    }
    EXPECT_TRUE(buffer->patches(CommandBuffer_Dx9::PatchUnused).empty());
    // The texture's word holds the object's handle. For a stream source the stride sits right
    // after the object word, which lets rebind replace the two together.
    EXPECT_EQ(buffer->words()[buffer->patches(CommandBuffer_Dx9::PatchTexture)[0].wordIndex], texture->handle());
    EXPECT_EQ(buffer->words()[buffer->patches(CommandBuffer_Dx9::PatchVertexBuffer)[0].wordIndex + 1], 24u);
    EXPECT_EQ(texture->referenceCount(), 2u) << "each object word holds one reference";
    EXPECT_EQ(declaration->referenceCount(), 2u);

    device->BeginScene();
    std::vector<std::string> expected = {
        "SetRenderTarget(0, " + name(backBuffer) + ")",
        "SetRenderTarget(1, " + name(target) + ")",
        "SetDepthStencilSurface(" + name(depthStencil) + ")",
        "Clear(0, 0x3, 0xFF102030, 1, 7)",
        "SetVertexShaderConstantF(4, 2: 1 2 3 4 0.5 0.25 -1 0)",
        "SetPixelShaderConstantF(0, 1: 1 2 3 4)",
    };
    const std::vector<std::string> all = replayed(*buffer);
    device->EndScene();
    ASSERT_GE(all.size(), expected.size());
    EXPECT_THAT(std::vector<std::string>(all.begin(), all.begin() + 6), ElementsAreArray(expected));
    // The records' states (their own tests check them) come next, then the objects.
    const std::size_t recordStates = 15 + 16 + 8;
    // Six calls before the records, 39 for the three records, 2 shaders, 1 texture, 10 sampler
    // states, then stream, declaration, indices, frequency and draw: 63 in all. The size is
    // asserted first because the iterators below would run past the end of a shorter log.
    ASSERT_EQ(all.size(), 6 + recordStates + 2 + 1 + 10 + 5);
    EXPECT_THAT(std::vector<std::string>(all.begin() + 6 + recordStates, all.end()),
                ElementsAre("SetVertexShader(" + name(vertexShader) + ")",
                            "SetPixelShader(" + name(pixelShader) + ")", "SetTexture(2, " + name(texture) + ")",
                            "SetSamplerState(2, 6, 2)", "SetSamplerState(2, 5, 2)", "SetSamplerState(2, 7, 2)",
                            "SetSamplerState(2, 1, 1)", "SetSamplerState(2, 2, 1)", "SetSamplerState(2, 3, 1)",
                            "SetSamplerState(2, 8, 0)", "SetSamplerState(2, 10, 1)", "SetSamplerState(2, 9, 0)",
                            "SetSamplerState(2, 4, 0)", "SetStreamSource(1, " + name(vertices) + ", 0, 24)",
                            "SetVertexDeclaration(" + name(declaration) + ")",
                            "SetIndices(" + name(indices) + ")", "SetStreamSourceFreq(1, 0x40000003)",
                            "DrawIndexedPrimitive(4, 0, 0, 4, 0, 1)"));

    // Each state writer ran once except setRenderTarget, whose two slots give the 2 at index 14.
    // The clear and the constant commands raise none of these sixteen counters.
    const std::array<std::uint32_t, 16> counted = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1};
    for (std::size_t i = 0; i < counted.size(); ++i) {
        EXPECT_EQ(buffer->counters()[i], counted[i]) << CommandBuffer_Dx9::counterName(i);
    }
    // A reset drops the one reference of each object word (the device holds its own bindings).
    const std::vector<IUnknown*> objects = {target, indices, vertices, declaration, vertexShader, pixelShader, texture};
    // Read after the replay and before the reset, so that the device's bindings cancel out and
    // just the buffer's own share is compared.
    std::vector<ULONG> held;
    for (IUnknown* object : objects) {
        held.push_back(object->referenceCount());
    }
    buffer->reset();
    EXPECT_TRUE(buffer->words().empty());
    EXPECT_EQ(buffer->touchedStates(), 0u);
    EXPECT_EQ(buffer->counters()[CommandBuffer_Dx9::SwitchRenderTarget], 0u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i]->referenceCount(), held[i] - 1) << name(objects[i]);
    }

    for (IUnknown* object : objects) {
        object->Release();
    }
}

// A writer compares the new value with the one last recorded for that slot and skips the command
// when they match. A skipped call adds no word, raises no counter and takes no reference.
TEST_F(CommandBufferTest, UnchangedStateIsNotWrittenAgain)
{
    IDirect3DTexture9* first = makeTexture(D3DPOOL_MANAGED);
    IDirect3DTexture9* second = makeTexture(D3DPOOL_MANAGED);
    const auto blend = Core::makeRef<Render::BlendData_Dx9>();
    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();

    buffer->setTexture(0, first, 1);
    buffer->setTexture(0, first, 1);
    EXPECT_EQ(headers(*buffer).size(), 1u);
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::SwitchTexture), 1u);
    // One reference for the test and one for the single word written. A skipped call that still
    // took a reference would show 3.
    EXPECT_EQ(first->referenceCount(), 2u);

    buffer->setTexture(1, first, 1); // another stage has its own cache
    buffer->setTexture(0, second, 2);
    buffer->setTexture(0, nullptr, 0); // clearing a stage that holds a texture is a change
    buffer->setTexture(0, nullptr, 0);
    buffer->setBlendState(blend.get(), 3);
    buffer->setBlendState(blend.get(), 3);
    // A frequency of 1 is written the first time although it is Direct3D's own default: the buffer
    // does not take a slot's starting value for granted.
    buffer->setStreamSourceFreq(2, 1);
    buffer->setStreamSourceFreq(2, 1);
    // Six commands: stage 0 three times (first, second, null), stage 1 once, the blend record once
    // and the frequency once. The four texture commands make up the texture counter.
    EXPECT_EQ(headers(*buffer).size(), 6u);
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::SwitchTexture), 4u);
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::SwitchStateBlend), 1u);
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::SwitchVertexStreamFreq), 1u);

    // Targets start unknown: the first set is written even when it is null.
    buffer->setRenderTarget(3, nullptr, 0);
    buffer->setRenderTarget(3, nullptr, 0);
    buffer->setDepthStencil(nullptr, 0);
    // The repeated null is skipped while the first was written, so the cache has to tell a target
    // that was never set from one set to null.
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::SwitchRenderTarget), 1u);
    EXPECT_EQ(counter(*buffer, CommandBuffer_Dx9::SwitchDepthTarget), 1u);

    first->Release();
    second->Release();
}

TEST_F(CommandBufferTest, NullStatesAndOutOfRangeSlotsWriteNothing)
{
    IDirect3DTexture9* texture = makeTexture(D3DPOOL_MANAGED);
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(32, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
    const auto sampler = Core::makeRef<Render::SamplerData_Dx9>();
    const float values[4] = {};
    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();

    // Texture and sampler stages run from 0 to 7, streams and render targets from 0 to 3, so each
    // slot number here is the first one outside its range. The writers share one buffer, so a word
    // left by one of them would fail the cases after it too.
    const std::pair<const char*, std::function<void()>> writers[] = {
        {"texture stage 8", [&] { buffer->setTexture(8, texture, 1); }},
        {"sampler stage 8", [&] { buffer->setSamplerState(8, sampler.get(), 1); }},
        {"null sampler", [&] { buffer->setSamplerState(0, nullptr, 1); }},
        {"null blend", [&] { buffer->setBlendState(nullptr, 1); }},
        {"null depth-stencil", [&] { buffer->setDepthStencilState(nullptr, 1); }},
        {"null raster", [&] { buffer->setRasterState(nullptr, 1); }},
        {"stream 4", [&] { buffer->setStreamSource(4, vertices, 16, 1); }},
        {"frequency of stream 4", [&] { buffer->setStreamSourceFreq(4, 1); }},
        {"render target 4", [&] { buffer->setRenderTarget(4, nullptr, 0); }},
        {"null declaration", [&] { buffer->setVertexDeclaration(nullptr); }},
        {"clear without flags", [&] { buffer->clear(0, 0, 1.0f, 0); }},
        {"no registers", [&] { EXPECT_EQ(buffer->setVertexShaderConstants(0, values, 0), CommandBuffer_Dx9::kNoWord); }},
        {"too many registers",
         [&] {
             // The array really holds one register more than the limit, so the refusal comes from
             // the count and not from short data.
             std::vector<float> many(4 * (CommandBuffer_Dx9::kMaxConstantRegisters + 1));
             EXPECT_EQ(buffer->setPixelShaderConstants(0, many.data(), CommandBuffer_Dx9::kMaxConstantRegisters + 1),
                       CommandBuffer_Dx9::kNoWord);
         }},
    };
    for (const auto& [what, write] : writers) {
        SCOPED_TRACE(what);
        write();
        EXPECT_TRUE(buffer->words().empty());
        // A refused call must leave the mask and counters alone as well. A bit without a command
        // would claim a state that the replay does not set.
        EXPECT_EQ(buffer->touchedStates(), 0u);
        for (std::uint32_t value : buffer->counters()) {
            EXPECT_EQ(value, 0u);
        }
    }
    // The refused call for stage 8 took no reference.
    EXPECT_EQ(texture->referenceCount(), 1u);
    texture->Release();
    vertices->Release();
}

TEST_F(CommandBufferTest, NamesOfCountersAndPatchKinds)
{
    // The names end at index 22. Index 23 gives null, which EXPECT_STREQ matches with nullptr and
    // nothing else, so code that prints names must be ready for null.
    const std::pair<std::size_t, const char*> counters[] = {
        {0, "objects"},          {1, "dips"},        {2, "triangles"},          {5, "switch_vertex_stream_freq"},
        {7, "switch_vs"},        {9, "switch_texture"}, {15, "switch_depth_target"}, {16, "cache_unit_updated"},
        {22, "cb_build"},        {23, nullptr}};
    for (const auto& [index, expected] : counters) {
        EXPECT_STREQ(CommandBuffer_Dx9::counterName(index), expected) << index;
    }
    // Kind 3 is a gap within the range and 11 lies past its end; both give null. The stored form
    // still has a list for the gap, which makes 11 lists for kinds 0 to 10.
    const std::pair<std::uint32_t, const char*> kinds[] = {
        {0, "Render::RenderTarget"},
        {2, "Render::VertexBuffer"},
        {3, nullptr},
        {6, "Render::PipelineState<Render::BlendData>"},
        {9, "Render::Texture"},
        {10, "Render::PipelineState<Render::SamplerData>"},
        {11, nullptr}};
    for (const auto& [kind, expected] : kinds) {
        EXPECT_STREQ(CommandBuffer_Dx9::patchKindTypeName(kind), expected) << kind;
    }
}

// ---------------------------------------------------------------------------------------------
// Resources: releasing, rebinding

TEST_F(CommandBufferTest, ReleasingDefaultPoolResourcesKeepsManagedOnes)
{
    IDirect3DSurface9* target = nullptr;
    // CreateRenderTarget has no pool argument: its surfaces live in the default pool, hence the
    // true for target in the table below.
    ASSERT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, 0, 0, 0, &target, nullptr), S_OK);
    // A texture word can hold a 2D, cube or volume texture, and the pool has to be found for each
    // of them. The four textures here are spread over both pools.
    IDirect3DTexture9* managed = makeTexture(D3DPOOL_MANAGED);
    IDirect3DTexture9* targetTexture = makeTexture(D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr), S_OK);
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(8, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), S_OK);
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(32, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &dynamic, nullptr), S_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(32, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), S_OK);
    IDirect3DVertexDeclaration9* declaration = makeDeclaration(12);

    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    buffer->setRenderTarget(0, target, 1);
    buffer->setTexture(0, managed, 2);
    buffer->setTexture(1, targetTexture, 3);
    buffer->setTexture(2, cube, 4);
    buffer->setTexture(3, volume, 5);
    buffer->setStreamSource(0, dynamic, 16, 6);
    buffer->setIndices(indices, 7);
    buffer->setVertexDeclaration(declaration);

    struct Held {
        IUnknown* object;
        bool inDefaultPool;
    };
    const Held held[] = {{target, true}, {managed, false}, {targetTexture, true}, {cube, true},
                         {volume, false}, {dynamic, true},  {indices, false}};
    // Passing true drops just the default-pool objects. Direct3D 9 cannot reset a device while
    // such resources are still referenced, whereas managed ones survive the reset. A count of 1
    // below means the buffer has let go, 2 that it still holds its reference.
    buffer->releaseResources(true);
    for (const Held& h : held) {
        EXPECT_EQ(h.object->referenceCount(), h.inDefaultPool ? 1u : 2u) << name(h.object);
    }
    // A released word becomes null but its command stays, so eight writer calls still replay as
    // eight calls. The null in target slot 0 falls back to the back buffer, and the stream keeps
    // its stride of 16.
    EXPECT_THAT(replayed(*buffer),
                ElementsAre("SetRenderTarget(0, " + name(backBuffer) + ")", "SetTexture(0, " + name(managed) + ")",
                            "SetTexture(1, null)", "SetTexture(2, null)", "SetTexture(3, " + name(volume) + ")",
                            "SetStreamSource(0, null, 0, 16)", "SetIndices(" + name(indices) + ")",
                            "SetVertexDeclaration(" + name(declaration) + ")"));

    // The replay's bindings hold references of the device's own; the buffer's go now.
    std::vector<ULONG> counts;
    for (const Held& h : held) {
        counts.push_back(h.object->referenceCount());
    }
    const ULONG declarationCount = declaration->referenceCount();
    // With false the pool no longer matters and the managed objects go too. The words emptied by
    // the first call are already null, so the expected drop is 0 for their objects and 1 for the
    // rest.
    buffer->releaseResources(false);
    for (std::size_t i = 0; i < std::size(held); ++i) {
        EXPECT_EQ(held[i].object->referenceCount(), counts[i] - (held[i].inDefaultPool ? 0 : 1))
            << name(held[i].object);
    }
    EXPECT_EQ(declaration->referenceCount(), declarationCount) << "declarations are never released";

    // The element type is spelled out because the pointers are of different interfaces; without it
    // the list's type could not be deduced.
    for (IUnknown* object : std::initializer_list<IUnknown*>{target, managed, targetTexture, cube, volume, dynamic,
                                                             indices, declaration}) {
        object->Release();
    }
}

TEST_F(CommandBufferTest, RebindingWritesTheNewObjectIntoEveryRecordedWordOfTheHash)
{
    IDirect3DTexture9* old = makeTexture(D3DPOOL_MANAGED);
    IDirect3DTexture9* fresh = makeTexture(D3DPOOL_MANAGED);
    IDirect3DTexture9* other = makeTexture(D3DPOOL_MANAGED);
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(32, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
    IDirect3DVertexBuffer9* moreVertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &moreVertices, nullptr), S_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, 0, 0, 0, &target, nullptr), S_OK);
    const auto blend = Core::makeRef<Render::BlendData_Dx9>();

    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    buffer->setRenderTarget(1, target, 0x77);
    buffer->setTexture(0, old, 0xAA);
    buffer->setTexture(1, old, 0xAA);
    buffer->setTexture(2, other, 0xBB);
    buffer->setStreamSource(0, vertices, 16, 0xCC);
    buffer->setBlendState(blend.get(), 0xDD);
    buffer->setTexture(3, other, 0xAA); // a second resource under the same hash (a patch of 0xAA)

    // The match is by hash and not by the object found in the word. Stages 0, 1 and 3 were
    // recorded under 0xAA, so all three take the new texture although stage 3 held a different
    // one. That gives fresh 1 + 3 = 4 references and leaves other with 1 + 1 = 2, the second for
    // stage 2.
    buffer->rebind(CommandBuffer_Dx9::PatchTexture, 0xAA, fresh);
    buffer->rebind(CommandBuffer_Dx9::PatchVertexBuffer, 0xCC, moreVertices, 32);
    // A state record lies in the stream as plain values, so rebinding it overwrites words and
    // involves no reference. The new flag shows in the replay as SetRenderState(27, 1), 27 being
    // D3DRS_ALPHABLENDENABLE.
    Render::BlendData alpha;
    alpha.words[Render::BlendData::Flags] = Render::BlendData::kAlphaBlendEnable;
    buffer->rebind(CommandBuffer_Dx9::PatchBlendState, 0xDD, alpha.words);
    buffer->rebind(CommandBuffer_Dx9::PatchBlendState, 0xDD, std::span<const std::uint32_t>()); // left as it is
    buffer->rebindRenderTarget(nullptr, 0x77); // a missing target writes null

    EXPECT_EQ(old->referenceCount(), 1u);
    EXPECT_EQ(fresh->referenceCount(), 4u);
    EXPECT_EQ(other->referenceCount(), 2u) << "the texture under another hash stays";
    EXPECT_EQ(vertices->referenceCount(), 1u);
    EXPECT_EQ(target->referenceCount(), 1u);
    const std::vector<std::string> log = replayed(*buffer);
    EXPECT_THAT(log, ::testing::Contains("SetTexture(0, " + name(fresh) + ")"));
    EXPECT_THAT(log, ::testing::Contains("SetTexture(2, " + name(other) + ")"));
    EXPECT_THAT(log, ::testing::Contains("SetTexture(3, " + name(fresh) + ")"));
    EXPECT_THAT(log, ::testing::Contains("SetStreamSource(0, " + name(moreVertices) + ", 0, 32)"));
    // Slot 1 passes the null on to the device, unlike slot 0, where the replay puts in the back
    // buffer.
    EXPECT_THAT(log, ::testing::Contains("SetRenderTarget(1, null)"));
    EXPECT_THAT(log, ::testing::Contains("SetRenderState(27, 1)"));

    // An object of another interface than the kind's, or none, writes null.
    const ULONG freshCount = fresh->referenceCount();
    const ULONG verticesCount = moreVertices->referenceCount();
    // A vertex buffer offered for a texture kind: the three words under 0xAA become null instead
    // of keeping the old texture, and the unsuitable object gains no reference.
    buffer->rebind(CommandBuffer_Dx9::PatchTexture, 0xAA, moreVertices);
    EXPECT_EQ(fresh->referenceCount(), freshCount - 3);
    EXPECT_EQ(moreVertices->referenceCount(), verticesCount);
    buffer->rebind(CommandBuffer_Dx9::PatchVertexBuffer, 0xCC, nullptr);
    EXPECT_EQ(moreVertices->referenceCount(), verticesCount - 1);
    // The rebind without a stride left the 32 of the earlier one in place.
    EXPECT_THAT(replayed(*buffer), ::testing::Contains("SetStreamSource(0, null, 0, 32)"));

    // Four texture commands give two names, as the three entries under 0xAA are folded into one.
    EXPECT_THAT(buffer->collectPatchNames(CommandBuffer_Dx9::PatchTexture), ElementsAre(0xAAu, 0xBBu));
    EXPECT_THAT(buffer->collectPatchNames(CommandBuffer_Dx9::PatchUnused), IsEmpty());
    EXPECT_THAT(buffer->collectPatchNames(11), IsEmpty());

    for (IUnknown* object :
         std::initializer_list<IUnknown*>{old, fresh, other, vertices, moreVertices, target}) {
        object->Release();
    }
}

// ---------------------------------------------------------------------------------------------
// The stored form

// The stored form of a buffer, built field by field: what the loader is given in the tests of
// broken buffers.
struct StoredBuffer {
    // Tells the reader what follows: after kOwnerMarker come a zero byte and ownerReference, after
    // kNoOwner the word stream begins at once.
    std::uint32_t ownerWord = CommandBuffer_Dx9::kOwnerMarker;
    std::uint32_t ownerReference = 0x63000001; // import 1
    std::vector<std::uint32_t> words;
    // Kinds 0 to 10. The array below has a twelfth slot, so a count of 12 can be written without
    // indexing past its end.
    std::uint32_t listCount = 11;
    std::array<std::vector<CommandBuffer_Dx9::PatchEntry>, 12> lists;
    std::uint32_t firstDraw = 0;
    std::uint32_t touched = 0;
    std::vector<std::vector<D3DVERTEXELEMENT9>> blocks;
    std::uint32_t declaredWordCount = 0xFFFFFFFF; // none: the words' own count
    std::size_t cut = 0;                          // bytes to leave off the end

    // Puts the fields in the order that save() produces, which
    // ASavedBufferIsWrittenInItsStoredForm checks byte for byte: type key and object number,
    // owner, words, patch lists, the two masks, declaration blocks. A change to the stored form
    // has to be made here too.
    std::vector<std::uint8_t> bytes() const
    {
        TestSupport::Bytes b;
        b.u32(Serialization::TypeLibrary::keyOf(CommandBuffer_Dx9::kTypeName)).u8(1).u32(0x31000001);
        b.u32(ownerWord);
        if (ownerWord == CommandBuffer_Dx9::kOwnerMarker) {
            b.u8(0).u32(ownerReference);
        }
        // The count is kept apart from the words, so a case can declare 100000 words in front of a
        // stream that has 20.
        b.u8(0).u32(declaredWordCount != 0xFFFFFFFF ? declaredWordCount : static_cast<std::uint32_t>(words.size()));
        for (std::uint32_t word : words) {
            b.u32(word);
        }
        b.u32(listCount);
        for (std::uint32_t kind = 0; kind < listCount; ++kind) {
            b.u8(0).u32(static_cast<std::uint32_t>(lists[kind].size()));
            for (const auto& entry : lists[kind]) {
                b.u8(0).u32(entry.pathHash).u32(entry.wordIndex);
            }
        }
        b.u32(firstDraw).u32(touched).u8(0).u32(static_cast<std::uint32_t>(blocks.size()));
        for (const auto& block : blocks) {
            b.u8(0);
            // A block takes 64 elements of 8 bytes, 512 bytes after its zero byte, however short
            // the declaration is. The elements after the end marker are zeros, so a reader has to
            // find the marker to know the real length.
            for (std::size_t i = 0; i < 64; ++i) {
                const D3DVERTEXELEMENT9 e = i < block.size() ? block[i] : D3DVERTEXELEMENT9{};
                b.u16(e.Stream).u16(e.Offset).u8(e.Type).u8(e.Method).u8(e.Usage).u8(e.UsageIndex);
            }
        }
        std::vector<std::uint8_t> out = b.get();
        // The min keeps a cut larger than the data from wrapping the unsigned size.
        out.resize(out.size() - std::min(cut, out.size()));
        return out;
    }
};

// The inverse of headerAt: command(14, 1, 16, 1) gives 0x0110010E. Nothing is masked, so a value
// above 255 would spill into the next field.
constexpr std::uint32_t command(std::uint32_t opcode, std::uint32_t size, std::uint32_t stateClass,
                                std::uint32_t argument)
{
    return opcode | size << 8 | stateClass << 16 | argument << 24;
}

// A buffer with a declaration, a texture and a blend record, as its writers store it.
StoredBuffer storedExample()
{
    StoredBuffer s;
    // The cases that break this example rely on its word indices: headers are at 0, 2, 4 and 16,
    // and there are 20 words. An object word is stored as 0, because a live handle means nothing
    // after a reload, while the declaration's word holds the index of its block. In the draw,
    // 0xFFFF in the upper half of the second payload word marks a draw without indices.
    s.words = {command(6, 1, 9, 0), 0,                                                      // declaration block 0
               command(14, 1, 16, 1), 0,                                                     // texture, stage 1
               command(11, 11, 12, 0), 0, 0xFFFFFFFF, 0x0F0F0F0F, 0, 5, 2, 1, 1, 2, 1, 1,  // blend record
               command(17, 3, 0, 0), 4, 2 | 0xFFFFu << 16, 1};                              // draw
    // Word 3 is the texture's object word and word 5 the first of the eleven blend words. The
    // declaration needs no entry, since it is rebuilt from its block.
    s.lists[CommandBuffer_Dx9::PatchTexture] = {{0x5151, 3}};
    s.lists[CommandBuffer_Dx9::PatchBlendState] = {{0x6161, 5}};
    // Bits 9, 16 and 12 come from the three state commands and bit 0 from the draw itself. The
    // first-draw mask is the same, so it includes the draw's own bit.
    s.touched = 1u << 0 | 1u << 9 | 1u << 12 | 1u << 16;
    s.firstDraw = s.touched;
    s.blocks = {{{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0}, {0, 12, D3DDECLTYPE_D3DCOLOR, 0, 10, 0}, D3DDECL_END()}};
    return s;
}

TEST_F(CommandBufferTest, ASavedBufferIsWrittenInItsStoredForm)
{
    IDirect3DVertexDeclaration9* declaration = nullptr;
    const StoredBuffer expected = storedExample();
    // Made from the very elements that the expected bytes contain, so the saved block can match
    // them.
    ASSERT_EQ(device->CreateVertexDeclaration(expected.blocks[0].data(), &declaration), S_OK);
    IDirect3DTexture9* texture = makeTexture(D3DPOOL_MANAGED);
    const auto blend = Core::makeRef<Render::BlendData_Dx9>();

    const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
    buffer->setVertexDeclaration(declaration);
    buffer->setTexture(1, texture, 0x5151);
    buffer->setBlendState(blend.get(), 0x6161);
    buffer->draw({D3DPT_TRIANGLELIST, 0, 2, Render::DrawRecord::kNoIndices, 1, 0});
    EXPECT_EQ(TestSupport::hex(save(buffer.get())), TestSupport::hex(expected.bytes()));

    // Without a declaration there is no owner: four bytes of FF.
    const auto plain = Core::makeRef<CommandBuffer_Dx9>();
    plain->setTexture(0, texture, 1);
    StoredBuffer ownerless;
    ownerless.ownerWord = CommandBuffer_Dx9::kNoOwner;
    ownerless.words = {command(14, 1, 15, 0), 0};
    ownerless.lists[CommandBuffer_Dx9::PatchTexture] = {{1, 1}};
    // Bit 15 is texture stage 0. No draw was recorded, so the first-draw mask keeps its 0.
    ownerless.touched = 1u << 15;
    EXPECT_EQ(TestSupport::hex(save(plain.get())), TestSupport::hex(ownerless.bytes()));

    declaration->Release();
    texture->Release();
}

TEST_F(CommandBufferTest, AReloadedBufferReplaysAsTheOriginalOnceItsResourcesAreRebound)
{
    IDirect3DVertexDeclaration9* declaration = makeDeclaration(20);
    IDirect3DTexture9* texture = makeTexture(D3DPOOL_MANAGED);
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, 0, 0, 0, &target, nullptr), S_OK);
    const auto raster = Core::makeRef<Render::RasterData_Dx9>();
    const float constants[4] = {1, 0, 0, 1};

    const auto original = Core::makeRef<CommandBuffer_Dx9>();
    original->setRenderTarget(0, target, 0x70);
    original->setDepthStencil(nullptr, 0);
    original->setRasterState(raster.get(), 0x80);
    original->setVertexShaderConstants(0, constants, 1);
    original->setTexture(0, texture, 0x90);
    original->setStreamSource(0, vertices, 20, 0x20);
    original->setVertexDeclaration(declaration);
    original->draw({D3DPT_TRIANGLELIST, 0, 5, Render::DrawRecord::kNoIndices, 2, 0});
    const std::vector<std::uint8_t> bytes = save(original.get());

    // Emptied so that the declaration count below covers the load alone and not the
    // makeDeclaration call above.
    takeLog();
    const Buffer loaded = load(bytes);
    ASSERT_TRUE(loaded) << lastResult.describe();
    EXPECT_EQ(d3d::callLog().matching("CreateVertexDeclaration(4) -> #").size(), 1u);
    EXPECT_EQ(loaded->touchedStates(), original->touchedStates());
    EXPECT_EQ(loaded->firstDrawStates(), original->firstDrawStates());
    // The names must survive the load: object words come back empty, and the hashes are what tells
    // which resource each of them needs.
    for (std::uint32_t kind = 0; kind < CommandBuffer_Dx9::kPatchKindCount; ++kind) {
        EXPECT_EQ(loaded->collectPatchNames(kind), original->collectPatchNames(kind)) << kind;
    }

    // The declaration is live at once and holds the same elements.
    auto* loadedDeclaration = d3dHandleObject<IDirect3DVertexDeclaration9>(
        loaded->words()[loaded->words().size() - 5]);
    // The draw ends the stream with four words, so the fifth word from the end is the
    // declaration's payload. Recording anything after that draw would shift this index.
    ASSERT_NE(loadedDeclaration, nullptr);
    // Both arrays start as zeros, so the memcmp over all eight slots stays valid for those that
    // GetDeclaration does not fill.
    std::array<D3DVERTEXELEMENT9, 8> before{};
    std::array<D3DVERTEXELEMENT9, 8> after{};
    UINT count = 8;
    declaration->GetDeclaration(before.data(), &count);
    loadedDeclaration->GetDeclaration(after.data(), &count);
    EXPECT_EQ(std::memcmp(before.data(), after.data(), sizeof before), 0);

    // The declaration is live after the load; the target, texture and vertex buffer have to be put
    // back by hash before the replay. The null depth target has no patch entry and needs nothing.
    loaded->rebindRenderTarget(target, 0x70);
    loaded->rebind(CommandBuffer_Dx9::PatchTexture, 0x90, texture);
    loaded->rebind(CommandBuffer_Dx9::PatchVertexBuffer, 0x20, vertices, 20);
    std::vector<std::string> reloaded = replayed(*loaded);
    // The loader created a declaration of its own, so the line that names it differs from the
    // original's. It is renamed before the two logs are compared.
    const std::string loadedName = "SetVertexDeclaration(" + name(loadedDeclaration) + ")";
    std::replace(reloaded.begin(), reloaded.end(), loadedName, "SetVertexDeclaration(" + name(declaration) + ")");
    EXPECT_EQ(reloaded, replayed(*original));

    // Saved again, the reloaded buffer gives the same bytes.
    EXPECT_EQ(TestSupport::hex(save(loaded.get())), TestSupport::hex(bytes));

    for (IUnknown* object : std::initializer_list<IUnknown*>{declaration, texture, vertices, target}) {
        object->Release();
    }
}

TEST_F(CommandBufferTest, ABrokenStoredBufferIsRefusedWithAReport)
{
    // Each case breaks one rule in the 20-word example. Word 40 lies past the stream, word 2 is
    // the texture's header, and word 3 is a texture word, so kinds 1 and 3 cannot claim it. Word
    // 16 is the draw's header. Stage 8 comes with class 23, 15 + 8, so the stage limit itself is
    // tested; stage 1 with class 15 tests the pairing, which wants 16. A count of 2 registers asks
    // for 8 values where the payload has 4.
    const std::pair<const char*, std::function<void(StoredBuffer&)>> cases[] = {
        {"twelve patch lists", [](StoredBuffer& s) { s.listCount = 12; }},
        {"a patch beyond the stream", [](StoredBuffer& s) { s.lists[9] = {{1, 40}}; }},
        {"a patch at a header word", [](StoredBuffer& s) { s.lists[9] = {{1, 2}}; }},
        {"a patch of another kind's word", [](StoredBuffer& s) { s.lists[1] = {{1, 3}}; }},
        {"a patch of the unused kind", [](StoredBuffer& s) { s.lists[3] = {{1, 3}}; }},
        {"a declaration index beyond the blocks", [](StoredBuffer& s) { s.words[1] = 1; }},
        {"a declaration without its end", [](StoredBuffer& s) { s.blocks[0].assign(64, {0, 0, 2, 0, 0, 0}); }},
        {"declarations without an owner", [](StoredBuffer& s) { s.ownerWord = CommandBuffer_Dx9::kNoOwner; }},
        {"an owner the archive does not know", [](StoredBuffer& s) { s.ownerReference = 0x63000002; }},
        {"an owner that is an object of the archive", [](StoredBuffer& s) { s.ownerReference = 0x31000001; }},
        {"an owner word of another form", [](StoredBuffer& s) { s.ownerWord = 0x12345678; }},
        {"an unknown opcode", [](StoredBuffer& s) { s.words[16] = command(18, 3, 0, 0); }},
        {"a payload past the end", [](StoredBuffer& s) { s.words.push_back(command(17, 3, 0, 0)); }},
        {"a long payload past the end", [](StoredBuffer& s) { s.words.push_back(command(9, 255, 0, 0)); }},
        {"a size that does not match the command", [](StoredBuffer& s) { s.words[16] = command(17, 2, 0, 0); }},
        {"a constant count beyond its payload",
         [](StoredBuffer& s) { s.words.insert(s.words.end(), {command(9, 5, 0, 0), 2, 0, 0, 0, 0}); }},
        {"a texture stage beyond 7", [](StoredBuffer& s) { s.words[2] = command(14, 1, 23, 8); }},
        {"a state class that does not match", [](StoredBuffer& s) { s.words[2] = command(14, 1, 15, 1); }},
        {"a device handle in an object word", [](StoredBuffer& s) { s.words[3] = 1; }},
        {"a word count beyond the bytes", [](StoredBuffer& s) { s.declaredWordCount = 100000; }},
        {"the end missing", [](StoredBuffer& s) { s.cut = 3; }},
    };
    // If the example itself did not load, the refusals below would prove nothing about the single
    // change made in each case.
    ASSERT_TRUE(load(storedExample().bytes())) << "the unbroken example loads: " << lastResult.describe();
    // That load created a declaration, and the check after the loop needs a log without it.
    d3d::callLog().clear();

    for (const auto& [what, breakIt] : cases) {
        SCOPED_TRACE(what);
        StoredBuffer stored = storedExample();
        breakIt(stored);
        // Built before the load so that it catches the report, and anew for each case so that the
        // expected single line belongs to this refusal.
        TestSupport::RecordedReports reports;
        EXPECT_FALSE(load(stored.bytes()));
        EXPECT_FALSE(lastResult.ok());
        ASSERT_EQ(reports.lines().size(), 1u);
        EXPECT_THAT(reports.lines()[0], HasSubstr("Report from 'Render::CommandBuffer_Dx9::load' : "
                                                  "command buffer refused: "));
    }
    // Every refusal comes before a declaration is made.
    EXPECT_THAT(d3d::callLog().matching("CreateVertexDeclaration"), IsEmpty());

    // Without the device registered no owner can be found.
    EXPECT_FALSE(load(storedExample().bytes(), false));
}

// The seeds of the loader's fuzz target are buffers as the writers record them, saved: a pass
// with targets, clear and constants; a batch with every state, geometry and draws; a constant
// command longer than 128 words; a buffer without declarations (no owner). The test keeps the
// committed files equal to what the writers save now (MERCHANT_WRITE_FUZZ_SEEDS=1 rewrites them).
TEST_F(CommandBufferTest, TheLoaderFuzzSeedsAreSavedBuffersThatLoad)
{
    IDirect3DTexture9* texture = makeTexture(D3DPOOL_MANAGED);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, 0, 0, 0, &target, nullptr), S_OK);
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
    IDirect3DVertexBuffer9* instances = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(256, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &instances, nullptr), S_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), S_OK);
    IDirect3DVertexDeclaration9* declaration = makeDeclaration(24);
    IDirect3DVertexDeclaration9* instanced = makeDeclaration(64);
    const DWORD tokens[] = {0xFFFE0300u, 0x0000FFFFu};
    IDirect3DVertexShader9* vertexShader = nullptr;
    ASSERT_EQ(device->CreateVertexShader(tokens, &vertexShader), S_OK);
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(tokens, &pixelShader), S_OK);
    const auto blend = Core::makeRef<Render::BlendData_Dx9>();
    Render::BlendData alpha;
    alpha.words[Render::BlendData::Flags] = Render::BlendData::kAlphaBlendEnable;
    const auto alphaBlend = Core::makeRef<Render::BlendData_Dx9>(alpha);
    const auto depth = Core::makeRef<Render::DepthStencilData_Dx9>();
    const auto raster = Core::makeRef<Render::RasterData_Dx9>();
    const auto sampler = Core::makeRef<Render::SamplerData_Dx9>();
    // Enough for 40 registers. Multiples of 0.25 are exact in a float, so the seed bytes do not
    // depend on rounding.
    std::vector<float> constants(4 * 40);
    for (std::size_t i = 0; i < constants.size(); ++i) {
        constants[i] = static_cast<float>(i) * 0.25f;
    }

    // Each pair is a file name in the corpus directory and the calls that fill the buffer. A
    // change to what a writer emits fails the comparison below until the files are rewritten.
    const std::pair<const char*, std::function<void(CommandBuffer_Dx9&)>> seeds[] = {
        {"pass",
         [&](CommandBuffer_Dx9& b) {
             b.setDepthStencil(nullptr, 0);
             b.setRenderTarget(0, nullptr, 0);
             b.setRenderTarget(1, target, 0x1001);
             b.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
             b.setVertexShaderConstants(0, constants.data(), 8);
             b.setPixelShaderConstants(0, constants.data(), 2);
             b.setTexture(0, texture, 0x9001);
             b.setSamplerState(0, sampler.get(), 0xA001);
         }},
        {"batch",
         [&](CommandBuffer_Dx9& b) {
             // The second unit repeats the first one's texture, which is skipped as unchanged, but
             // brings another blend record, constants taken one register further on (4 * unit), a
             // second stream with frequencies and another declaration. Its draw starts at index 6
             // and counts as 3 objects.
             for (int unit = 0; unit < 2; ++unit) {
                 b.setBlendState(unit == 0 ? blend.get() : alphaBlend.get(), 0x6001 + unit);
                 b.setDepthStencilState(depth.get(), 0x7001);
                 b.setRasterState(raster.get(), 0x8001);
                 b.setVertexShader(vertexShader, 0x4001);
                 b.setPixelShader(pixelShader, 0x5001);
                 b.setVertexShaderConstants(8, constants.data() + 4 * unit, 4);
                 b.setTexture(1, texture, 0x9001);
                 b.setSamplerState(1, sampler.get(), 0xA001);
                 b.setStreamSource(0, vertices, 24, 0x2001);
                 if (unit == 1) {
                     b.setStreamSource(1, instances, 64, 0x2002);
                     b.setStreamSourceFreq(0, 0x40000000u | 3);
                     b.setStreamSourceFreq(1, 0x80000001u);
                 }
                 b.setVertexDeclaration(unit == 0 ? declaration : instanced);
                 b.setIndices(indices, 0x1101);
                 b.draw({D3DPT_TRIANGLELIST, 0, 23, static_cast<std::uint16_t>(6 * unit), 12, 0}, unit == 0 ? 1 : 3);
             }
             // A last draw without indices, so that the seed holds both kinds of draw.
             b.draw({D3DPT_TRIANGLESTRIP, 4, 3, Render::DrawRecord::kNoIndices, 2, 0});
         }},
        {"long-constants", [&](CommandBuffer_Dx9& b) { b.setVertexShaderConstants(16, constants.data(), 40); }},
        {"no-owner",
         [&](CommandBuffer_Dx9& b) {
             b.setTexture(7, texture, 0x9002);
             b.draw({D3DPT_POINTLIST, 0, 0, Render::DrawRecord::kNoIndices, 1, 0});
         }},
    };
    // Only the variable's presence counts: any value, even 0, turns rewriting on.
    const bool rewrite = std::getenv("MERCHANT_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [seed, write] : seeds) {
        SCOPED_TRACE(seed);
        const auto buffer = Core::makeRef<CommandBuffer_Dx9>();
        write(*buffer);
        const std::vector<std::uint8_t> bytes = save(buffer.get());
        const std::string path = std::string(MERCHANT_SOURCE_DIR) + "/fuzz/corpus/command_buffer/" + seed;
        if (rewrite) {
            // The temporary stream is destroyed at the end of the statement, which closes the file
            // before it is read back below. Binary mode keeps line-feed bytes from being expanded
            // on Windows.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
        }
        // A missing file reads as no bytes, so it fails the comparison instead of ending the test.
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(file),
                                                  std::istreambuf_iterator<char>()};
        EXPECT_EQ(TestSupport::hex(committed), TestSupport::hex(bytes));
        // Loads the committed bytes and not the new ones, so it is the fuzz target's own input
        // that is shown to pass the loader's checks.
        EXPECT_TRUE(load(committed)) << lastResult.describe();
    }

    for (IUnknown* object : std::initializer_list<IUnknown*>{texture, target, vertices, instances, indices,
                                                             declaration, instanced, vertexShader, pixelShader}) {
        object->Release();
    }
}

} // namespace
