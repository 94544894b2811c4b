// Members whose bytes are known from their types (scalars, fixed arrays, plain structures) are
// read as runs straight from the bytes in place; whatever the bytes, every member gets the value
// and every refusal the reason and offset that reading the members one by one gives.
#include "ArchiveTestObjects.h"
#include "platform/os/Fatal.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

using ArchiveTest::library;
using Serialization::LoadError;
using TestSupport::Bytes;

struct Point {
    std::int16_t x = 0;
    std::uint8_t z = 0;

    using StoredMembers = Serialization::Members<&Point::x, &Point::z>;
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        StoredMembers::fields(self, v);
    }
};

// A plain structure holding a fixed array of plain structures and one of scalars.
struct Shape {
    std::array<Point, 2> corners = {};
    std::array<std::uint16_t, 2> marks = {5, 5};

    using StoredMembers = Serialization::Members<&Shape::corners, &Shape::marks>;
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        StoredMembers::fields(self, v);
    }
};

// Derives the list of its base: not plain, its own field list has more.
struct Marked : Shape {
    std::uint8_t mark = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(Serialization::part<Shape>(self), self.mark);
    }
};

static_assert(Serialization::PlainStructure<Point> && Serialization::PlainStructure<Shape>);
static_assert(!Serialization::PlainStructure<Marked>);

class Sample : public ArchiveTest::Archived<Sample> {
public:
    static constexpr const char* kTypeName = "Sample";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.count, self.flag, self.small, self.ratio, self.flags, self.shape, self.tag, self.list, self.marked);
        v.field(self.lone);
    }

    std::uint32_t count = 0;
    bool flag = false;
    std::array<std::uint16_t, 3> small = {7, 7, 7};
    float ratio = 0.0f;
    std::array<bool, 2> flags = {};
    Shape shape;
    std::uint8_t tag = 0;
    std::vector<std::uint16_t> list;
    Marked marked;
    std::int16_t lone = 0;
};

// The stream offsets just behind the counts of the body's arrays (the reference head is 9
// bytes), with what the count asks for at least.
struct CountEnd {
    std::size_t offset;
    std::size_t wanted;
};

class FieldRunsTest : public ArchiveTest::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library().registerType<Sample>();
    }

    // The body of a sample as the writer puts it, with the counts of two arrays and the byte of
    // the true bools given.
    static Bytes body(std::uint32_t smallCount = 3, std::uint32_t cornerCount = 2, std::uint8_t flagByte = 1)
    {
        Bytes b;
        b.u32(Serialization::TypeLibrary::keyOf("Sample")).u8(0).u32(0x31000001);
        b.u32(0xA1B2C3D4).u8(flagByte);
        b.u32(smallCount);
        for (std::uint32_t i = 0; i < smallCount; ++i) {
            b.u16(static_cast<std::uint16_t>(0x100 + i));
        }
        b.f32(2.5f).u32(2).u8(0).u8(flagByte);
        shapeBytes(b, cornerCount, 0);
        b.u8(0x7E);
        b.u8(0).u32(2).u16(11).u16(12);
        b.u8(0);
        shapeBytes(b, 2, 40);
        b.u8(9);
        b.u16(0xFFFE);
        return b;
    }

    static void shapeBytes(Bytes& b, std::uint32_t cornerCount, std::int16_t base)
    {
        b.u8(0).u32(cornerCount);
        for (std::uint32_t i = 0; i < cornerCount; ++i) {
            b.u8(0).u16(static_cast<std::uint16_t>(base - 3 - static_cast<std::int16_t>(i))).u8(static_cast<std::uint8_t>(i + 1));
        }
        b.u32(2).u16(static_cast<std::uint16_t>(base + 21)).u16(static_cast<std::uint16_t>(base + 22));
    }

    static Core::RefPtr<Sample> loadChecked(const std::vector<std::uint8_t>& bytes, std::size_t length,
                                            Serialization::LoadResult& result)
    {
        Core::RefPtr<Sample> loaded;
        result = Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(length), loaded);
        return loaded;
    }

    static void expectDefaultBody(const Sample& s)
    {
        EXPECT_EQ(s.count, 0xA1B2C3D4u);
        EXPECT_TRUE(s.flag);
        EXPECT_EQ(s.ratio, 2.5f);
        EXPECT_EQ(s.flags, (std::array<bool, 2>{false, true}));
        EXPECT_EQ(s.shape.marks, (std::array<std::uint16_t, 2>{21, 22}));
        EXPECT_EQ(s.tag, 0x7E);
        EXPECT_EQ(s.list, (std::vector<std::uint16_t>{11, 12}));
        EXPECT_EQ(s.marked.corners[1].x, 36);
        EXPECT_EQ(s.marked.marks[1], 62);
        EXPECT_EQ(s.marked.mark, 9);
        EXPECT_EQ(s.lone, -2);
    }
};

