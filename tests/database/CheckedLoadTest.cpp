// The same damaged bytes read as the game's own data (a fatal report ends the process) and as
// outside input (the load is refused with a reason, nothing read survives, the process goes on).
#include "TestRecords.h"
#include "platform/os/Fatal.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using RecordTest::Harbour;
using RecordTest::Link;
using RecordTest::Town;
using RecordTest::World;
using Serialization::LoadError;
using Serialization::LoadResult;
using TestSupport::Bytes;

// These helpers build streams by hand, so a test can break one chosen place and keep the bytes
// around it valid. A stored record is a type key, a version byte, an object number and then its
// body. A number seen earlier is written without a body and refers back to that object.
class CheckedLoadTest : public RecordTest::RecordFixture {
protected:
    // A town body whose tail (after the world member) is empty.
    static Bytes& townHead(Bytes& b, std::uint32_t id)
    {
        // The u32(1) is a text count. No characters follow a count of 1: the next u32 is already
        // the length of the interned text, here 0. The caller must write the world member next,
        // then the reputation array.
        return b.u8(0).u32(id).u32(0).u32(0).u8(0).u32(1).u32(0);
    }
    // The first five bytes stand where the reputation array goes, with a count of 0. The
    // reputation cases write their own count there instead of using this tail.
    static Bytes& townTail(Bytes& b) { return b.u8(0).u32(0).u8(0).u32(0).u8(1).u16(0).u16(0).u8(0); }

    // World (object 1) whose capital member is given by the caller.
    static Bytes worldWithCapital()
    {
        // The chained calls return a reference to the temporary builder, and std::move lets its
        // buffer be moved into the result before the temporary ends. The last u8(0) already opens
        // the capital member, so a caller continues with a type key.
        return std::move(Bytes().u32(keyOf("SampleWorld")).u8(4).u32(0x31000001).u8(0).u32(1).u8(0).u32(0).u8(0));
    }

    // A chain of links, each new, nested depth deep.
    static std::vector<std::uint8_t> chain(int depth)
    {
        Bytes b;
        // Each pass opens a record inside the one before it, and the null member after the loop
        // ends the innermost. The first link is the top-level object and has no leading member
        // byte. For depth 2 this gives 14 + 15 + 5 = 34 bytes.
        for (int i = 1; i <= depth; ++i) {
            if (i > 1) {
                b.u8(0);
            }
            b.u32(keyOf("Link")).u8(0).u32(0x31000000u | static_cast<std::uint32_t>(i)).u8(0).u32(static_cast<std::uint32_t>(i));
        }
        b.u8(0).u32(0xFFFFFFFF);
        return b.get();
    }
};

// One row holds one damaged stream and the outcome expected from each reader. The fatal text is
// matched as a regular expression, hence the escaped dots and brackets.
struct Damaged {
    const char* what;
    std::vector<std::uint8_t> bytes;
    LoadError checked;
    const char* fatal; // what the game-data reader reports
};

