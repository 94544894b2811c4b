/*
 * Pins down the bytes that records and their fields take in an archive. Some tests write through
 * saveObjectToBytes or a Recorder and compare the result, as hex, with a sequence built by hand;
 * others feed bytes to load or a FieldReader and check the members that come out. Hand-built input
 * also supplies the older layouts, which the writer does not produce. Object numbers start at
 * 0x31000001 in each archive, so a test on repeated references has to keep one archive across its
 * writes. Graphs made by smallWorld are taken apart at the end of their test.
 */
#include "TestRecords.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using RecordTest::Harbour;
using RecordTest::Position;
using RecordTest::Reputation;
using RecordTest::Town;
using RecordTest::World;
using Serialization::BinaryInArchive;
using Serialization::BinaryOutArchive;
using TestSupport::Bytes;

class RecordFormsTest : public RecordTest::RecordFixture {
protected:
    // Bytes that one write adds to an archive that has already written everything before it.
    struct Recorder {
        // The order of these three members matters: stream is bound to bytes and out to stream,
        // and members are initialized in the order of declaration.
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream{bytes};
        BinaryOutArchive out{stream};

        // Notes the size, runs the write and returns a copy of the tail. With 24 bytes present and
        // a write of 10, the result is bytes 24 to 33. The write must go through the given
        // archive, because that is where the numbers of objects already written are kept.
        std::vector<std::uint8_t> add(const std::function<void(BinaryOutArchive&)>& write)
        {
            // An index is kept rather than an iterator, since growth of the vector during the
            // write would invalidate an iterator.
            const std::size_t before = bytes.size();
            write(out);
            return {bytes.begin() + static_cast<std::ptrdiff_t>(before), bytes.end()};
        }
    };

    // T appears only in the return type, so callers have to name it. The pointer starts out null
    // and the outcome of the load is not reported, which is why callers assert on the pointer
    // before they use it.
    template <class T>
    static Core::RefPtr<T> load(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<T> target;
        Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), target);
        return target;
    }
};

// The nine bytes are a key of four, a version byte and an object number of four.
TEST_F(RecordFormsTest, RootBeginsWithItsKeyVersionAndObjectOne)
{
    auto world = smallWorld();
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, world.get());
    ASSERT_GE(bytes.size(), 9u);
    // The root is the first object of its archive, hence number 0x31000001; the 4 ahead of it is
    // the version of the world's layout.
    EXPECT_EQ(TestSupport::hex({bytes.begin(), bytes.begin() + 9}),
              TestSupport::hex(Bytes().u32(keyOf("SampleWorld")).u8(4).u32(0x31000001)));
    // The body head follows: version byte 0 and the record id.
    EXPECT_EQ(TestSupport::hex({bytes.begin() + 9, bytes.begin() + 14}), "00 01 00 00 00");
    // The world and its towns refer to each other, so the links are cut before the local reference
    // goes.
    takeApart(*world);
}

// A member reference carries a leading zero byte, then key, version and object number: 1 + 4 + 1 +
// 4 = 10. Array elements go without that leading byte, which makes 9.
TEST_F(RecordFormsTest, RepeatedReferencesTakeTenBytesAsMembersAndNineInArrays)
{
    auto town = Core::makeRef<Town>();
    Recorder r;
    // This write gives the town its number in the recorder's archive; each later write in the test
    // then finds it already met and stores no body.
    const auto first = r.add([&](BinaryOutArchive& out) { Serialization::FieldWriter(out).field(town); });
    EXPECT_GT(first.size(), 10u); // the body follows the first reference
    const Bytes again = Bytes().u8(0).u32(keyOf("SampleTown")).u8(2).u32(0x31000001);
    EXPECT_EQ(TestSupport::hex(r.add([&](BinaryOutArchive& out) { Serialization::FieldWriter(out).field(town); })),
              TestSupport::hex(again));
    EXPECT_EQ(r.add([&](BinaryOutArchive& out) { Serialization::FieldWriter(out).field(town); }).size(), 10u);

    // Expected size: 1 + 4 for the head, 9 for each of the two town references and 4 for the null
    // between them, 27 in all. A null element is the marker alone, with neither version nor object
    // number.
    const Database::RecordArray<Town> array{town, nullptr, town};
    EXPECT_EQ(TestSupport::hex(r.add([&](BinaryOutArchive& out) { Serialization::FieldWriter(out).field(array); })),
              TestSupport::hex(Bytes()
                                   .u8(0).u32(3)
                                   .u32(keyOf("SampleTown")).u8(2).u32(0x31000001) // 9 bytes
                                   .u32(0xFFFFFFFF)
                                   .u32(keyOf("SampleTown")).u8(2).u32(0x31000001)));
}

