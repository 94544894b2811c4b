/*
 * Pins down the byte format of the binary archives and how reading behaves when data is short or a
 * count is too large. Most tests write into a vector or lay bytes out by hand, then read them
 * through a memory stream. Reading has two modes: by default a short block ends the process, while
 * in Checked mode the first error is kept and later reads deliver zeros. Object numbers are kept
 * by address, with separate counters for ordinary objects and imports. Tests that need the type
 * library or interned strings use LibraryFixture, which also checks for leaked objects.
 */
#include "ArchiveTestObjects.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/StreamWriter.h"
#include "platform/kit/FileStreamReader.h"
#include "platform/kit/FileStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "platform/os/Fatal.h"
#include "platform/os/File.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/InternedString.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>

namespace {

using Serialization::BinaryInArchive;
using Serialization::BinaryOutArchive;
using Serialization::LoadError;
using Serialization::ReadMode;
using TestSupport::Bytes;

TEST(BinaryArchive, PrimitivesAreWrittenLittleEndianInTheirWidth)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    BinaryOutArchive out(stream);
    // The four bytes differ, so the order shows: 0x11223344 is stored as 44 33 22 11.
    out.writeUInt32(0x11223344);
    // Negative numbers are stored in two's complement: -2 becomes FE FF FF FF, and -3 in 16 bits
    // becomes FD FF.
    out.writeInt32(-2);
    out.writeUInt16(0xA1B2);
    out.writeInt16(-3);
    out.writeUInt8(0xFE);
    out.writeInt8(-1);
    out.writeUInt64(0x0102030405060708ULL);
    out.writeInt64(-5);
    // 1.0f has the pattern 0x3F800000 and is stored as 00 00 80 3F. The double -2.0 is
    // 0xC000000000000000, so only its last byte is not zero.
    out.writeFloat(1.0f);
    out.writeDouble(-2.0);
    out.saveBinary("xyz", 3);
    // A size of 0 writes nothing; the expected bytes end with "xyz". A block also carries no
    // length, so the reader has to know it.
    out.saveBinary("ignored", 0);
    const Bytes expected = Bytes()
                               .raw({0x44, 0x33, 0x22, 0x11})
                               .raw({0xFE, 0xFF, 0xFF, 0xFF})
                               .raw({0xB2, 0xA1})
                               .raw({0xFD, 0xFF})
                               .raw({0xFE, 0xFF})
                               .raw({8, 7, 6, 5, 4, 3, 2, 1})
                               .raw({0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
                               .raw({0x00, 0x00, 0x80, 0x3F})
                               .raw({0, 0, 0, 0, 0, 0, 0x00, 0xC0})
                               .text("xyz");
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));

    // The format has no type marks, so the reads must repeat the order and widths of the writes.
    kit::MemoryStreamReader reader(bytes.data(), bytes.size());
    BinaryInArchive in(reader);
    std::uint32_t u32 = 0;
    std::int32_t s32 = 0;
    std::uint16_t u16 = 0;
    std::int16_t s16 = 0;
    std::uint8_t u8 = 0;
    std::int8_t s8 = 0;
    std::uint64_t u64 = 0;
    std::int64_t s64 = 0;
    float f = 0;
    double d = 0;
    // No room for a terminator, which is why the check below builds its string with an explicit
    // length of 3.
    char text[3] = {};
    in.readUInt32(u32);
    in.readInt32(s32);
    in.readUInt16(u16);
    in.readInt16(s16);
    in.readUInt8(u8);
    in.readInt8(s8);
    in.readUInt64(u64);
    in.readInt64(s64);
    in.readFloat(f);
    in.readDouble(d);
    in.loadBinary(text, 3);
    EXPECT_EQ(u32, 0x11223344u);
    EXPECT_EQ(s32, -2);
    EXPECT_EQ(u16, 0xA1B2);
    EXPECT_EQ(s16, -3);
    EXPECT_EQ(u8, 0xFE);
    EXPECT_EQ(s8, -1);
    EXPECT_EQ(u64, 0x0102030405060708ULL);
    EXPECT_EQ(s64, -5);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, -2.0);
    EXPECT_EQ(std::string(text, 3), "xyz");
    EXPECT_FALSE(in.failed());
}

