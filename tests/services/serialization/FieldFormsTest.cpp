// The forms of bodies that keep no version byte where the member forms have one: a bare
// reference, counted arrays, elements each behind a version byte, and the owner form.
#include "ArchiveTestObjects.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ArchiveTest::Leaf;
using ArchiveTest::library;
using Serialization::BinaryInArchive;
using Serialization::BinaryOutArchive;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

// A weight and a leaf, behind the structure's version byte.
struct Pair {
    // The least a stored pair can take, 7 bytes with a null leaf. A counted array uses it to
    // refuse a count before any element is read: two pairs need 14 bytes, so a count of 2 with 7
    // bytes left is too large.
    static constexpr std::uint32_t kMinimumBytes = 1 + 2 + 4; // version byte, weight, null reference

    std::uint16_t weight = 0;
    Core::RefPtr<Leaf> leaf;

    // The order of these calls is the byte order: weight first, then the leaf. The version byte in
    // front of them belongs to the array that holds the pair, not to this list.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.weight);
        v.reference(self.leaf);
    }
};

// Holds one member for each form under test. A single field list serves writing, reading and the
// reference walks, so a member left out of it would be missed by all three.
class Bundle : public ArchiveTest::Archived<Bundle> {
public:
    static constexpr const char* kTypeName = "Bundle";
    static constexpr std::uint32_t kTypeVersion = 0;

    // Stored bytes follow this order exactly, and the expected bytes in the tests are laid out by
    // hand to match. Moving a line here changes the format.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.owner(self, self.owner);
        v.owner(self, self.keeper);
        v.counted(self.leaves);
        v.countedNested(self.names);
        v.counted(self.pairs);
        v.reference(self.last);
    }

    Leaf* owner = nullptr; // not counted
    Core::RefPtr<Leaf> keeper; // an owner that is counted
    std::vector<Core::RefPtr<Leaf>> leaves;
    // Compared by address in the tests, so the pointers have to come from the string database and
    // not from plain literals.
    std::vector<const char*> names;
    std::vector<Pair> pairs;
    Core::RefPtr<Leaf> last;
};

class FieldFormsTest : public ArchiveTest::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library().registerType<Bundle>();
        outside = Core::makeRef<Leaf>();
    }
    void TearDown() override
    {
        // Released before the base fixture is torn down, the reverse of the order in SetUp.
        outside.reset();
        LibraryFixture::TearDown();
    }

    std::vector<std::uint8_t> save(const Bundle& bundle) const
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        BinaryOutArchive out(stream);
        // Has to come before the save: an owner is written only as a reference to something the
        // archive already knows, here import 1, and an unknown one ends the process.
        out.registerImport(outside.get());
        library().saveConstruct(out, &bundle);
        return bytes;
    }

    // Checked input with the outside leaf as import 1; null when refused (lastResult says why).
    Core::RefPtr<Bundle> load(const std::vector<std::uint8_t>& bytes)
    {
        kit::MemoryStreamReader stream(bytes.data(), bytes.size());
        BinaryInArchive in(stream, Serialization::ReadMode::Checked);
        in.registerImport(outside.get());
        Core::RefPtr<Bundle> loaded;
        library().loadConstruct(in, loaded);
        // Taken while the archive still exists, and on success as well as failure, so lastResult
        // speaks of the latest load only.
        lastResult = in.result();
        // A refused load may have built part of a bundle. Letting go of it gives callers a plain
        // null to test and leaves no object behind for the live count.
        if (in.failed()) {
            loaded.reset();
        }
        return loaded;
    }

    // Equal texts give one pointer, which lets vectors of names be compared with ==.
    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    Core::RefPtr<Leaf> outside;
    Serialization::LoadResult lastResult;
};

