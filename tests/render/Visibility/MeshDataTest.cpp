// The triangle data of mesh entries in its archive form, byte for byte, and the checks that end
// a damaged pick file in a fatal report.
#include "VisibilityFixture.h"

#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using Visibility::MeshData;
using VisibilityTest::box;

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first whatever the host's byte order, so 0x31000001 becomes 01 00 00 31.
void put32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void putFloat(Bytes& bytes, float value)
{
    // Copying the bits keeps the float's exact pattern for the byte comparison; a cast would
    // convert 0.5 to 0.
    std::uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    put32(bytes, word);
}

// Each test works on a type library of its own. The expected bytes are built by hand from head()
// and sampleBody(), so save() is checked against a layout written independently of the archive
// code.
class MeshDataArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The replacement has to be in place before the type is registered, because save() and
        // load() go through whatever library is the current instance.
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        MeshData::registerType();
    }
    void TearDown() override { m_library.reset(); }

    static Serialization::TypeLibrary& library() { return *Serialization::TypeLibrary::instance(); }

    // Two triangles over four vertices of four floats (stride 16).
    static Core::RefPtr<MeshData> sample()
    {
        // The fourth float of each vertex, 9, is padding beyond the position; it shows that the
        // whole stride is stored, not just x, y and z.
        auto data = Core::makeRef<MeshData>();
        data->setPositions({0, 0, 0, 9, 1, 0, 0, 9, 0, 1, 0, 9, 1, 1, 0.5f, 9}, 16);
        data->setIndices({0, 1, 2, 2, 1, 3});
        data->setBounds(box(0, 0, 0, 1, 1, 0.5f));
        return data;
    }

    // The body the archive holds for sample().
    static Bytes sampleBody()
    {
        // The braces make a vector holding one zero byte, not an empty one.
        Bytes body{0};
        // This counts floats, not vertices: 4 vertices of 4 floats. The equal number written after
        // the floats is the stride in bytes.
        put32(body, 16);
        for (const float f : {0.f, 0.f, 0.f, 9.f, 1.f, 0.f, 0.f, 9.f, 0.f, 1.f, 0.f, 9.f, 1.f, 1.f, 0.5f, 9.f}) {
            putFloat(body, f);
        }
        put32(body, 16);
        body.push_back(0);
        put32(body, 6);
        for (const std::uint16_t index : {0, 1, 2, 2, 1, 3}) {
            body.push_back(static_cast<std::uint8_t>(index));
            body.push_back(static_cast<std::uint8_t>(index >> 8));
        }
        body.push_back(0);
        body.push_back(0);
        // Each bound is stored as four floats; box() sets the fourth to zero.
        for (const float f : {0.f, 0.f, 0.f, 0.f}) {
            putFloat(body, f);
        }
        body.push_back(0);
        for (const float f : {1.f, 1.f, 0.5f, 0.f}) {
            putFloat(body, f);
        }
        return body;
    }

    // Nine bytes: a four-byte type key, a zero byte and a four-byte reference. The offsets in the
    // tests below count from this length.
    static Bytes head(std::uint32_t reference)
    {
        Bytes bytes;
        put32(bytes, Serialization::TypeLibrary::keyOf("Visibility::MeshData"));
        bytes.push_back(0);
        put32(bytes, reference);
        return bytes;
    }

    // All objects go through one archive, which is what lets a repeated pointer be written as a
    // reference without a second body.
    static Bytes save(const std::vector<const MeshData*>& objects)
    {
        Bytes bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        for (const MeshData* object : objects) {
            library().saveConstruct(out, object);
        }
        return bytes;
    }

    // Reads `count` references; the objects stay alive through the returned pointers.
    static std::vector<Core::RefPtr<MeshData>> load(const Bytes& bytes, std::size_t count)
    {
        kit::MemoryStreamReader stream(bytes.data(), bytes.size());
        Serialization::BinaryInArchive in(stream);
        // The pointers start out null, and a single archive fills them all, so a repeated
        // reference can resolve to the object read earlier.
        std::vector<Core::RefPtr<MeshData>> loaded(count);
        for (auto& object : loaded) {
            library().loadConstruct(in, object);
        }
        return loaded;
    }

private:
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
};

TEST_F(MeshDataArchive, WritesTheBodyByteForByteAndASharedObjectOnce)
{
    const auto data = sample();
    Bytes expected = head(0x31000001);
    const Bytes body = sampleBody();
    expected.insert(expected.end(), body.begin(), body.end());
    const Bytes again = head(0x31000001);
    // The second occurrence is only the nine-byte head, with no body after it.
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(save({data.get(), data.get()}), expected);

    const auto loaded = load(expected, 2);
    ASSERT_TRUE(loaded[0]);
    EXPECT_EQ(loaded[0].get(), loaded[1].get()) << "one object, read as one";
    EXPECT_EQ(loaded[0]->positions(), data->positions());
    EXPECT_EQ(loaded[0]->stride(), 16u);
    EXPECT_EQ(loaded[0]->vertexCount(), 4u);
    EXPECT_EQ(loaded[0]->indices(), data->indices());
    EXPECT_EQ(loaded[0]->bounds(), data->bounds());
    // Saving the loaded object again must give the same bytes, which also covers anything the
    // getters above don't show.
    EXPECT_EQ(save({loaded[0].get()}), save({data.get()}));
}