// A stream that is not an array: everything arrives through write.
class CollectingStream final : public kit::StreamWriter {
public:
    void write(const void* data, std::size_t size) override
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        // Counting the calls lets the test see that values were gathered and not passed on one by
        // one.
        ++writes;
    }
    std::vector<std::uint8_t> bytes;
    int writes = 0;
};

// Scalars of every width around blocks of several sizes, enough to cross the staging block
// many times and to hold one block larger than it.
void writeMixed(BinaryOutArchive& out)
{
    std::vector<std::uint8_t> block(200 * 1024);
    for (std::size_t i = 0; i < block.size(); ++i) {
        // Neighbouring bytes differ, and the pattern repeats only after 256, so a lost or doubled
        // byte shows up in the comparison.
        block[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    // A pass writes 4 + 1 + 2 + 8 = 15 bytes, an odd number, so values meet the edges of the
    // staging block at shifting offsets. 40000 passes make 600000 bytes before the blocks are
    // added.
    for (std::uint32_t i = 0; i < 40000; ++i) {
        // The product wraps modulo 2^32, which is well defined for unsigned numbers, and gives
        // values that use all four bytes.
        out.writeUInt32(i * 2654435761u);
        out.writeUInt8(static_cast<std::uint8_t>(i));
        out.writeInt16(static_cast<std::int16_t>(-static_cast<int>(i)));
        out.writeDouble(i * 0.5);
        // True for i = 0, 9000, 18000, 27000 and 36000. The block sizes are 1, 4001, the full
        // 204800, 2001 and 1001 bytes.
        if (i % 9000 == 0) {
            out.saveBinary(block.data(), static_cast<int>(i == 18000 ? block.size() : i % 5000 + 1));
        }
    }
}

TEST(BinaryArchive, StagedDeliveryWritesTheSameBytesAsDirect)
{
    std::vector<std::uint8_t> direct;
    {
        // The scope ends the archive and its stream before the bytes are used as the reference.
        kit::ArrayStreamWriter stream(direct);
        BinaryOutArchive out(stream);
        writeMixed(out);
    }
    ASSERT_GT(direct.size(), 600000u);

    // Into an array, complete after finish; and into a plain stream, complete once the archive
    // is gone, in far fewer writes than values.
    std::vector<std::uint8_t> staged;
    kit::ArrayStreamWriter stream(staged);
    BinaryOutArchive out(stream, BinaryOutArchive::Delivery::Staged);
    writeMixed(out);
    out.finish();
    EXPECT_TRUE(staged == direct);
    // An archive stays usable after finish: the next finish adds just the new byte and does not
    // repeat what was delivered.
    out.writeUInt8(0xAB);
    out.finish();
    ASSERT_EQ(staged.size(), direct.size() + 1);
    EXPECT_EQ(staged.back(), 0xAB);

    CollectingStream plain;
    {
        // There is no finish here on purpose: the archive's destructor has to deliver what is
        // still staged, so the comparison comes after the scope.
        BinaryOutArchive toPlain(plain, BinaryOutArchive::Delivery::Staged);
        writeMixed(toPlain);
    }
    EXPECT_TRUE(plain.bytes == direct);
    // writeMixed makes 160005 calls on the archive, four for each pass and five blocks.
    EXPECT_LT(plain.writes, 100);
}

TEST(BinaryArchive, SignedAndUnsignedReadsStoreTheSamePattern)
{
    // The signed read takes the first four bytes and the unsigned one the other four; both see all
    // bits set, which is -1 and 0xFFFFFFFF.
    const std::uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    kit::MemoryStreamReader reader(bytes, sizeof bytes);
    BinaryInArchive in(reader);
    std::int32_t s = 0;
    std::uint32_t u = 0;
    in.readInt32(s);
    in.readUInt32(u);
    EXPECT_EQ(static_cast<std::uint32_t>(s), u);
    EXPECT_EQ(u, 0xFFFFFFFFu);
}

// The typed reads of game data do not check the count: past the end they deliver 0.
TEST(BinaryArchive, TypedReadPastTheEndOfGameDataDeliversZero)
{
    const std::uint8_t bytes[] = {0x05, 0x06};
    kit::MemoryStreamReader reader(bytes, sizeof bytes);
    BinaryInArchive in(reader);
    // A start value other than 0 proves that the read stores something. The two bytes present are
    // not delivered as part of a value, which would have given 0x0605.
    std::uint32_t u = 0xDEAD;
    in.readUInt32(u);
    EXPECT_EQ(u, 0u);
    EXPECT_FALSE(in.failed());
}

TEST(BinaryArchive, ShortReadOfGameDataEndsTheProcessWithBothCounts)
{
    // The statement runs in a child process, so the exit does not end the test run. The pattern
    // has to match the report as it is printed, including the missing space in "expected12".
    EXPECT_EXIT(
        {
            const std::uint8_t bytes[10] = {};
            kit::MemoryStreamReader reader(bytes, sizeof bytes);
            BinaryInArchive in(reader);
            std::uint8_t buffer[12];
            in.loadBinary(buffer, 12);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode),
        "Error in 'Serialization::BinaryInArchive::loadBinary' :\nloadBinary failed\\. unexpected filesize\\(is: 10 "
        "expected12\\)\n");
}

TEST(BinaryArchive, CheckedShortReadRefusesAndDeliversZerosFromThenOn)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // The reader is told of 10 of the 13 bytes, so a read past its end would put 11 and 12 into
    // the buffer where zeros are expected.
    kit::MemoryStreamReader reader(bytes, 10);
    BinaryInArchive in(reader, ReadMode::Checked);
    std::uint8_t buffer[12];
    std::memset(buffer, 0xAA, sizeof buffer);
    in.loadBinary(buffer, 12);
    ASSERT_TRUE(in.failed());
    EXPECT_EQ(in.result().error(), LoadError::ShortRead);
    // The offset is where the data ran out, not 0, where the failed read began.
    EXPECT_EQ(in.result().offset(), 10u);
    // The bytes that were there are still delivered; the rest of the buffer is cleared, so no 0xAA
    // is left.
    EXPECT_EQ(buffer[9], 10);
    EXPECT_EQ(buffer[10], 0);
    EXPECT_EQ(buffer[11], 0);
    // The first error stays in force for reads of every kind: a scalar and a count both come back
    // as 0.
    EXPECT_EQ(in.loadScalar<std::uint32_t>(), 0u);
    EXPECT_EQ(in.readCount(1), 0u);
}

TEST(BinaryArchive, CheckedTypedReadPastTheEndRefuses)
{
    const std::uint8_t bytes[] = {0x05};
    kit::MemoryStreamReader reader(bytes, sizeof bytes);
    BinaryInArchive in(reader, ReadMode::Checked);
    // One byte is present where two are needed; the result is 0 and not 5.
    std::uint16_t u = 0xDEAD;
    in.readUInt16(u);
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(in.result().error(), LoadError::ShortRead);
}

TEST(BinaryArchive, CheckedCountMustFitTheBytesLeft)
{
    // Two counted lists of 2-byte elements. The first count needs 3 * 2 = 6 bytes and 17 follow
    // it; the second needs 4 * 2 = 8 and finds 7.
    const Bytes bytes = Bytes().u32(3).raw({1, 2, 3, 4, 5, 6}).u32(4).raw({1, 2, 3, 4, 5, 6, 7});
    kit::MemoryStreamReader reader(bytes.get().data(), bytes.size());
    BinaryInArchive in(reader, ReadMode::Checked);
    EXPECT_EQ(in.readCount(2), 3u);
    // This read and the next step over the six bytes of the first list, so that the second count
    // comes up.
    in.loadScalar<std::uint32_t>();
    in.loadScalar<std::uint16_t>();
    EXPECT_EQ(in.readCount(2), 0u); // 8 bytes needed, 7 left
    EXPECT_EQ(in.result().error(), LoadError::CountTooLarge);
    // Refused: nothing more is read, though bytes are left.
    EXPECT_EQ(in.loadScalar<std::uint32_t>(), 0u);
    std::uint16_t value = 0xDEAD;
    in.readUInt16(value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(in.readCount(1), 0u);
    // 4 + 6 + 4 = 14 is the position just after the refused count; the reads since then have not
    // moved it.
    EXPECT_EQ(in.result().offset(), 14u);
}

TEST(BinaryArchive, ReservationsNeverExceedWhatTheBytesLeftCanHold)
{
    const std::uint8_t bytes[8] = {};
    kit::MemoryStreamReader reader(bytes, sizeof bytes);
    BinaryInArchive in(reader);
    // Eight bytes hold at most two elements of 4, so a huge count from the data cannot cause a
    // huge reservation. A count that fits is returned as it is.
    EXPECT_EQ(in.capacityFor(0xFFFFFFFF, 4), 2u);
    EXPECT_EQ(in.capacityFor(1, 4), 1u);
    EXPECT_EQ(in.readCount(4), 0u); // game data is not checked: the count as stored
}

TEST(BinaryArchive, ObjectsAreNumberedFromOneInTheOrderFirstMet)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    BinaryOutArchive out(stream);
    int a = 0;
    int b = 0;
    // An object is known by its address. The first meeting gives it the next number on top of
    // 0x31000000; a later one returns the same number with isNew false, which tells the caller not
    // to save the contents again.
    const auto first = out.numberObject(&a);
    const auto second = out.numberObject(&b);
    const auto again = out.numberObject(&a);
    EXPECT_EQ(first.reference, 0x31000001u);
    EXPECT_TRUE(first.isNew);
    EXPECT_EQ(second.reference, 0x31000002u);
    EXPECT_TRUE(second.isNew);
    EXPECT_EQ(again.reference, 0x31000001u);
    EXPECT_FALSE(again.isNew);
    EXPECT_TRUE(bytes.empty()); // numbering writes nothing
}

TEST(BinaryArchive, ImportsHaveTheirOwnCounter)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    BinaryOutArchive out(stream);
    int object = 0;
    int outside = 0;
    int laterOutside = 0;
    out.numberObject(&object);
    // Registration order decides the import numbers: `outside` becomes 0x63000001 and
    // `laterOutside` 0x63000002, however often they are asked for.
    out.registerImport(&outside);
    out.registerImport(&laterOutside);
    EXPECT_EQ(out.numberObject(&outside).reference, 0x63000001u);
    EXPECT_FALSE(out.numberObject(&outside).isNew);
    EXPECT_EQ(out.numberObject(&laterOutside).reference, 0x63000002u);
    EXPECT_EQ(out.numberObject(&laterOutside).reference, 0x63000002u);
    int next = 0;
    // The two imports have not used up ordinary numbers, so the second ordinary object gets 2.
    EXPECT_EQ(out.numberObject(&next).reference, 0x31000002u);
}