TEST_F(FieldFormsTest, EachFormIsWrittenWithoutTheMemberFormsVersionByteAndReadsBack)
{
    // Put both in the leaves and in the pair below, to show that the second mention is stored as a
    // reference without a body.
    const auto a = Core::makeRef<Leaf>();
    const auto b = Core::makeRef<Leaf>();
    a->value = 0x0A0A;
    b->value = 0x0B0B;
    const auto bundle = Core::makeRef<Bundle>();
    bundle->owner = outside.get();
    bundle->keeper = outside;
    bundle->leaves = {a, nullptr};
    bundle->names = {intern("ab"), intern("")};
    bundle->pairs = {Pair{7, a}};
    bundle->last = b;

    const std::uint32_t leafKey = Serialization::TypeLibrary::keyOf("Leaf");
    Bytes expected;
    // The head of the bundle: type key, version byte and reference, 9 bytes. The bundle is object
    // 1 of the archive, so the leaves that follow become 2 and 3.
    expected.u32(Serialization::TypeLibrary::keyOf("Bundle")).u8(0).u32(0x31000001);
    expected.u32(0xFE880887).u8(0).u32(0x63000001);                         // the owner
    expected.u32(0xFE880887).u8(0).u32(0x63000001);                         // the counted owner
    // A count of 2, then leaf a in full as object 2 with its value. The null leaf is one word,
    // with no key or version byte.
    expected.u32(2).u32(leafKey).u8(1).u32(0x31000002).u16(0x0A0A).u32(0xFFFFFFFF); // the leaves
    // Each name has its own version byte, then its length and text; the empty name ends at its
    // length of 0.
    expected.u32(2).u8(0).u32(2).text("ab").u8(0).u32(0);                   // the names
    // The weight 7 follows the pair's version byte. Leaf a is named again as object 2, and its
    // value is not repeated.
    expected.u32(1).u8(0).u16(7).u32(leafKey).u8(1).u32(0x31000002);        // the pairs
    expected.u32(leafKey).u8(1).u32(0x31000003).u16(0x0B0B);                // the last leaf
    const std::vector<std::uint8_t> bytes = save(*bundle);
    EXPECT_EQ(hex(bytes), hex(expected));

    const auto loaded = load(bytes);
    ASSERT_TRUE(loaded) << lastResult.describe();
    EXPECT_EQ(loaded->owner, outside.get());
    EXPECT_EQ(loaded->keeper, outside);
    // The three are the fixture's reference and the keepers of the saved and the loaded bundle.
    // The two plain owner pointers add nothing.
    EXPECT_EQ(outside->referenceCount(), 3u) << "ours and the two counted owners";
    ASSERT_EQ(loaded->leaves.size(), 2u);
    ASSERT_TRUE(loaded->leaves[0]);
    EXPECT_EQ(loaded->leaves[0]->value, 0x0A0A);
    EXPECT_FALSE(loaded->leaves[1]);
    EXPECT_EQ(loaded->names, (std::vector<const char*>{intern("ab"), intern("")}));
    ASSERT_EQ(loaded->pairs.size(), 1u);
    EXPECT_EQ(loaded->pairs[0].weight, 7);
    EXPECT_EQ(loaded->pairs[0].leaf, loaded->leaves[0]) << "one object, stored once";
    ASSERT_TRUE(loaded->last);
    EXPECT_EQ(loaded->last->value, 0x0B0B);
    EXPECT_EQ(save(*loaded), bytes);

    // Without an owner the form is the single word; empty arrays are their count.
    const auto empty = Core::makeRef<Bundle>();
    // After the 9 byte head come six words: two null owners, three zero counts and a null last
    // leaf.
    const std::vector<std::uint8_t> emptyBytes = save(*empty);
    EXPECT_EQ(hex(emptyBytes), hex(Bytes()
                                       .u32(Serialization::TypeLibrary::keyOf("Bundle"))
                                       .u8(0)
                                       .u32(0x31000001)
                                       .u32(0xFFFFFFFF)
                                       .u32(0xFFFFFFFF)
                                       .u32(0)
                                       .u32(0)
                                       .u32(0)
                                       .u32(0xFFFFFFFF)));
    const auto emptyLoaded = load(emptyBytes);
    ASSERT_TRUE(emptyLoaded) << lastResult.describe();
    EXPECT_EQ(emptyLoaded->owner, nullptr);
    EXPECT_FALSE(emptyLoaded->keeper);

    loaded->dropReferences();
    bundle->dropReferences();
}

// The walks see the references of every form, the counted owner's too, and pass over the
// plain owner pointer.
TEST_F(FieldFormsTest, TheReferenceWalksReachEveryFormButThePlainOwner)
{
    const auto a = Core::makeRef<Leaf>();
    const auto b = Core::makeRef<Leaf>();
    const auto c = Core::makeRef<Leaf>();
    Bundle bundle;
    bundle.owner = outside.get();
    bundle.keeper = outside;
    bundle.leaves = {a};
    bundle.pairs = {Pair{1, b}};
    bundle.last = c;

    std::vector<Core::ReferencedObject*> found;
    Serialization::ReferenceCollector collector(found);
    // The walk runs through the same field list as the archives, here on a const bundle.
    Bundle::fields(static_cast<const Bundle&>(bundle), collector, 0);
    // The order is that of the field list. The outside leaf appears once although two members
    // point to it, because only the keeper is reported.
    EXPECT_EQ(found, (std::vector<Core::ReferencedObject*>{outside.get(), a.get(), b.get(), c.get()}));

    bundle.dropReferences();
    EXPECT_FALSE(bundle.keeper);
    EXPECT_TRUE(bundle.leaves.empty());
    // Leaves are removed from their array, but a pair stays in place with its weight and loses
    // only its leaf.
    ASSERT_EQ(bundle.pairs.size(), 1u);
    EXPECT_FALSE(bundle.pairs[0].leaf);
    EXPECT_FALSE(bundle.last);
    EXPECT_EQ(bundle.owner, outside.get());
    for (const Leaf* leaf : {outside.get(), a.get(), b.get(), c.get()}) {
        // One reference each is left, held by the fixture or by the locals above. A higher count
        // would mean that a form kept its reference.
        EXPECT_EQ(leaf->referenceCount(), 1u);
    }
}

