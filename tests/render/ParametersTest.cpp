/*
 * Checks shader parameters against bytes built by hand, then takes them through saving, loading,
 * cloning and queries about their value. Small helpers append the pieces of a stored parameter
 * (head, name, owner, floats) to a byte buffer in archive order, and the fixture's save and load
 * run the archives and leave the outcome in lastResult. Data parameters carry their value in the
 * archive, while those that refer to a shader, state or texture store path hashes, which the
 * owning device turns back into resources on loading. So an owner has to be registered with the
 * archive before a parameter that names it is written or read. Names are interned, so the tests
 * compare them as pointers.
 */
#include "RenderTypesFixture.h"

#include "core/StringDatabase.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"
#include "render/RefParameter.h"
#include "render/TextureParameter.h"
#include "render/VectorArrayParameter.h"
#include "render/VectorParameter.h"
#include "render/VertexInstanceShaderParameter.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Core::RefPtr;
using Render::BaseParameter;
using RenderTest::SamplerState;
using Serialization::LoadError;
using Serialization::TypeLibrary;
using TestSupport::Bytes;
using TestSupport::hex;

// Stored bytes name the owning device by this word. It resolves only while the reading archive has
// the device registered as an import; otherwise the load ends with UnregisteredImport.
constexpr std::uint32_t kDeviceImport = 0x63000001;

// The name body: u8 0, length with terminator, the characters and the terminator.
Bytes& name(Bytes& b, const std::string& text)
{
    // The length counts the terminator: "g_fog" gives length 6, five characters and a zero. The
    // empty name gives length 1 and the zero alone.
    return b.u8(0).u32(static_cast<std::uint32_t>(text.size() + 1)).text(text).u8(0);
}
// An owner that is present takes nine bytes: the marker, a zero byte and the reference. A missing
// owner is the single word kNoOwner. In deviceOwner(name(b, ...)) the name is appended first,
// because the argument is evaluated before the body runs.
Bytes& deviceOwner(Bytes& b) { return b.u32(BaseParameter::kOwnerMarker).u8(0).u32(kDeviceImport); }
// The head of a polymorphic reference to a new object: type key, version 0, object number.
Bytes& head(Bytes& b, const char* typeName, std::uint32_t number)
{
    // Object numbers start at 1 in each archive and go up with each new object, so the first is
    // 0x31000001 and the second 0x31000002.
    return b.u32(TypeLibrary::keyOf(typeName)).u8(0).u32(0x31000000 | number);
}
// Appends the raw bits of each float with no count in front, so a comparison of the bytes is exact
// and not subject to rounding.
Bytes& floats(Bytes& b, std::initializer_list<float> values)
{
    for (const float value : values) {
        b.u32(std::bit_cast<std::uint32_t>(value));
    }
    return b;
}

// EXPECT_EQ on two const char* compares addresses, not text. An expected name has to pass through
// the same string database to get the pointer that a parameter holds.
const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

// The sixteen elements run from 0.5 to 15.5, all different and all exact as floats, so a swapped,
// transposed or dropped element shows up in a comparison.
kit::Matrix4 sampleMatrix()
{
    kit::Matrix4 m;
    for (std::size_t i = 0; i < m.size(); ++i) {
        m[i] = static_cast<float>(i) + 0.5f;
    }
    return m;
}

// Adds nothing to the shared fixture; it gives these tests their suite name.
class Parameters : public RenderTest::RenderTypesFixture {};