TEST(BinaryArchive, InputImportsAreNumberedInRegistrationOrder)
{
    // Looking up imports reads nothing, so a stream of zero bytes is enough.
    const std::uint8_t none = 0;
    kit::MemoryStreamReader reader(&none, 0);
    BinaryInArchive in(reader);
    // Created with plain new: the test owns the one reference and gives it back itself at the end.
    auto* first = new ArchiveTest::Stray();
    auto* second = new ArchiveTest::Stray();
    in.registerImport(first);
    in.registerImport(second);
    EXPECT_EQ(in.findObject(0x63000001), first);
    EXPECT_EQ(in.findObject(0x63000002), second);
    // Ordinary references and imports are looked up separately, so number 1 of the one kind does
    // not find number 1 of the other.
    EXPECT_EQ(in.findObject(0x31000001), nullptr);
    // Imports are held by address only: the archive never releases them.
    first->removeReference();
    // Had the archive kept or released a reference of its own, the count of live objects below
    // would not come out at 0.
    second->removeReference();
    EXPECT_EQ(ArchiveTest::g_live, 0);
}

// Interning needs the string database that LibraryFixture installs.
class InternedStringTest : public ArchiveTest::LibraryFixture {};

TEST_F(InternedStringTest, ReturnsTheOneStoredCopy)
{
    // A string is a 32-bit length followed by its characters with no terminator; the empty string
    // is the length alone.
    const Bytes bytes = Bytes().u32(0).u32(3).text("abc").u32(3).text("abc");
    kit::MemoryStreamReader reader(bytes.get().data(), bytes.size());
    BinaryInArchive in(reader);
    const char* empty = Serialization::readInternedString(in);
    const char* abc = Serialization::readInternedString(in);
    EXPECT_STREQ(empty, "");
    // Compares addresses, not text: the reader has to return the database's own copy. The last
    // check does the same for a second "abc" in the data.
    EXPECT_EQ(empty, Core::StringDatabase::instance()->intern(""));
    EXPECT_STREQ(abc, "abc");
    EXPECT_EQ(abc, Core::StringDatabase::instance()->intern("abc"));
    EXPECT_EQ(Serialization::readInternedString(in), abc);
}