// Damaged forms from outside are refused with their reason.
TEST_F(FieldFormsTest, DamagedFormsAreRefused)
{
    // A complete body in which only the first owner varies; everything after it is null or empty,
    // so a refusal can only come from the marker or the reference.
    const auto withOwner = [](std::uint32_t marker, std::uint32_t reference) {
        Bytes b;
        b.u32(Serialization::TypeLibrary::keyOf("Bundle")).u8(0).u32(0x31000001);
        b.u32(marker).u8(0).u32(reference).u32(0xFFFFFFFF).u32(0).u32(0).u32(0).u32(0xFFFFFFFF);
        return b;
    };
    const auto withKeeper = [](std::uint32_t reference) {
        Bytes b;
        b.u32(Serialization::TypeLibrary::keyOf("Bundle")).u8(0).u32(0x31000001).u32(0xFFFFFFFF);
        b.u32(0xFE880887).u8(0).u32(reference).u32(0).u32(0).u32(0).u32(0xFFFFFFFF);
        return b;
    };
    // Ends behind the two null owners, and each case appends its own arrays.
    const auto withoutOwner = [] {
        Bytes b;
        b.u32(Serialization::TypeLibrary::keyOf("Bundle")).u8(0).u32(0x31000001).u32(0xFFFFFFFF).u32(0xFFFFFFFF);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        LoadError reason;
    };
    // Object 1 is the bundle itself, hence the wrong class where a leaf is wanted, while object 9
    // was never stored. The counts are set against the bytes left: six leaves need 24 bytes at 4
    // for a null reference and 8 are there; two names need 10 at 5 each and 9 are there.
    const Case cases[] = {
        {"an owner word of another form", withOwner(0x12345678, 0x63000001), LoadError::Malformed},
        {"an owner import that was not registered", withOwner(0xFE880887, 0x63000002), LoadError::UnregisteredImport},
        {"an owner the archive does not know", withOwner(0xFE880887, 0x31000009), LoadError::Malformed},
        {"an owner of another class", withOwner(0xFE880887, 0x31000001), LoadError::WrongClass},
        {"a counted owner of another class", withKeeper(0x31000001), LoadError::WrongClass},
        {"more leaves than the bytes hold", withoutOwner().u32(6).u32(0xFFFFFFFF).u32(0xFFFFFFFF),
         LoadError::CountTooLarge},
        {"more names than the bytes hold", withoutOwner().u32(0).u32(2).u8(0).u32(0).u32(0), LoadError::CountTooLarge},
        {"more pairs than their least size allows", withoutOwner().u32(0).u32(0).u32(2).u8(0).u16(1).u32(0xFFFFFFFF),
         LoadError::CountTooLarge},
        {"a name longer than the bytes left", withoutOwner().u32(0).u32(1).u8(0).u32(50).text("ab"),
         LoadError::CountTooLarge},
        {"a bundle in place of the last leaf",
         withoutOwner().u32(0).u32(0).u32(0).u32(Serialization::TypeLibrary::keyOf("Bundle")).u8(0).u32(0x31000001),
         LoadError::WrongClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must run before the next check, since load is what sets lastResult.
        EXPECT_FALSE(load(c.bytes));
        EXPECT_EQ(lastResult.error(), c.reason) << lastResult.describe();
    }
    EXPECT_EQ(ArchiveTest::g_live, 1) << "only the outside leaf is left";
}

// An owner the archive does not know would leave a reference nothing can resolve.
TEST_F(FieldFormsTest, WritingAnOwnerTheArchiveDoesNotKnowIsFatal)
{
    Bundle bundle;
    const auto stranger = Core::makeRef<Leaf>();
    bundle.owner = stranger.get();
    // The save runs in a child process, so its fatal exit does not end the test run. A leaf held
    // by a counted reference would have been written in full instead; the owner form has no room
    // for a body.
    EXPECT_DEATH(save(bundle), "You did not register a needed import!");
}

} // namespace