// Every registered parameter class writes its body as stored: a polymorphic reference under its
// registered name's key with version 0, then the fields in order.
TEST_F(Parameters, EachParameterIsWrittenInItsStoredForm)
{
    // The parameters below are built from bare pointers, so these locals keep the resources alive
    // for the whole test.
    const auto vs = resource<Render::VertexShader>(plainVsh);
    const auto ps = resource<Render::PixelShader>(plainPsh);
    const auto blend = resource<RenderTest::BlendState>(addBlend);
    const auto depth = resource<RenderTest::DepthStencilState>(lessDepth);
    const auto raster = resource<RenderTest::RasterState>(noCull);
    const auto texture = resource<Render::Texture>(stone);
    const auto sampler = resource<SamplerState>(wrap);
    // A resource that could not be made would be written as path hash 0, like the raster state
    // without value below, so the test stops here instead of reporting a misleading difference in
    // bytes.
    ASSERT_TRUE(vs && ps && blend && depth && raster && texture && sampler);

    // Each case pairs a parameter with a function that appends the bytes expected for it. The
    // functions that capture this do so to reach the fixture's path hashes.
    struct Case {
        const char* what;
        RefPtr<BaseParameter> parameter;
        std::function<void(Bytes&)> body;
    };
    const Case cases[] = {
        {"vector", RefPtr<BaseParameter>::adopt(new Render::VectorParameter("g_fog", {1.0f, -2.0f, 0.25f, 8.0f})),
         [](Bytes& b) {
             head(b, "Render::VectorParameter", 1).u8(0);
             name(b, "g_fog").u8(0);
             // The floats follow one zero byte after the name. The whole record is 38 bytes: 9 for
             // the head, 1 zero, 11 for the name, 1 zero and 16 for the vector.
             floats(b, {1.0f, -2.0f, 0.25f, 8.0f});
         }},
        {"matrix", RefPtr<BaseParameter>::adopt(new Render::MatrixParameter("g_world", sampleMatrix())),
         [](Bytes& b) {
             head(b, "Render::MatrixParameter", 1).u8(0);
             name(b, "g_world").u8(0);
             // Each row has a zero byte of its own in front, so the 64 bytes of floats take 68 in
             // the archive. The value is worked out as in sampleMatrix: row 2, column 3 is element
             // 11, which holds 11.5.
             for (int row = 0; row < 4; ++row) {
                 b.u8(0);
                 for (int column = 0; column < 4; ++column) {
                     floats(b, {static_cast<float>(row * 4 + column) + 0.5f});
                 }
             }
         }},
        {"vertex shader",
         RefPtr<BaseParameter>::adopt(new Render::VertexShaderParameter("!VertexShader!", vs.get(), device.get())),
         [this](Bytes& b) {
             head(b, "Render::VertexShaderParameter", 1).u8(0);
             // A shader is stored as its path hash only; its contents do not go into the archive.
             deviceOwner(name(b, "!VertexShader!")).u32(plainVsh);
         }},
        {"pixel shader without owner",
         RefPtr<BaseParameter>::adopt(new Render::PixelShaderParameter("!PixelShader!", ps.get(), nullptr)),
         [this](Bytes& b) {
             head(b, "Render::PixelShaderParameter", 1).u8(0);
             // With no owner the path hash comes straight after the one owner word, and it is
             // still the hash of the shader held.
             name(b, "!PixelShader!").u32(BaseParameter::kNoOwner).u32(plainPsh);
         }},
        {"blend state",
         RefPtr<BaseParameter>::adopt(new Render::BlendStateParameter("!BlendState!", blend.get(), device.get())),
         [this](Bytes& b) {
             head(b, "Render::BlendStateParameter", 1).u8(0);
             deviceOwner(name(b, "!BlendState!")).u32(addBlend);
         }},
        {"depth-stencil state",
         RefPtr<BaseParameter>::adopt(
             new Render::DepthStencilStateParameter("!DepthStencilState!", depth.get(), device.get())),
         [this](Bytes& b) {
             head(b, "Render::DepthStencilStateParameter", 1).u8(0);
             deviceOwner(name(b, "!DepthStencilState!")).u32(lessDepth);
         }},
        {"raster state without value",
         RefPtr<BaseParameter>::adopt(new Render::RasterStateParameter("!RasterState!", nullptr, device.get())),
         [](Bytes& b) {
             head(b, "Render::RasterStateParameter", 1).u8(0);
             // A missing value is written as path hash 0, while the owner is written in full.
             deviceOwner(name(b, "!RasterState!")).u32(0);
         }},
        {"instanced vertex shader without channels",
         RefPtr<BaseParameter>::adopt(new Render::VertexInstanceShaderParameter(device.get(), vs.get(), "")),
         [this](Bytes& b) {
             // This class has one more zero byte before the name than the plain vertex-shader
             // parameter. The caller passes no name; the parameter has a fixed one. The last word
             // is the channel count, here 0.
             head(b, "Render::VertexInstanceShaderParameter", 1).u8(0).u8(0);
             deviceOwner(name(b, "!VertexInstanceShader!")).u32(plainVsh).u32(0);
         }},
        {"instanced vertex shader with channels",
         RefPtr<BaseParameter>::adopt(new Render::VertexInstanceShaderParameter(device.get(), vs.get(), "world0 tint")),
         [this](Bytes& b) {
             head(b, "Render::VertexInstanceShaderParameter", 1).u8(0).u8(0);
             deviceOwner(name(b, "!VertexInstanceShader!")).u32(plainVsh).u32(2);
             // The text "world0 tint" is split at the space into two channels. A channel's length,
             // unlike a name's, leaves out the terminator, and none is written: 6 for "world0" and
             // 4 for "tint".
             b.u8(0).u32(6).text("world0").u8(0).u32(4).text("tint");
         }},
        {"texture with sampler",
         RefPtr<BaseParameter>::adopt(
             new Render::TextureParameter("g_stone", device.get(), texture.get(), sampler.get())),
         [this](Bytes& b) {
             head(b, "Render::TextureParameter", 1).u8(0);
             // The texture's hash comes first and the sampler's second.
             deviceOwner(name(b, "g_stone")).u32(stone).u32(wrap);
         }},
        {"texture without sampler",
         RefPtr<BaseParameter>::adopt(new Render::TextureParameter("", device.get(), texture.get(), nullptr)),
         [this](Bytes& b) {
             head(b, "Render::TextureParameter", 1).u8(0);
             // Even an empty name is written with length 1 and its terminator. The missing sampler
             // keeps its place as a 0, so the record has the same fields with or without one.
             deviceOwner(name(b, "")).u32(stone).u32(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a fresh buffer and a separate save, which is why every expected head above
        // uses object number 1.
        Bytes expected;
        c.body(expected);
        EXPECT_EQ(hex(save({c.parameter.get()})), hex(expected));
    }
}

// Written and read back in one archive, every parameter has its name, values and owner again,
// and its resources come from the owner's factory with their loads requested.
TEST_F(Parameters, ReadingBackRestoresNameValuesAndOwnerAndRequestsTheResources)
{
    const auto vs = resource<Render::VertexShader>(plainVsh);
    const auto ps = resource<Render::PixelShader>(plainPsh);
    const auto texture = resource<Render::Texture>(stone);
    const auto sampler = resource<SamplerState>(wrap);
    const auto vector = Core::makeRef<Render::VectorParameter>("g_fog", Render::Vector4{1.0f, 2.0f, 3.0f, 4.0f});
    const auto matrix = Core::makeRef<Render::MatrixParameter>("g_world", sampleMatrix());
    const auto vertex = Core::makeRef<Render::VertexShaderParameter>("!VertexShader!", vs.get(), device.get());
    const auto pixel = Core::makeRef<Render::PixelShaderParameter>("!PixelShader!", ps.get(), device.get());
    // The spaces at the front, in the middle and at the end are deliberate: the split must give
    // just "world0" and "tint", with no empty channels.
    const auto instanced =
        Core::makeRef<Render::VertexInstanceShaderParameter>(device.get(), vs.get(), " world0  tint ");
    const auto textured =
        Core::makeRef<Render::TextureParameter>("g_stone", device.get(), texture.get(), sampler.get());
    // The order of this list fixes the indices used below: 0 vector, 1 matrix, 2 vertex shader, 3
    // pixel shader, 4 instanced vertex shader, 5 texture.
    const std::vector<std::uint8_t> bytes =
        save({vector.get(), matrix.get(), vertex.get(), pixel.get(), instanced.get(), textured.get()});

    const auto loaded = load<BaseParameter>(bytes, 6);
    // These are assertions because the lines below index and dereference all six; a short or null
    // result has to end the test here.
    ASSERT_EQ(loaded.size(), 6u) << lastResult.describe();
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        ASSERT_TRUE(loaded[i]) << i;
    }

    // A cast to a reference throws std::bad_cast when the object has another class, so each of
    // these casts also checks the class that was read.
    const auto& v = dynamic_cast<const Render::VectorParameter&>(*loaded[0]);
    EXPECT_EQ(v.getName(), intern("g_fog")) << "names are interned";
    EXPECT_EQ(std::memcmp(&v.getValue(), &vector->getValue(), sizeof(Render::Vector4)), 0);
    const auto& m = dynamic_cast<const Render::MatrixParameter&>(*loaded[1]);
    EXPECT_EQ(m.getName(), intern("g_world"));
    EXPECT_EQ(m.getValue(), sampleMatrix());

    const auto& vsp = dynamic_cast<const Render::VertexShaderParameter&>(*loaded[2]);
    // The cast would accept a derived class as well; typeid pins the exact class.
    EXPECT_EQ(typeid(vsp), typeid(Render::VertexShaderParameter));
    EXPECT_EQ(vsp.getName(), intern("!VertexShader!"));
    EXPECT_EQ(vsp.getOwner(), device.get());
    EXPECT_EQ(vsp.getPathHash(), plainVsh);
    EXPECT_EQ(vsp.getValue(), vs.get()) << "the factory hands out the live resource of the hash";
    const auto& psp = dynamic_cast<const Render::PixelShaderParameter&>(*loaded[3]);
    EXPECT_EQ(psp.getValue(), ps.get());

    const auto& inst = dynamic_cast<const Render::VertexInstanceShaderParameter&>(*loaded[4]);
    EXPECT_EQ(inst.getName(), intern("!VertexInstanceShader!"));
    EXPECT_EQ(inst.getValue(), vs.get());
    // The vectors hold const char*, so this compares interned pointers and also the order of the
    // channels.
    EXPECT_EQ(inst.getChannels(), (std::vector<const char*>{intern("world0"), intern("tint")}));

    const auto& tex = dynamic_cast<const Render::TextureParameter&>(*loaded[5]);
    EXPECT_EQ(tex.getName(), intern("g_stone"));
    EXPECT_EQ(tex.getOwner(), device.get());
    EXPECT_EQ(tex.getValue(), texture.get());
    EXPECT_EQ(tex.getSampler(), sampler.get());
    EXPECT_EQ(tex.getTexturePathHash(), stone);
    EXPECT_EQ(tex.getSamplerPathHash(), wrap);

    // The loads were requested while reading; a frame finishes them.
    for (const Core::ResourceBase* r :
         std::initializer_list<const Core::ResourceBase*>{vs.get(), ps.get(), texture.get(), sampler.get()}) {
        // This has to be checked before tickUntil runs, since the frames it ticks finish the loads
        // and the state moves on.
        EXPECT_EQ(r->record().state(), Core::ResourceManagerBase::ResourceData::Streaming);
    }
    EXPECT_FALSE(loaded[2]->isReady());
    EXPECT_FALSE(loaded[5]->isReady());
    ASSERT_TRUE(tickUntil([&] { return texture->isLoaded() && vs->isLoaded() && ps->isLoaded(); }));
    for (const auto& parameter : loaded) {
        EXPECT_TRUE(parameter->isValid()) << parameter->getName();
        EXPECT_TRUE(parameter->isReady()) << parameter->getName();
    }
}

// The 16 floats of a matrix keep their bits, also NaNs with payloads, negative zero and
// subnormals.
TEST_F(Parameters, AMatrixKeepsAllSixteenFloatsBitForBit)
{
    // Among the patterns are a signalling NaN (0x7FA00001), a negative quiet NaN with a payload
    // (0xFFC12345), both infinities, the largest finite float (0x7F7FFFFF) and the numbers on
    // either side of the subnormal limit (0x807FFFFF and 0x00800000).
    const std::uint32_t bits[16] = {0x7FA00001u, 0xFFC12345u, 0x80000000u, 0x00000001u, 0x7F800000u, 0xFF800000u,
                                    0x7F7FFFFFu, 0x3F800000u, 0x00000000u, 0x807FFFFFu, 0x12345678u, 0xDEADBEEFu,
                                    0x3EAAAAABu, 0xC2F60000u, 0x7FFFFFFFu, 0x00800000u};
    kit::Matrix4 value;
    // Copied as bytes, because a conversion to or from a number could change a NaN's bits.
    std::memcpy(value.data(), bits, sizeof(bits));
    const auto matrix = Core::makeRef<Render::MatrixParameter>("g_bits", value);
    const auto loaded = loadOne<Render::MatrixParameter>(save({matrix.get()}));
    ASSERT_TRUE(loaded) << lastResult.describe();
    ASSERT_EQ(loaded->getDataSize(), 64u);
    // A comparison of floats would not do here: a NaN is unequal to itself, and negative zero
    // equals positive zero.
    EXPECT_EQ(std::memcmp(loaded->getData(), bits, sizeof(bits)), 0);
}

// A reference parameter without owner stores four bytes for it and reads back with neither
// owner nor value; a path hash the factory makes nothing for leaves the parameter without
// value. Neither is valid, so no state set takes it.
TEST_F(Parameters, WithoutOwnerOrWithAnUnknownPathHashAParameterReadsBackWithoutValue)
{
    const auto vs = resource<Render::VertexShader>(plainVsh);
    const auto ownerless = Core::makeRef<Render::VertexShaderParameter>("!VertexShader!", vs.get(), nullptr);
    auto read = loadOne<Render::VertexShaderParameter>(save({ownerless.get()}));
    ASSERT_TRUE(read) << lastResult.describe();
    EXPECT_EQ(read->getOwner(), nullptr);
    EXPECT_EQ(read->getValue(), nullptr);
    // The hash survives although the value does not: it is read from the archive, while the value
    // can only come from an owner's factory.
    EXPECT_EQ(read->getPathHash(), plainVsh);
    EXPECT_FALSE(read->isValid());

    // A path hash for which the device's factory makes no shader and no texture.
    constexpr std::uint32_t kNoFile = 0x0BADF11Eu;
    Bytes stored;
    head(stored, "Render::VertexShaderParameter", 1).u8(0);
    deviceOwner(name(stored, "!VertexShader!")).u32(kNoFile);
    read = loadOne<Render::VertexShaderParameter>(stored);
    ASSERT_TRUE(read) << lastResult.describe();
    EXPECT_EQ(read->getOwner(), device.get());
    EXPECT_EQ(read->getValue(), nullptr);
    EXPECT_EQ(read->getPathHash(), kNoFile);
    EXPECT_FALSE(read->isValid());
    EXPECT_FALSE(read->isReady());

    Bytes texture;
    head(texture, "Render::TextureParameter", 1).u8(0);
    // Only the texture is unknown here; the sampler's hash is a real one, so the two lookups can
    // be told apart.
    deviceOwner(name(texture, "g_lost")).u32(kNoFile).u32(wrap);
    const auto tex = loadOne<Render::TextureParameter>(texture);
    ASSERT_TRUE(tex) << lastResult.describe();
    EXPECT_EQ(tex->getValue(), nullptr);
    EXPECT_NE(tex->getSampler(), nullptr) << "the sampler state is made on its own";
    // A texture parameter needs its texture to be valid; a sampler alone is not enough.
    EXPECT_FALSE(tex->isValid());

    // Here read is the parameter with the unknown hash, as the ownerless one was replaced above.
    // Adding an invalid parameter reports nothing, so the count is what shows that both were
    // turned away.
    Render::StateSet set;
    set.add(read.get());
    set.add(tex.get());
    EXPECT_EQ(set.count(), 0u);
}

// A zero name length reads as the empty name; the name ends at its first zero byte.
TEST_F(Parameters, StoredNamesEndAtTheirFirstZeroAndMayBeEmpty)
{
    Bytes stored;
    // With length 0 there is no terminator either. The last zero byte on this line is the one that
    // stands between name and floats in every vector parameter.
    head(stored, "Render::VectorParameter", 1).u8(0).u8(0).u32(0).u8(0);
    floats(stored, {1, 2, 3, 4});
    // Length 6 covers "ab", a zero, "cd" and a zero. The reader has to step over all six bytes
    // although the name stops after two, or the floats would be read from the wrong place.
    head(stored, "Render::VectorParameter", 2).u8(0).u8(0).u32(6).text("ab").u8(0).text("cd").u8(0).u8(0);
    floats(stored, {1, 2, 3, 4});
    const auto loaded = load<Render::VectorParameter>(stored, 2);
    ASSERT_EQ(loaded.size(), 2u) << lastResult.describe();
    EXPECT_EQ(loaded[0]->getName(), intern(""));
    EXPECT_EQ(loaded[1]->getName(), intern("ab"));
}

// Damaged bodies from outside are refused, with the reason; nothing is read past the bytes.
TEST_F(Parameters, DamagedParameterBodiesAreRefused)
{
    // Builds a vertex-shader body that is well formed apart from the two owner words passed in, so
    // a refusal can be traced to them. The final 1 is the path hash.
    const auto withOwner = [](std::uint32_t marker, std::uint32_t reference) {
        Bytes b;
        head(b, "Render::VertexShaderParameter", 1).u8(0);
        name(b, "!VertexShader!").u32(marker).u8(0).u32(reference).u32(1);
        return b;
    };
    // The reason is part of the case: a damaged body must be refused for its own fault and not for
    // a later one.
    struct Case {
        const char* what;
        Bytes bytes;
        LoadError reason;
    };
    Bytes longName;
    // The name claims 5000 bytes while three are left.
    head(longName, "Render::TextureParameter", 1).u8(0).u8(0).u32(5000).text("abc");
    Bytes manyChannels;
    head(manyChannels, "Render::VertexInstanceShaderParameter", 1).u8(0).u8(0);
    // After the missing owner come path hash 1 and a count of 1000000, followed by a single
    // channel of six bytes. CountTooLarge instead of ShortRead shows that the count is held
    // against the bytes left, not read until they run out.
    name(manyChannels, "!VertexInstanceShader!")
        .u32(BaseParameter::kNoOwner)
        .u32(1)
        .u32(1000000)
        .u8(0)
        .u32(1)
        .text("a");
    Bytes longChannel;
    head(longChannel, "Render::VertexInstanceShaderParameter", 1).u8(0).u8(0);
    // Here the count of 1 is fine, and it is the channel's own length of 99 that exceeds the one
    // byte left.
    name(longChannel, "!VertexInstanceShader!").u32(BaseParameter::kNoOwner).u32(1).u32(1).u8(0).u32(99).text("a");
    Bytes cut;
    head(cut, "Render::MatrixParameter", 1).u8(0);
    name(cut, "g_world").u8(0).u8(0);
    // The data ends within the first row, after three of its four floats. A matrix has a fixed
    // size and stores no count, so the reason is ShortRead.
    floats(cut, {1, 2, 3});
    // The owner references differ in what they point to: 0x63000002 is an import nobody
    // registered, 0x31000001 is the parameter being read, which cannot be an owner, and 0x31000007
    // is an object number the archive has not given out.
    const Case cases[] = {
        {"an owner import that was not registered", withOwner(BaseParameter::kOwnerMarker, 0x63000002),
         LoadError::UnregisteredImport},
        {"an owner that is an object of the archive", withOwner(BaseParameter::kOwnerMarker, 0x31000001),
         LoadError::WrongClass},
        {"an owner the archive does not know", withOwner(BaseParameter::kOwnerMarker, 0x31000007),
         LoadError::Malformed},
        {"an owner word of another form", withOwner(0x12345678, kDeviceImport), LoadError::Malformed},
        {"a name longer than the bytes left", longName, LoadError::CountTooLarge},
        {"more channels than the bytes left hold", manyChannels, LoadError::CountTooLarge},
        {"a channel longer than the bytes left", longChannel, LoadError::CountTooLarge},
        {"a body cut short", cut, LoadError::ShortRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(load<BaseParameter>(c.bytes).empty());
        EXPECT_EQ(lastResult.error(), c.reason) << lastResult.describe();
    }

    // The same body with the device registered loads; without it the owner is unknown.
    const Bytes good = withOwner(BaseParameter::kOwnerMarker, kDeviceImport);
    EXPECT_EQ(load<BaseParameter>(good).size(), 1u) << lastResult.describe();
    // The third argument leaves the device out of the archive's imports; the bytes are the same as
    // in the line above.
    EXPECT_TRUE(load<BaseParameter>(good, 1, false).empty());
    EXPECT_EQ(lastResult.error(), LoadError::UnregisteredImport);
}

// The game's own data meets the same faults with the fatal reports.
TEST_F(Parameters, InTheGamesOwnDataAnUnregisteredImportIsFatal)
{
    Bytes stored;
    head(stored, "Render::PixelShaderParameter", 1).u8(0);
    deviceOwner(name(stored, "!PixelShader!")).u32(plainPsh);
    const std::vector<std::uint8_t> bytes = stored;
    // The statement runs in a child process, so the fatal exit does not end the test run. The text
    // is a regular expression matched against what the child writes to stderr. The archive is made
    // by hand here so that it reads in Fatal mode and has no import registered.
    EXPECT_DEATH(
        {
            kit::MemoryStreamReader stream(bytes.data(), bytes.size());
            Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Fatal);
            RefPtr<BaseParameter> read;
            library().loadConstruct(in, read);
        },
        "Error in 'Serialization::TypeInfo<class Render::RefParameter<Render::PixelShader, [0-9]+u>,class "
        "Serialization::BinaryInArchive,class Serialization::BinaryOutArchive>::load_construct' :\nYou did not "
        "register a needed import!");

    // Writing an owner the archive does not know would leave a reference nothing can resolve.
    const auto ps = resource<Render::PixelShader>(plainPsh);
    // The device is this parameter's owner, and the archive below is never told of it through
    // registerImport, so the save has to fail at the owner.
    const auto pixel = Core::makeRef<Render::PixelShaderParameter>("!PixelShader!", ps.get(), device.get());
    EXPECT_DEATH(
        {
            std::vector<std::uint8_t> out;
            kit::ArrayStreamWriter stream(out);
            Serialization::BinaryOutArchive archive(stream);
            library().saveConstruct(archive, pixel.get());
        },
        "You did not register a needed import!");
}

// A clone is a new parameter of the same class with the same name, owner and values, holding
// references of its own; the instanced vertex shader's clone is a plain vertex-shader parameter.
TEST_F(Parameters, AClonedParameterHoldsTheSameValuesWithReferencesOfItsOwn)
{
    const auto vs = resource<Render::VertexShader>(plainVsh);
    const auto texture = resource<Render::Texture>(stone);
    const auto sampler = resource<SamplerState>(wrap);
    const std::vector<RefPtr<BaseParameter>> originals{
        RefPtr<BaseParameter>::adopt(new Render::VectorParameter("g_fog", {1, 2, 3, 4})),
        RefPtr<BaseParameter>::adopt(new Render::MatrixParameter("g_world", sampleMatrix())),
        RefPtr<BaseParameter>::adopt(new Render::VectorArrayParameter(
            "g_palette", std::vector<Render::Vector4>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}})),
        RefPtr<BaseParameter>::adopt(new Render::VertexShaderParameter("!VertexShader!", vs.get(), device.get())),
        RefPtr<BaseParameter>::adopt(
            new Render::TextureParameter("g_stone", device.get(), texture.get(), sampler.get())),
    };
    for (const auto& original : originals) {
        SCOPED_TRACE(original->getName());
        // Taken anew in each round, just before the clone, so the check below counts only what the
        // clone adds.
        const std::uint32_t texturesBefore = texture->referenceCount();
        const RefPtr<BaseParameter> copy = original->clone();
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), original.get());
        // The returned pointer holds the only reference, so the clone is destroyed with it at the
        // end of the round.
        EXPECT_EQ(copy->referenceCount(), 1u);
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_EQ(copy->getName(), original->getName());
        EXPECT_EQ(copy->getKind(), original->getKind());
        ASSERT_EQ(copy->getDataSize(), original->getDataSize());
        // Parameters that refer to resources have data size 0 and no data pointer, so there are no
        // bytes to compare. For the others the addresses must differ, or a change to the clone
        // would also change the original.
        if (copy->getDataSize() != 0) {
            EXPECT_NE(copy->getData(), original->getData());
            EXPECT_EQ(std::memcmp(copy->getData(), original->getData(), copy->getDataSize()), 0);
        }
        if (const auto* t = dynamic_cast<const Render::TextureParameter*>(copy.get())) {
            EXPECT_EQ(t->getValue(), texture.get());
            EXPECT_EQ(t->getSampler(), sampler.get());
            EXPECT_EQ(t->getOwner(), device.get());
            // The clone adds exactly one reference, its own; the one held by the original was
            // already in the count.
            EXPECT_EQ(texture->referenceCount(), texturesBefore + 1);
        }
    }

    const auto instanced = Core::makeRef<Render::VertexInstanceShaderParameter>(device.get(), vs.get(), "world0");
    const std::uint32_t shadersBefore = vs->referenceCount();
    // Cloning changes the class but not the name: the result is still called
    // "!VertexInstanceShader!", so the name does not tell which class a parameter has.
    const RefPtr<BaseParameter> copy = instanced->clone();
    EXPECT_EQ(typeid(*copy), typeid(Render::VertexShaderParameter));
    EXPECT_EQ(instanced->getKind(), BaseParameter::kVertexShaderKind);
    const auto& plain = static_cast<const Render::VertexShaderParameter&>(*copy);
    EXPECT_EQ(plain.getName(), intern("!VertexInstanceShader!"));
    EXPECT_EQ(plain.getValue(), vs.get());
    EXPECT_EQ(plain.getOwner(), device.get());
    EXPECT_EQ(vs->referenceCount(), shadersBefore + 1);
}