TEST_F(FieldRunsTest, RunsAreWrittenInTheMemberFormsAndReadBackInBothModes)
{
    const Bytes expected = body();
    Sample sample;
    sample.count = 0xA1B2C3D4;
    sample.flag = true;
    sample.small = {0x100, 0x101, 0x102};
    sample.ratio = 2.5f;
    sample.flags = {false, true};
    sample.shape.corners = {Point{-3, 1}, Point{-4, 2}};
    sample.shape.marks = {21, 22};
    sample.tag = 0x7E;
    sample.list = {11, 12};
    sample.marked.corners = {Point{37, 1}, Point{36, 2}};
    sample.marked.marks = {61, 62};
    sample.marked.mark = 9;
    sample.lone = -2;
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, &sample);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));

    Serialization::LoadResult result;
    const Core::RefPtr<Sample> checked = loadChecked(bytes, bytes.size(), result);
    ASSERT_TRUE(checked) << result.describe();
    Core::RefPtr<Sample> game;
    Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), game);
    ASSERT_TRUE(game);
    for (const Sample* s : {checked.get(), game.get()}) {
        expectDefaultBody(*s);
        EXPECT_EQ(s->small, (std::array<std::uint16_t, 3>{0x100, 0x101, 0x102}));
        EXPECT_EQ(s->shape.corners[0].x, -3);
        EXPECT_EQ(s->shape.corners[1].z, 2);
    }
}

// Counts that a run does not expect: shorter arrays leave their last elements as they were,
// longer ones are refused from outside and have their surplus dropped in game data; a bool byte
// above 1 is true.
TEST_F(FieldRunsTest, ArraysStoredShorterOrLongerReadAsMemberByMember)
{
    Serialization::LoadResult result;
    {
        const Bytes bytes = body(2, 1, 2);
        const Core::RefPtr<Sample> s = loadChecked(bytes, bytes.size(), result);
        ASSERT_TRUE(s) << result.describe();
        expectDefaultBody(*s);
        EXPECT_EQ(s->small, (std::array<std::uint16_t, 3>{0x100, 0x101, 7}));
        EXPECT_EQ(s->shape.corners[0].x, -3);
        EXPECT_EQ(s->shape.corners[1].x, 0) << "a corner not stored keeps its value";
    }
    for (const auto& [smallCount, cornerCount] : {std::pair{4u, 2u}, std::pair{3u, 3u}}) {
        SCOPED_TRACE(::testing::Message() << smallCount << " small, " << cornerCount << " corners");
        const Bytes bytes = body(smallCount, cornerCount);
        EXPECT_FALSE(loadChecked(bytes, bytes.size(), result));
        EXPECT_EQ(result.error(), LoadError::Malformed);
        Core::RefPtr<Sample> game;
        Serialization::loadObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), game);
        ASSERT_TRUE(game);
        expectDefaultBody(*game);
        EXPECT_EQ(game->small[2], 0x102);
    }
    EXPECT_EQ(ArchiveTest::g_live, 0);
}

// Every cut falls where a member-by-member read meets it: a value cut short is refused at the
// cut, an array whose count the bytes left cannot hold right behind its count.
TEST_F(FieldRunsTest, EveryCutIsRefusedWhereTheMemberIsCut)
{
    const Bytes bytes = body();
    // The arrays' counts (small, flags, shape corners and marks, list, marked corners and marks),
    // each with the bytes it asks for at least.
    const std::vector<CountEnd> counts = {{18, 6}, {32, 2}, {39, 2}, {51, 4}, {61, 4}, {71, 2}, {83, 4}};
    for (const CountEnd& c : counts) {
        ASSERT_LE(c.offset + c.wanted, bytes.size());
    }
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(::testing::Message() << "cut at " << length);
        Serialization::LoadResult result;
        EXPECT_FALSE(loadChecked(bytes, length, result));
        std::size_t expected = length;
        LoadError reason = LoadError::ShortRead;
        for (const CountEnd& c : counts) {
            if (length >= c.offset && length < c.offset + c.wanted) {
                expected = c.offset;
                reason = LoadError::CountTooLarge;
            }
        }
        EXPECT_EQ(result.error(), reason) << result.describe();
        EXPECT_EQ(result.offset(), expected);
        ASSERT_EQ(ArchiveTest::g_live, 0);
    }
    EXPECT_EXIT(
        {
            Core::RefPtr<Sample> game;
            Serialization::loadObjectFromBytes(bytes.get().data(), 40, game);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode), "loadBinary failed");
}

} // namespace