TEST_F(InternedStringTest, CheckedLengthsThatWrapOrOverrunAreRefused)
{
    struct Case {
        std::uint32_t count;
        LoadError error;
    };
    // One more than 0xFFFFFFFF is 0 in 32 bits, which is why that length has an error of its own.
    // 5 is one more than the four characters present, and 0x80000000 does not wrap but is still
    // far too long.
    for (const Case c : {Case{0xFFFFFFFF, LoadError::StringLengthWraps}, Case{5, LoadError::CountTooLarge},
                         Case{0x80000000, LoadError::CountTooLarge}}) {
        const Bytes bytes = Bytes().u32(c.count).text("abcd");
        kit::MemoryStreamReader reader(bytes.get().data(), bytes.size());
        BinaryInArchive in(reader, ReadMode::Checked);
        // A refused string comes back as an empty one and not as null, so the caller can go on
        // using it.
        EXPECT_STREQ(Serialization::readInternedString(in), "") << c.count;
        EXPECT_EQ(in.result().error(), c.error) << c.count;
    }
}

TEST_F(InternedStringTest, GameDataLengthBeyondTheEndIsTheShortReadReport)
{
    // The length that Checked mode refuses as wrapping is not caught up front here; it reaches
    // loadBinary, which reports 4 bytes found and 4294967295 expected.
    const Bytes bytes = Bytes().u32(0xFFFFFFFF).text("abcd");
    EXPECT_EXIT(
        {
            kit::MemoryStreamReader reader(bytes.get().data(), bytes.size());
            BinaryInArchive in(reader);
            Serialization::readInternedString(in);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode),
        "loadBinary failed\\. unexpected filesize\\(is: 4 expected4294967295\\)");
}

