/*
 * Checks a skinner that blends vertices by weighted bones and writes the result as half floats.
 * Source vertices are packed into 64-byte records and copied into a readable buffer, the skinner
 * blends them into a target it made itself, and the target is read back through Direct3D with its
 * halves widened to floats. The fixture holds the one skinner a test uses, and a buffer has to
 * finish loading before it is locked. The expected vertex values are exact in half precision, so
 * they are compared for equality. The rounding table at the end needs no device.
 */
#include "ResourceFixture.h"

#include "render/Skinner_Dx9_S32.h"
#include "render/VertexBuffer_Dx9.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Render::Skinner;
using Render::Skinner_Dx9_S32;
using Render::VertexBuffer;
using Render::VertexBuffer_Dx9;

using Matrix = std::array<float, 16>;

// The offset sits in the last row, elements 12 to 14, because a vertex is a row vector on the left
// of the matrix. Normals are expected to ignore that row, so this matrix leaves them as they are.
Matrix translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// A quarter turn about z (row vectors: x goes to y) with a translation.
Matrix turnAndMove(float x, float y, float z) { return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// A vertex as the tests write it, with two bones although the record has room for four. The
// skinner passes a and b through unchanged: a comes out after the position and b after the normal.
struct SourceVertex {
    std::array<float, 3> position;
    std::array<float, 3> normal;
    float a;
    float b;
    std::array<float, 2> weights;
    std::array<std::uint8_t, 2> bones;
};

// The 64-byte source form: position, normal, a, b, 8 unused bytes, the packed vector, four
// weights, four bone indices.
std::vector<char> sourceBytes(const std::vector<SourceVertex>& vertices)
{
    // The zero fill also sets the third and fourth weight, bytes 52 to 59, which nothing below
    // writes.
    std::vector<char> bytes(vertices.size() * 64, 0);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        char* at = bytes.data() + i * 64;
        const SourceVertex& v = vertices[i];
        std::memcpy(at, v.position.data(), 12);
        std::memcpy(at + 12, v.normal.data(), 12);
        std::memcpy(at + 24, &v.a, 4);
        std::memcpy(at + 28, &v.b, 4);
        // These bytes are deliberately not zero, so that reading from a wrong offset changes the
        // result instead of adding a harmless zero.
        std::memset(at + 32, 0x7F, 12); // unused bytes and the packed vector
        std::memcpy(at + 44, v.weights.data(), 8);
        at[60] = static_cast<char>(v.bones[0]);
        at[61] = static_cast<char>(v.bones[1]);
        at[62] = 9; // the unused third and fourth index
        at[63] = 9;
    }
    return bytes;
}

// Widens a half without loss, since a float can hold every half value. With exponent 0 there is no
// hidden bit, so 0x0001 gives 1 x 2^-24.
float fromHalf(std::uint16_t half)
{
    const std::uint32_t sign = (half & 0x8000u) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1Fu;
    const std::uint32_t mantissa = half & 0x3FFu;
    float value;
    if (exponent == 0) {
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    } else {
        // Puts the hidden bit back and treats the mantissa as an 11-bit integer; 25 is the bias 15
        // plus the ten mantissa bits. For 0x3C00 the exponent is 15, which gives 1024 x 2^-10 = 1.
        value = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
    }
    return sign != 0 ? -value : value;
}

class SkinnerTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        auto made = device->create<Skinner>();
        // The cast is not checked at run time: it relies on the device making a Skinner_Dx9_S32
        // when asked for a Skinner. A null result stays null and is caught by the first test's
        // ASSERT_TRUE.
        skinner = Core::RefPtr<Skinner_Dx9_S32>::adopt(static_cast<Skinner_Dx9_S32*>(made.release()));
    }
    void TearDown() override
    {
        // The skinner goes before the base fixture tears down the device that made it.
        skinner.reset();
        ResourceFixture::TearDown();
    }

    // A loaded readable source buffer of the vertices (64-byte stride: four FLOAT4 channels).
    Core::RefPtr<VertexBuffer> sourceOf(const std::vector<SourceVertex>& vertices)
    {
        auto buffer = device->createVertexBuffer("source", {0x0003, 0x0003, 0x0003, 0x0003},
                                                 static_cast<std::uint32_t>(vertices.size()), 2);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so does
        // not compile in a function that returns one.
        EXPECT_TRUE(loadEnded(*buffer));
        const std::vector<char> bytes = sourceBytes(vertices);
        std::memcpy(buffer->lock(0, 0, 0), bytes.data(), bytes.size());
        buffer->unlock();
        return buffer;
    }

    // The eight values of each skinned vertex.
    static std::vector<std::array<float, 8>> skinned(VertexBuffer& target, std::size_t count)
    {
        // Locks the Direct3D buffer itself, past the wrapper; offset and size 0 mean the whole
        // buffer. A vertex is 16 bytes, eight halves in the order position, a, normal, b.
        auto* d3d = static_cast<VertexBuffer_Dx9&>(target).d3dBuffer();
        void* bytes = nullptr;
        EXPECT_EQ(d3d->Lock(0, 0, &bytes, D3DLOCK_READONLY), S_OK);
        std::vector<std::array<float, 8>> out(count);
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t k = 0; k < 8; ++k) {
                std::uint16_t half;
                std::memcpy(&half, static_cast<const char*>(bytes) + i * 16 + k * 2, 2);
                out[i][k] = fromHalf(half);
            }
        }
        d3d->Unlock();
        return out;
    }

    Core::RefPtr<Skinner_Dx9_S32> skinner;
};