// A null record reference and an empty array both take five bytes, a zero byte and four more. A
// null structure pointer takes only the four-byte marker.
TEST_F(RecordFormsTest, NullAndEmptyFormsHaveTheirFixedSizes)
{
    Recorder r;
    const Core::RefPtr<Town> none;
    const Database::RecordArray<Town> empty;
    const std::shared_ptr<Reputation> noStructure;
    EXPECT_EQ(TestSupport::hex(r.add([&](BinaryOutArchive& out) { Serialization::FieldWriter(out).field(none); })),
              "00 FF FF FF FF");
    EXPECT_EQ(TestSupport::hex(r.add([&](BinaryOutArchive& out) { Serialization::FieldWriter(out).field(empty); })),
              "00 00 00 00 00");
    EXPECT_EQ(TestSupport::hex(r.add([&](BinaryOutArchive& out) { Serialization::FieldWriter(out).field(noStructure); })),
              "FF FF FF FF");
}

TEST_F(RecordFormsTest, TownBodyHasEveryFormInOrder)
{
    // The stock is not set below, so the 1, 2, 3, 4 expected for the fixed array are the values a
    // new town starts with. The record reference is likewise left null.
    auto town = Core::makeRef<Town>();
    // Four different bytes in the id make a wrong byte order visible in the dump.
    town->setId(0x0A0B0C0D);
    town->wealth = 300;
    town->name.assignUtf8("ab");
    town->tag = Core::StringDatabase::instance()->intern("xy");
    town->history = {5};
    town->position = Position{1, 2};
    town->rating = 9;
    auto reputation = std::make_shared<Reputation>();
    reputation->value = 4;
    // One structure twice and then a null gives the three forms of a structure pointer in a single
    // array: new, met before and null.
    town->reputations = {reputation, reputation, nullptr};
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, town.get());
    // Records and structures draw on the same numbering: the town is 0x31000001, so the first
    // reputation becomes 0x31000002. The two kinds of text count differently: wide text "ab" has
    // count 3 because its terminator is included, interned text "xy" has count 2 and no
    // terminator.
    const Bytes expected = Bytes()
                               .u32(keyOf("SampleTown")).u8(2).u32(0x31000001)
                               .u8(0).u32(0x0A0B0C0D)                           // body head
                               .u32(300)                                        // scalar
                               .u32(4).u16(1).u16(2).u16(3).u16(4)              // fixed array
                               .u8(0).u32(3).u16('a').u16('b').u16(0)           // wide text
                               .u32(2).text("xy")                               // interned text
                               .u8(0).u32(0xFFFFFFFF)                           // null reference
                               .u8(0).u32(3)                                    // structure pointers
                               .u32(0x31000002).u8(0).u8(0).u32(0xFFFFFFFF).u32(4) // new: fields
                               .u32(0x31000002).u8(0)                           // met before
                               .u32(0xFFFFFFFF)                                 // null
                               .u8(0).u32(1).u32(5)                             // growable scalars
                               .u8(1).u16(1).u16(2)                             // nested structure
                               .u8(9);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));
}