TEST_F(CheckedLoadTest, DamagedBytesAreRefusedOrFatalByTheReader)
{
    const std::uint32_t kTown = keyOf("SampleTown");
    std::vector<Damaged> cases;
    cases.push_back({"unknown key", Bytes(worldWithCapital()).u32(keyOf("Convoy")).u8(6).u32(0x31000002).get(),
                     LoadError::UnknownType, "Failed to load_construct object\\. Type unknown!"});
    // The numbers of objects stored in these streams start with 0x31; this one starts with 0x63
    // and is looked up among the registered imports, of which there are none here.
    cases.push_back({"unregistered import", Bytes(worldWithCapital()).u32(kTown).u8(2).u32(0x63000001).get(),
                     LoadError::UnregisteredImport, "You did not register a needed import!"});
    // Number 1 already belongs to the world, so the reader finds an object, but not one that fits
    // the town member.
    cases.push_back({"reference to an object of another class",
                     Bytes(worldWithCapital()).u32(kTown).u8(2).u32(0x31000001).get(), LoadError::WrongClass,
                     "Type mismatch!"});
    // Here the harbour is new, with a known key and a body of its own, so the clash lies in the
    // class and not in a back reference.
    cases.push_back({"member of another class",
                     Bytes(worldWithCapital()).u32(keyOf("Harbour")).u8(0).u32(0x31000002).u8(0).u32(2).u8(0).u32(0xFFFFFFFF).get(),
                     LoadError::WrongClass, "Type mismatch!"});
    {
        // The town (in a cycle with the world) has a reputation at the number of the town itself.
        Bytes b = worldWithCapital();
        b.u32(kTown).u8(2).u32(0x31000002);
        // Number 0x31000002 was given to the enclosing town, so the array element finds a record
        // where it needs a structure.
        townHead(b, 2).u8(0).u32(keyOf("SampleWorld")).u8(4).u32(0x31000001).u8(0).u32(1).u32(0x31000002).u8(0);
        cases.push_back({"structure pointer to a record", b.get(), LoadError::WrongClass, "Type mismatch!"});
    }
    {
        // The town's reputation (structure 3) holds a town at the reputation's own number.
        Bytes b = worldWithCapital();
        b.u32(kTown).u8(2).u32(0x31000002);
        townHead(b, 2).u8(0).u32(keyOf("SampleWorld")).u8(4).u32(0x31000001).u8(0).u32(1).u32(0x31000003).u8(0);
        b.u8(0).u32(kTown).u8(2).u32(0x31000003);
        cases.push_back({"record at a structure's number", b.get(), LoadError::WrongClass, "Type mismatch!"});
    }
    cases.push_back({"record count beyond the data",
                     Bytes().u32(keyOf("SampleWorld")).u8(4).u32(0x31000001).u8(0).u32(1).u8(0).u32(0x10000000).u32(kTown).get(),
                     LoadError::CountTooLarge, "loadBinary failed\\. unexpected filesize\\(is: 0 expected4\\)"});
    {
        Bytes b = worldWithCapital();
        // Doubled for 16-bit characters, 0x7FFFFFFF is 0xFFFFFFFE, which still fits 32 bits. The
        // count is therefore refused for exceeding the two bytes left, not because it wraps.
        b.u32(kTown).u8(2).u32(0x31000002).u8(0).u32(2).u32(0).u32(0).u8(0).u32(0x7FFFFFFF).u16('a');
        cases.push_back({"text count beyond the data", b.get(), LoadError::CountTooLarge,
                         "loadBinary failed\\. unexpected filesize"});
    }
    {
        Bytes b = worldWithCapital();
        // Adding even one to the length 0xFFFFFFFF gives 0 in 32 bits, so a check on the sum would
        // pass. That is why this case has its own error.
        b.u32(kTown).u8(2).u32(0x31000002).u8(0).u32(2).u32(0).u32(0).u8(0).u32(1).u32(0xFFFFFFFF).text("abc");
        cases.push_back({"interned text length that wraps", b.get(), LoadError::StringLengthWraps,
                         "loadBinary failed\\. unexpected filesize\\(is: 3 expected4294967295\\)"});
    }
    {
        Bytes b = worldWithCapital();
        b.u32(kTown).u8(2).u32(0x31000002);
        townHead(b, 2).u8(0).u32(keyOf("SampleWorld")).u8(4).u32(0x31000001);
        b.u8(0).u32(2).u32(0x31000003).u8(0).u8(0).u32(kTown).u8(2).u32(0x31000002); // cut inside the structure
        cases.push_back({"short read inside a structure", b.get(), LoadError::ShortRead,
                         "loadBinary failed\\. unexpected filesize\\(is: 0 expected4\\)"});
    }

    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        Core::RefPtr<World> world;
        const LoadResult result = loadChecked(c.bytes, world);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.checked) << result.describe();
        // Every row breaks the stream after the world's own header, so this also covers objects
        // begun before the damage was met.
        EXPECT_FALSE(world);
        EXPECT_EQ(RecordTest::g_live, 0) << "a refused load left records behind";

        // The statement runs in a child process. The fatal exit ends only that child, and records
        // it leaves do not disturb g_live here.
        EXPECT_EXIT(
            {
                Core::RefPtr<World> target;
                Serialization::loadObjectFromBytes(c.bytes.data(), static_cast<int>(c.bytes.size()), target);
            },
            ::testing::ExitedWithCode(os::kFatalExitCode), c.fatal);
    }
}