TEST_F(SkinnerTest, TheTargetIsADynamicBufferOfAHalfFloatPositionAndNormal)
{
    ASSERT_TRUE(skinner);
    EXPECT_TRUE(skinner->isSupported());
    const auto target = skinner->createTarget(device.get(), "skinned", 5);
    ASSERT_TRUE(target);
    ASSERT_TRUE(loadEnded(*target));
    std::vector<std::uint16_t> channels;
    target->channels(channels);
    EXPECT_EQ(channels, (std::vector<std::uint16_t>{0x0010, 0x0310}));
    EXPECT_EQ(target->stride(), 16u);
    // Five vertices of 16 bytes each.
    EXPECT_EQ(target->size(), 80u);
    D3DVERTEXBUFFER_DESC description;
    static_cast<VertexBuffer_Dx9&>(*target).description(description);
    EXPECT_EQ(description.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(description.Usage, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
}

TEST_F(SkinnerTest, WeightsOneAndZeroReproduceTheFirstBonesTransformAndHalfWeightsBlend)
{
    const std::vector<Matrix> boneList = {translation(1, 2, 3), turnAndMove(-4, 0, 8), translation(0, 0, -16)};
    // The skinner takes the bones as one flat run of floats, 16 to a matrix, so bone index 1
    // starts at float 16.
    std::vector<float> bones;
    for (const Matrix& bone : boneList) {
        bones.insert(bones.end(), bone.begin(), bone.end());
    }
    // The first vertex names bone 2 with weight 0, so its offset of -16 must not show in the
    // result. The last one blends a turned and an unturned normal to (0.5, 0.5, 0), which is
    // shorter than 1: the skinner does not normalize it again.
    const std::vector<SourceVertex> vertices = {
        {{1, 0, 0}, {0, 0, 1}, 0.25f, 0.5f, {1, 0}, {0, 2}},
        {{1, 2, 0.5f}, {1, 0, 0}, -1, 2, {1, 0}, {1, 0}},
        {{0, 0, 0}, {0, 1, 0}, 0, 0, {0.5f, 0.5f}, {0, 2}},
        {{2, 0, 0}, {1, 0, 0}, 0, 0, {0.5f, 0.5f}, {0, 1}},
    };
    const auto source = sourceOf(vertices);
    const auto target = skinner->createTarget(device.get(), "skinned", 4);
    ASSERT_TRUE(loadEnded(*target));
    skinner->skin(source.get(), target.get(), bones);

    const auto out = skinned(*target, 4);
    // Bone 0 alone: moved by (1, 2, 3); the normal only turns, and bone 0 does not turn it.
    EXPECT_EQ(out[0], (std::array<float, 8>{2, 2, 3, 0.25f, 0, 0, 1, 0.5f}));
    // Bone 1 alone: x goes to y, y to -x, then moved by (-4, 0, 8).
    EXPECT_EQ(out[1], (std::array<float, 8>{-6, 1, 8.5f, -1, 0, 1, 0, 2}));
    // Halfway between (1, 2, 3) and (0, 0, -16).
    EXPECT_EQ(out[2], (std::array<float, 8>{0.5f, 1, -6.5f, 0, 0, 1, 0, 0}));
    // Halfway between bone 0 and bone 1 on (2, 0, 0): (3, 2, 3) and (-4, 2, 8).
    EXPECT_EQ(out[3], (std::array<float, 8>{-0.5f, 2, 5.5f, 0, 0.5f, 0.5f, 0, 0}));
}

// With one bone, only index 0 is valid. The weights are both 1, so clamping a bad index to bone 0
// would show as (22, 2, 2) instead of (11, 1, 1). Index 200 would turn into -56 if the byte were
// read as signed. When both indices are bad the position becomes zero and does not fall back to
// the unskinned one.
TEST_F(SkinnerTest, ABoneIndexPastTheBonesAddsNothing)
{
    const Matrix bone = translation(10, 0, 0);
    const std::vector<SourceVertex> vertices = {
        {{1, 1, 1}, {0, 1, 0}, 0, 0, {1, 1}, {0, 200}},
        {{1, 1, 1}, {0, 1, 0}, 0, 0, {1, 1}, {1, 0}},
        {{1, 1, 1}, {0, 1, 0}, 0, 0, {1, 1}, {5, 7}},
    };
    const auto source = sourceOf(vertices);
    const auto target = skinner->createTarget(device.get(), "skinned", 3);
    ASSERT_TRUE(loadEnded(*target));
    skinner->skin(source.get(), target.get(), bone);
    const auto out = skinned(*target, 3);
    EXPECT_EQ(out[0], (std::array<float, 8>{11, 1, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(out[1], (std::array<float, 8>{11, 1, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(out[2], (std::array<float, 8>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SkinnerTest, ALockThatFailsStopsTheSkinningAndUnlocksWhatWasLocked)
{
    const Matrix bone = translation(1, 0, 0);
    const auto source = sourceOf({{{1, 1, 1}, {0, 1, 0}, 0, 0, {1, 0}, {0, 0}}});
    const auto target = skinner->createTarget(device.get(), "skinned", 1);
    ASSERT_TRUE(loadEnded(*target));
    ASSERT_NE(target->lock(0, 0, 0), nullptr); // held: the skinner's lock is refused
    const auto mark = logMark();
    skinner->skin(source.get(), target.get(), bone);
    // The test gives up its own lock before reading back, as skinned expects its Lock to succeed.
    // This unlock also comes before the log is read, so it belongs to the four lines counted
    // below.
    target->unlock();
    const std::string sourceName = RenderTest::nameOf(static_cast<VertexBuffer_Dx9&>(*source).d3dBuffer());
    const std::vector<std::string> lines = logSince(mark);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "VertexBuffer.Lock(" + sourceName + ", 0, 0, 0x10)");
    // Just the start of the line is compared, as this is the refused attempt on the target.
    EXPECT_EQ(lines[1].rfind("VertexBuffer.Lock(", 0), 0u);
    EXPECT_EQ(lines[2], "VertexBuffer.Unlock(" + sourceName + ")") << "the source is unlocked again";
    EXPECT_EQ(skinned(*target, 1)[0], (std::array<float, 8>{})) << "nothing was written";
}

TEST_F(SkinnerTest, ASourceShorterThanItsVerticesIsNotReadPastItsEnd)
{
    // A 32-byte stride claims two vertices in 64 bytes, but each vertex is read as 64 bytes.
    auto source = device->createVertexBuffer("short", {0x0003, 0x0003}, 2, 2);
    ASSERT_TRUE(loadEnded(*source));
    const std::vector<char> bytes = sourceBytes({{{1, 2, 3}, {0, 0, 1}, 0, 0, {1, 0}, {0, 0}}});
    std::memcpy(source->lock(0, 0, 0), bytes.data(), bytes.size());
    source->unlock();
    const auto target = skinner->createTarget(device.get(), "skinned", 2);
    ASSERT_TRUE(loadEnded(*target));
    // The bone is the identity, so the first vertex comes out as it went in. The second would need
    // bytes 64 to 127 of a 64-byte buffer; it is skipped and its place in the target still reads
    // as zero.
    skinner->skin(source.get(), target.get(), translation(0, 0, 0));
    EXPECT_EQ(skinned(*target, 2)[0], (std::array<float, 8>{1, 2, 3, 0, 0, 0, 1, 0}));
    EXPECT_EQ(skinned(*target, 2)[1], (std::array<float, 8>{}));
}

TEST(HalfFloat, ValuesRoundToTheNearestHalfWithTiesToEven)
{
    struct Case {
        float value;
        std::uint16_t half;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.333333343f, 0x3555},
        {65504.0f, 0x7BFF},               // the largest half
        {65519.0f, 0x7BFF},               // rounds down to it
        {65520.0f, 0x7C00},               // the tie rounds to even: infinity
        {1.0e9f, 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {6.103515625e-05f, 0x0400},       // the smallest normal
        {5.9604645e-08f, 0x0001},         // the smallest subnormal, 2^-24
        {2.98023224e-08f, 0x0000},        // 2^-25: the tie rounds to even zero
        {4.4703484e-08f, 0x0001},         // 1.5 x 2^-25 rounds up
        {1.0e-10f, 0x0000},
        {1.00048828f, 0x3C00},            // 1 + 2^-11: a tie, rounds to even
        {1.00146484f, 0x3C02},            // 1 + 3 x 2^-11: a tie, rounds to even upwards
    };
    for (const Case& c : cases) {
        // Comparing bits rather than values keeps 0x0000 and 0x8000 apart, which are equal as
        // floats. For 0.333333343 the exponent is 13 and the mantissa 341.33 rounds to 341, giving
        // 0x3400 + 0x155 = 0x3555.
        EXPECT_EQ(Skinner_Dx9_S32::toHalf(c.value), c.half) << c.value;
    }
    // A NaN may have various bit patterns, so the test asks for a full exponent and a mantissa
    // that is not zero; a zero mantissa would mean infinity.
    const std::uint16_t nan = Skinner_Dx9_S32::toHalf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7C00u, 0x7C00u);
    EXPECT_NE(nan & 0x03FFu, 0u);
}

} // namespace