// Compares addresses as well as values: a loader that made a second copy of a shared town or
// reputation would still get the values right.
TEST_F(RecordFormsTest, WorldRoundTripsWithSharingAndCycles)
{
    auto world = smallWorld();
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, world.get());
    auto loaded = load<World>(bytes);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->towns.size(), 2u);
    Town& hamburg = *loaded->towns[0];
    Town& luebeck = *loaded->towns[1];
    EXPECT_EQ(loaded->capital.get(), &luebeck);
    EXPECT_EQ(hamburg.world.get(), loaded.get());
    EXPECT_EQ(luebeck.world.get(), loaded.get());
    EXPECT_EQ(hamburg.wealth, 5000u);
    EXPECT_EQ(hamburg.name.toUtf8Buffer(), "Hamburg");
    EXPECT_EQ(luebeck.name.toUtf8Buffer(), "Lübeck");
    EXPECT_EQ(hamburg.tag, Core::StringDatabase::instance()->intern("hanse"));
    EXPECT_EQ(hamburg.history, (std::vector<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(hamburg.position.x, 3);
    EXPECT_EQ(hamburg.position.y, 4);
    EXPECT_EQ(hamburg.rating, 70);
    ASSERT_EQ(hamburg.reputations.size(), 2u);
    ASSERT_EQ(luebeck.reputations.size(), 1u);
    EXPECT_EQ(hamburg.reputations[0], luebeck.reputations[0]); // one shared structure
    EXPECT_FALSE(hamburg.reputations[1]);
    EXPECT_EQ(hamburg.reputations[0]->town.get(), &hamburg);
    EXPECT_EQ(hamburg.reputations[0]->value, -3);
    // The built and the loaded graph are both still held here, so the count has to be read before
    // either is taken apart.
    EXPECT_EQ(RecordTest::g_live, 6);
    takeApart(*loaded);
    takeApart(*world);
}

// Version 1 of the town: the wealth in hundreds, no rating, a flag byte that version 2 dropped,
// and a position of layout 0.
TEST_F(RecordFormsTest, OlderLayoutsAreConvertedOnLoad)
{
    // The fields come in the same order as in the current layout up to the position. Wealth 12
    // becomes 12 * 100 = 1200, and the packed position 0x00050006 splits into x = 5 from the upper
    // half and y = 6 from the lower.
    const Bytes bytes = Bytes()
                            .u32(keyOf("SampleTown")).u8(1).u32(0x31000001)
                            .u8(0).u32(77)
                            .u32(12)
                            .u32(2).u16(20).u16(21)          // fewer stored: the rest keep theirs
                            .u8(0).u32(1)                    // empty text: nothing more
                            .u32(0)
                            .u8(0).u32(0xFFFFFFFF)
                            .u8(0).u32(0)
                            .u8(0).u32(0)
                            .u8(0).u32(0x00050006)           // packed position
                            .u8(1);                          // dropped flag
    auto town = load<Town>(bytes);
    ASSERT_TRUE(town);
    EXPECT_EQ(town->id(), 77u);
    EXPECT_EQ(town->wealth, 1200u);
    EXPECT_EQ(town->stock, (std::array<std::uint16_t, 4>{20, 21, 3, 4}));
    EXPECT_TRUE(town->name.isEmpty());
    EXPECT_EQ(town->position.x, 5);
    EXPECT_EQ(town->position.y, 6);
    // Nothing in the input supplies a rating, so the member has to come out at its default.
    EXPECT_EQ(town->rating, Town::kDefaultRating);
}

// Count 3 with the units h, i and ! yields "hi": the third unit is consumed but a terminator takes
// its place. The size of 3 includes that terminator.
TEST_F(RecordFormsTest, WideTextKeepsItsFirstCountMinusOneUnits)
{
    // The stored last unit is not trusted to be the terminator.
    const Bytes bytes = Bytes().u8(0).u32(3).u16('h').u16('i').u16('!').u8(0).u32(0);
    kit::MemoryStreamReader reader(bytes.get().data(), bytes.size());
    BinaryInArchive in(reader);
    Core::WideString text;
    Serialization::FieldReader(in).field(text);
    EXPECT_EQ(text.size(), 3);
    EXPECT_EQ(text.toUtf8Buffer(), "hi");
    Core::WideString kept;
    kept.assignUtf8("kept");
    Serialization::FieldReader(in).field(kept); // count 0: nothing read, the text stays
    EXPECT_EQ(kept.toUtf8Buffer(), "kept");
    // The input is 5 + 6 bytes for the first text and 5 for the second; nothing left over shows
    // that the dropped unit was read too.
    EXPECT_EQ(in.remaining(), 0u);
}

// Game data with a fixed array stored longer than the member: the surplus is read and dropped
// and the members after it still line up.
TEST_F(RecordFormsTest, FixedArraySurplusInGameDataIsDropped)
{
    // The trailing 0xABCD is a sentinel. A reader that stopped after four units would take 5 and 6
    // for the next scalar and return 0x00060005.
    const Bytes bytes = Bytes().u32(6).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u32(0xABCD);
    kit::MemoryStreamReader reader(bytes.get().data(), bytes.size());
    BinaryInArchive in(reader);
    std::array<std::uint16_t, 4> stock{};
    Serialization::FieldReader(in).field(stock);
    EXPECT_EQ(stock, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(in.loadScalar<std::uint32_t>(), 0xABCDu);
}

// Fixed arrays have a count but no leading zero byte, and each structure in them brings its own
// version byte: 4 + 2 * (1 + 4) = 14 bytes.
TEST_F(RecordFormsTest, FixedStructuresCountAndLayoutVersions)
{
    const std::array<Position, 2> positions{Position{1, 2}, Position{3, 4}};
    Recorder r;
    EXPECT_EQ(TestSupport::hex(r.add(
                  [&](BinaryOutArchive& out) { Serialization::FieldWriter(out).field(positions); })),
              TestSupport::hex(Bytes().u32(2).u8(1).u16(1).u16(2).u8(1).u16(3).u16(4)));
    // One element in layout 0 for an array of two: 0x00070008 unpacks to 7 and 8, and the second
    // element is not touched.
    const Bytes stored = Bytes().u32(1).u8(0).u32(0x00070008);
    kit::MemoryStreamReader reader(stored.get().data(), stored.size());
    BinaryInArchive in(reader);
    std::array<Position, 2> loaded{};
    Serialization::FieldReader(in).field(loaded);
    EXPECT_EQ(loaded[0].x, 7);
    EXPECT_EQ(loaded[0].y, 8);
    EXPECT_EQ(loaded[1].x, 0xFFFF); // not stored: constructor value
}

TEST_F(RecordFormsTest, GrowableStructuresRoundTrip)
{
    const std::vector<Position> positions{Position{1, 2}, Position{3, 4}, Position{5, 6}};
    std::vector<std::uint8_t> bytes;
    {
        kit::ArrayStreamWriter stream(bytes);
        BinaryOutArchive out(stream);
        Serialization::FieldWriter(out).field(positions);
    }
    EXPECT_EQ(bytes.size(), 1u + 4 + 3 * 5);
    kit::MemoryStreamReader reader(bytes.data(), bytes.size());
    BinaryInArchive in(reader);
    // The vector starts with one element to show that loading replaces the contents; appending
    // would give a size of 4.
    std::vector<Position> loaded{Position{9, 9}};
    Serialization::FieldReader(in).field(loaded);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[2].x, 5);
    EXPECT_EQ(loaded[2].y, 6);
}

} // namespace