class ArchiveFileTest : public ArchiveTest::LibraryFixture {};

TEST_F(ArchiveFileTest, GraphRoundTripsThroughADiskFile)
{
    const std::string path = (std::filesystem::temp_directory_path() / "merchant-archive-file.bin").string();
    {
        // The scope ends the writer and its file before the same path is opened for reading.
        auto root = Core::makeRef<ArchiveTest::Root>();
        root->value = 42;
        // The temporary reference keeps the Leaf alive until the end of the statement, by which
        // time `first` holds its own.
        root->first = Core::makeRef<ArchiveTest::Leaf>().get();
        // The same Leaf twice and `third` left null: the graph has a new, a repeated and an empty
        // reference.
        root->second = root->first;
        os::File file = os::File::createWrite(path);
        ASSERT_TRUE(file.isOpen());
        kit::FileStreamWriter stream(file);
        BinaryOutArchive out(stream);
        ArchiveTest::library().saveConstruct(out, root.get());
        // Bytes may still be waiting in the stream, so it is flushed, and its result checked,
        // before the size is looked at.
        EXPECT_TRUE(stream.flush());
        // Comes after the save, as dropped references could no longer be written.
        root->dropReferences();
    }
    os::File file = os::File::openRead(path);
    ASSERT_TRUE(file.isOpen());
    // 40 bytes: 9 ahead of the Root's fields, 4 for its value, 10 for the first reference, 2 for
    // the Leaf's value, 10 for the repeated reference and 5 for the null one. The Leaf's value is
    // stored once although two members point to it.
    EXPECT_EQ(file.info()->size, 9u + 4 + 10 + 2 + 10 + 5);
    kit::FileStreamReader stream(file);
    Core::RefPtr<ArchiveTest::Root> root;
    {
        BinaryInArchive in(stream);
        ArchiveTest::library().loadConstruct(in, root);
    }
    ASSERT_TRUE(root);
    EXPECT_EQ(root->value, 42u);
    // Both members must point to one Leaf, not to two equal copies.
    EXPECT_EQ(root->first, root->second);
    EXPECT_FALSE(root->third);
    // Lets go of the loaded objects; TearDown fails the test if one is still alive.
    root->dropReferences();
    std::filesystem::remove(path);
}

} // namespace