// Every cut of a world with cycles (towns and world, a structure shared by two towns that
// holds a town) is refused and frees everything it had read.
TEST_F(CheckedLoadTest, EveryTruncationIsRefusedWithoutLeavingAnythingBehind)
{
    auto world = smallWorld();
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, world.get());
    // The towns and the world hold each other, so dropping the last outside reference would not
    // free them. Without this step g_live would stay above zero and the checks in the loop would
    // fail.
    takeApart(*world);
    world.reset();

    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        Core::RefPtr<World> loaded;
        const LoadResult result = loadChecked(cut, loaded);
        // A cut right after a count leaves too few bytes for it: refused before the elements.
        ASSERT_TRUE(result.error() == LoadError::ShortRead || result.error() == LoadError::CountTooLarge)
            << "cut at " << length << ": " << result.describe();
        // A short read is reported at the end of the cut input. A count error can be reported
        // earlier, because the reader compares the count with what is left before it takes an
        // element.
        if (result.error() == LoadError::ShortRead) {
            EXPECT_EQ(result.offset(), length);
        } else {
            EXPECT_LE(result.offset(), length);
        }
        ASSERT_FALSE(loaded);
        ASSERT_EQ(RecordTest::g_live, 0) << "cut at " << length;
    }

    // The uncut bytes must load, which shows that the refusals above came from the cuts.
    Core::RefPtr<World> loaded;
    ASSERT_TRUE(loadChecked(bytes, loaded).ok());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->towns.size(), 2u);
    takeApart(*loaded);

    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    EXPECT_EXIT(
        {
            Core::RefPtr<World> target;
            Serialization::loadObjectFromBytes(cut.data(), static_cast<int>(cut.size()), target);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode), "loadBinary failed\\. unexpected filesize");
}

TEST_F(CheckedLoadTest, FixedArrayLongerThanItsMemberIsRefused)
{
    Bytes b = worldWithCapital();
    // The array announces five values for a member that holds four. The rest of the town is
    // complete, so the surplus value is the one thing to refuse, and the game-data reader must
    // step over its two bytes to find the later fields.
    b.u32(keyOf("SampleTown")).u8(2).u32(0x31000002).u8(0).u32(2).u32(0).u32(5).u16(1).u16(2).u16(3).u16(4).u16(5);
    b.u8(0).u32(1).u32(0).u8(0).u32(0xFFFFFFFF);
    townTail(b);
    Core::RefPtr<World> world;
    EXPECT_EQ(loadChecked(b.get(), world).error(), LoadError::Malformed);
    EXPECT_EQ(RecordTest::g_live, 0);

    // Game data drops the surplus and goes on.
    Serialization::loadObjectFromBytes(b.get().data(), static_cast<int>(b.size()), world);
    ASSERT_TRUE(world);
    ASSERT_TRUE(world->capital);
    EXPECT_EQ(world->capital->stock, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    takeApart(*world);
}

TEST_F(CheckedLoadTest, NestingIsLimitedOnlyForOutsideInput)
{
    const int limit = Serialization::BinaryInArchive::kMaxCheckedDepth;
    Core::RefPtr<Link> head;
    // The limit itself is still accepted; limit + 1 below is the first depth refused. The head
    // must be emptied between the loads, since a target that holds an object is refused for that
    // reason instead.
    ASSERT_TRUE(loadChecked(chain(limit), head).ok());
    // The chain takes itself apart through its destructors.
    head.reset();
    EXPECT_EQ(RecordTest::g_live, 0);

    const LoadResult result = loadChecked(chain(limit + 1), head);
    EXPECT_EQ(result.error(), LoadError::TooDeep);
    EXPECT_FALSE(head);
    EXPECT_EQ(RecordTest::g_live, 0);

    const std::vector<std::uint8_t> deep = chain(limit + 1);
    Serialization::loadObjectFromBytes(deep.data(), static_cast<int>(deep.size()), head);
    ASSERT_TRUE(head);
    EXPECT_EQ(RecordTest::g_live, limit + 1);
    head.reset();
}

TEST_F(CheckedLoadTest, TargetThatHoldsAnObjectIsNotOverwritten)
{
    auto world = smallWorld();
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, world.get());
    Core::RefPtr<World> target = world;
    // The bytes are whole, so the refusal comes from the target alone, which must keep its old
    // object.
    EXPECT_EQ(loadChecked(bytes, target).error(), LoadError::TargetInUse);
    EXPECT_EQ(target.get(), world.get());
    target.reset();
    takeApart(*world);
}

} // namespace