// What each class answers about its value.
TEST_F(Parameters, DataParametersAreAlwaysReadyAndTheOthersOnceTheirResourceIsLoaded)
{
    const auto vs = resource<Render::VertexShader>(plainVsh);
    const auto texture = resource<Render::Texture>(stone);
    const auto vector = Core::makeRef<Render::VectorParameter>("g_fog", Render::Vector4{1, 2, 3, 4});
    const auto matrix = Core::makeRef<Render::MatrixParameter>("g_world", sampleMatrix());
    const auto vertex = Core::makeRef<Render::VertexShaderParameter>("!VertexShader!", vs.get(), device.get());
    // This parameter and untextured have an owner but no resource; they are the invalid cases
    // below.
    const auto empty = Core::makeRef<Render::VertexShaderParameter>("!VertexShader!", nullptr, device.get());
    const auto textured = Core::makeRef<Render::TextureParameter>("g_stone", device.get(), texture.get(), nullptr);
    const auto untextured = Core::makeRef<Render::TextureParameter>("g_none", device.get(), nullptr, nullptr);
    const auto palette = Core::makeRef<Render::VectorArrayParameter>("g_palette", 3u);

    // The kinds are spelled out as numbers, so a changed constant fails here. A parameter's kind
    // does not depend on its value: vertex and empty share theirs.
    struct Case {
        const BaseParameter* parameter;
        std::uint32_t kind;
        std::uint32_t dataSize;
        bool valid;
    };
    // Data sizes are in bytes: 16 for a vector of four floats, 64 for a matrix and 48 for the
    // palette's three vectors. Parameters that refer to resources answer 0.
    const Case cases[] = {
        {vector.get(), 0x21080002u, 16, true},  {matrix.get(), 0x21080001u, 64, true},
        {vertex.get(), 0x21080004u, 0, true},   {empty.get(), 0x21080004u, 0, false},
        {textured.get(), 0x21080003u, 0, true}, {untextured.get(), 0x21080003u, 0, false},
        {palette.get(), 0x21080009u, 48, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.parameter->getKind(), c.kind);
        EXPECT_EQ(c.parameter->getDataSize(), c.dataSize);
        // The data pointer is null exactly when the size is 0.
        EXPECT_EQ(c.parameter->getData() != nullptr, c.dataSize != 0);
        EXPECT_EQ(c.parameter->isValid(), c.valid);
    }
    // The data pointer leads to the stored value itself and not to a copy.
    EXPECT_EQ(vector->getData(), &vector->getValue());
    palette->values()[1] = {5, 6, 7, 8};
    // The vectors lie one after another, four floats each, so element 1 starts at float 4 and its
    // x is 5.
    EXPECT_EQ(static_cast<const float*>(palette->getData())[4], 5.0f) << "written in place";
    EXPECT_EQ(empty->getPathHash(), 0u);
    EXPECT_EQ(untextured->getTexturePathHash(), 0u);
    EXPECT_EQ(untextured->getSamplerPathHash(), 0u);

    EXPECT_TRUE(vector->isReady());
    EXPECT_TRUE(matrix->isReady());
    EXPECT_TRUE(palette->isReady());
    // Valid and ready are separate answers: this parameter is valid because it holds a shader, but
    // it is not ready until that shader has loaded.
    EXPECT_FALSE(vertex->isReady()) << "the shader is not loaded yet";
    EXPECT_FALSE(textured->isReady());
    // Parameters built in code have not asked for their loads, unlike those read from an archive,
    // so the test requests them itself.
    vs->requestLoad();
    texture->requestLoad();
    ASSERT_TRUE(tickUntil([&] { return vs->isLoaded() && texture->isLoaded(); }));
    EXPECT_TRUE(vertex->isReady());
    EXPECT_TRUE(textured->isReady());
    // Without a resource there is nothing to wait for, and the answer stays false however many
    // frames have passed.
    EXPECT_FALSE(empty->isReady());
    EXPECT_FALSE(untextured->isReady());
}