namespace {

// Far more objects than the numbering table starts with: each keeps its number, in order.
TEST(BinaryArchive, ObjectNumbersStayTheirsAcrossManyObjects)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    BinaryOutArchive out(stream);
    // Sized once and not changed afterwards, so the element addresses used as identities stay
    // valid and distinct.
    std::vector<std::uint64_t> objects(100000);
    int imported = 0;
    out.registerImport(&imported);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const BinaryOutArchive::Numbered numbered = out.numberObject(&objects[i]);
        // ASSERT ends the test at the first wrong number, where EXPECT could report 100000 of
        // them.
        ASSERT_TRUE(numbered.isNew);
        // Numbers run from 0x31000001 to 0x310186A0 for the 100000th object; the import registered
        // before them has taken none.
        ASSERT_EQ(numbered.reference, 0x31000000u + static_cast<std::uint32_t>(i) + 1);
    }
    // Asks again for 101 objects spread over the whole range, after the table has grown.
    for (std::size_t i = 0; i < objects.size(); i += 997) {
        const BinaryOutArchive::Numbered numbered = out.numberObject(&objects[i]);
        EXPECT_FALSE(numbered.isNew);
        EXPECT_EQ(numbered.reference, 0x31000000u + static_cast<std::uint32_t>(i) + 1);
    }
    EXPECT_EQ(out.numberObject(&imported).reference, 0x63000001u);
    EXPECT_TRUE(bytes.empty());
}

// A reader over bytes in memory takes them in place and leaves the stream after what it read.
TEST(BinaryArchive, MemoryStreamContinuesAfterWhatTheArchiveRead)
{
    // Eight bytes in all: the archive reads 4 + 2 and leaves the last two to the stream.
    const Bytes bytes = Bytes().u32(7).u16(8).u8(9).u8(10);
    kit::MemoryStreamReader reader(bytes.get().data(), bytes.size());
    {
        BinaryInArchive in(reader);
        EXPECT_EQ(in.loadScalar<std::uint32_t>(), 7u);
        std::uint16_t value = 0;
        in.readUInt16(value);
        EXPECT_EQ(value, 8);
        EXPECT_EQ(in.remaining(), 2u);
    }
    // Asked once the archive is gone, when the stream has to stand exactly where the archive
    // stopped.
    EXPECT_EQ(reader.remaining(), 2u);
    std::uint8_t rest[2] = {};
    EXPECT_EQ(reader.read(rest, 2), 2u);
    // The second byte left is the 10, so nothing was skipped or read twice.
    EXPECT_EQ(rest[1], 10);
}

} // namespace