TEST_F(MeshDataArchive, AnEmptyMeshKeepsItsBoundsAndNonZeroMarkerBytesAreIgnored)
{
    auto data = Core::makeRef<MeshData>();
    data->setBounds(box(-1, -2, -3, 4, 5, 6));
    Bytes bytes = save({data.get()});
    // Head, marker, float count, stride, marker, index count, two markers, min, marker, max: 58
    // bytes, with no float or index data between them.
    EXPECT_EQ(bytes.size(), 9u + 1 + 4 + 4 + 1 + 4 + 2 + 16 + 1 + 16);
    // Every zero byte of the body: after the head, the byte before the index count, the two
    // before min and the one before max.
    for (const std::size_t at : {9u, 9u + 9, 9u + 14, 9u + 15, 9u + 32}) {
        bytes[at] = 0x7F;
    }
    const auto loaded = load(bytes, 1);
    ASSERT_TRUE(loaded[0]);
    EXPECT_TRUE(loaded[0]->positions().empty());
    EXPECT_EQ(loaded[0]->vertexCount(), 0u);
    EXPECT_EQ(loaded[0]->bounds(), data->bounds());
}

// A damaged pick file ends in a fatal report before anything is allocated past it or read.
TEST_F(MeshDataArchive, DamagedCountsStridesAndIndicesAreFatal)
{
    const Bytes good = [] {
        Bytes bytes = head(0x31000001);
        const Bytes body = sampleBody();
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }();
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t word;
        std::size_t width;
        const char* report;
    };
    const std::size_t positions = 9 + 1;      // u32 N
    const std::size_t stride = 9 + 5 + 64;    // u32 stride
    // Skips the four stride bytes and the marker after them, giving 83; the first index then lies
    // at 87.
    const std::size_t indices = stride + 5;   // u32 M
    const std::size_t firstIndex = indices + 4;
    // Each value breaks one rule. 0x40000000 floats of four bytes come to 2^32, which wraps to 0
    // in 32-bit arithmetic, so a careless size check would pass it. A stride of 8 holds two floats
    // where a position needs three. Index 4 is the first one past vertices 0 to 3, and its width
    // is 2 because indices are 16-bit.
    const Case cases[] = {
        {"position count past the data", positions, 0x40000000, 4, "position count larger than the data left"},
        {"index count past the data", indices, 0x00100000, 4, "index count larger than the data left"},
        {"stride without room for a position", stride, 8, 4, "vertex stride too small for a position"},
        {"index past the vertices", firstIndex, 4, 2, "vertex index past the vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that only one field is damaged at a time.
        Bytes bytes = good;
        for (std::size_t i = 0; i < c.width; ++i) {
            bytes[c.offset + i] = static_cast<std::uint8_t>(c.word >> (8 * i));
        }
        // The load runs in a child process, so its fatal exit leaves this test and the remaining
        // cases running.
        EXPECT_DEATH(load(bytes, 1), std::string("Error in 'Visibility::MeshData::load' :\n") + c.report);
    }
    // Cuts into the last float of max, so every count is still valid and only the final read runs
    // short.
    EXPECT_DEATH(load(Bytes(good.begin(), good.end() - 3), 1), "loadBinary failed");
    // A head alone, with a reference other than the one used for a new object above and no body to
    // follow.
    EXPECT_DEATH(load(head(0x63000002), 1), "You did not register a needed import!");
}

TEST(MeshDataVertices, AStrideTooShortForAPositionHasNoVertices)
{
    MeshData data;
    struct Case {
        std::uint32_t stride;
        std::uint32_t vertices;
    };
    // Twelve floats are 48 bytes: stride 12 gives 4 vertices and 16 gives 3. Stride 13 gives 4
    // rather than 48 / 13 = 3, as the stride counts in whole floats: 13 / 4 = 3 floats, 12 / 3 =
    // 4. Below three floats the count is 0, and stride 0 must not divide by zero.
    for (const Case c : {Case{12, 4}, Case{16, 3}, Case{13, 4}, Case{8, 0}, Case{0, 0}, Case{4, 0}}) {
        data.setPositions(std::vector<float>(12, 1.0f), c.stride);
        EXPECT_EQ(data.vertexCount(), c.vertices) << c.stride;
    }
}

} // namespace