// The default pipeline parameters: a reference parameter holding the manager's default
// resource, and none when there is no default of that type.
TEST_F(Parameters, ADefaultParameterHoldsTheManagersDefault)
{
    // The default has to be set first, because ofDefault takes what the manager holds at the time
    // of the call.
    vertexShaders->setDefault(plainVsh);
    const auto parameter =
        Render::VertexShaderParameter::ofDefault("!VertexShader!", vertexShaders.get(), device.get());
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->getName(), intern("!VertexShader!"));
    EXPECT_EQ(parameter->getValue(), vertexShaders->defaultResource());
    EXPECT_EQ(parameter->getOwner(), device.get());
    EXPECT_EQ(parameter->getPathHash(), plainVsh);

    // The result is a null pointer, not a parameter without value, so callers have to test it
    // before use.
    EXPECT_FALSE(Render::PixelShaderParameter::ofDefault("!PixelShader!", pixelShaders.get(), device.get()))
        << "no default";
    // The manager does have a default, the vertex shader set above, but a pixel-shader parameter
    // must not take it.
    EXPECT_FALSE(Render::PixelShaderParameter::ofDefault("!PixelShader!", vertexShaders.get(), device.get()))
        << "a default of another type";
    // A null manager is accepted and counts as having no default.
    EXPECT_FALSE(Render::PixelShaderParameter::ofDefault("!PixelShader!", nullptr, device.get()));
}

} // namespace
