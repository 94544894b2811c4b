/*
 * Checks the object archive by comparing saved objects with byte streams written out by hand, and
 * by loading such streams back into object graphs. In a stream an object is a key, a version byte
 * and a number, followed by its body the first time it appears; a null is the key 0xFFFFFFFF
 * alone. The fixture supplies a library with the sample classes registered and keyOf for building
 * expected keys, while g_live shows whether a graph was fully released. Graphs that contain a
 * cycle have to be taken apart with dropReferences before their last outside pointer goes. Cases
 * that end the process run as death tests, so the exit happens in a child.
 */
#include "ArchiveTestObjects.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "platform/os/Fatal.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

namespace {

using ArchiveTest::Leaf;
using ArchiveTest::LeafHolder;
using ArchiveTest::library;
using ArchiveTest::Root;
using ArchiveTest::Stray;
using Serialization::BinaryInArchive;
using Serialization::BinaryOutArchive;
using TestSupport::Bytes;

class TypeLibraryTest : public ArchiveTest::LibraryFixture {
protected:
    // R with a value, a reference to A, A again and R itself; A with a u16.
    static Core::RefPtr<Root> workedExample()
    {
        auto r = Core::makeRef<Root>();
        // The local pointer ends with this function, so on return the Leaf lives only through r's
        // first and second members.
        auto a = Core::makeRef<Leaf>();
        r->value = 7;
        a->value = 0x0102;
        r->first = a.get();
        r->second = a.get();
        // r now holds itself. Dropping the returned pointer alone leaves the count at one, so a
        // caller has to call dropReferences when it is done.
        r->third = r.get();
        return r;
    }

    // Gives the stream for workedExample, 45 bytes in all: 9 for R's key, version and number, 4
    // for its value, then three members of 10 bytes each, with A's 2-byte body after the first.
    // Each member starts with a version byte of 0 of its own, which the outermost object does not
    // have.
    static std::vector<std::uint8_t> workedExampleBytes()
    {
        const std::uint32_t kR = keyOf("Root");
        const std::uint32_t kA = keyOf("Leaf");
        return Bytes()
            .u32(kR).u8(3).u32(0x31000001) // R: new, object 1, its body follows
            .u32(7)
            .u8(0).u32(kA).u8(1).u32(0x31000002) // A: new, object 2
            .u16(0x0102)
            .u8(0).u32(kA).u8(1).u32(0x31000002) // A known: no body
            .u8(0).u32(kR).u8(3).u32(0x31000001) // R known while its body is being written
            .get();
    }
};

TEST_F(TypeLibraryTest, WorkedExampleIsWrittenByteForByte)
{
    Core::RefPtr<Root> r = workedExample();
    std::vector<std::uint8_t> bytes{0xEE, 0xEE}; // replaced, not appended to
    Serialization::saveObjectToBytes(bytes, r.get());
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(workedExampleBytes()));
    // Breaks the cycle through the third member; without it both objects would outlive the test.
    r->dropReferences();
}

TEST_F(TypeLibraryTest, WorkedExampleReadsBackWithItsSharingAndItsCycle)
{
    // The input is the handwritten stream and not the saver's output, so an error made alike in
    // saving and loading cannot cancel itself out.
    const std::vector<std::uint8_t> bytes = workedExampleBytes();
    Core::RefPtr<Root> r;
    Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value, 7u);
    // The 3 is the version byte stored behind R's key, handed on to the body when it is read.
    EXPECT_EQ(r->loadedVersion, 3u);
    auto* a = dynamic_cast<Leaf*>(r->first.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 0x0102);
    // Comparing addresses, not values, shows that the second mention of object 2 led back to the
    // Leaf already made instead of to a copy.
    EXPECT_EQ(r->second.get(), a);
    EXPECT_EQ(r->third.get(), r.get());
    // The archive is gone: only the graph's own references remain.
    EXPECT_EQ(r->referenceCount(), 2); // the target and R's own third member
    // One count each for R's first and second members; a third would mean that the loader had kept
    // a reference.
    EXPECT_EQ(a->referenceCount(), 2);
    EXPECT_EQ(ArchiveTest::g_live, 2);
    // The cycle is taken apart explicitly; counting alone would never free it.
    r->dropReferences();
}

// The outer body holds the inner object's reference and body; the inner body holds only the
// outer object's reference.
TEST_F(TypeLibraryTest, MutualReferencesWriteEachBodyOnce)
{
    // Saving goes depth first. The outer body is interrupted after its first member to write the
    // whole inner body, so the inner object's two null members come before the outer object's two.
    // The inner object's link back finds number 1 already given out and writes no body, which is
    // what ends the recursion.
    auto outer = Core::makeRef<Root>();
    auto inner = Core::makeRef<Root>();
    outer->value = 1;
    inner->value = 2;
    outer->first = inner.get();
    inner->first = outer.get();
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, outer.get());
    const std::uint32_t kR = keyOf("Root");
    const Bytes expected = Bytes()
                               .u32(kR).u8(3).u32(0x31000001).u32(1)
                               .u8(0).u32(kR).u8(3).u32(0x31000002).u32(2)
                               .u8(0).u32(kR).u8(3).u32(0x31000001)
                               .u8(0).u32(0xFFFFFFFF).u8(0).u32(0xFFFFFFFF) // inner body ends
                               .u8(0).u32(0xFFFFFFFF).u8(0).u32(0xFFFFFFFF);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));
    // The two objects hold each other, so the links must be cut before the local pointers go.
    outer->dropReferences();
    inner->dropReferences();

    Core::RefPtr<Root> loaded;
    Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
    ASSERT_TRUE(loaded);
    auto* loadedInner = dynamic_cast<Root*>(loaded->first.get());
    ASSERT_NE(loadedInner, nullptr);
    EXPECT_EQ(loadedInner->value, 2u);
    EXPECT_EQ(loadedInner->first.get(), loaded.get());
    // Cutting the inner link is enough: the outer object still holds the inner one, but no longer
    // the other way round, so releasing the loaded pointer frees both.
    loadedInner->dropReferences();
}

TEST(TypeLibrarySingleton, IsMadeByTheCreateFunctionOfItsRecord)
{
    kit::SingletonRecord& record = Serialization::TypeLibrary::singletonRecord();
    EXPECT_STREQ(record.name, "TypeLibrary");
    ASSERT_NE(record.create, nullptr);
    // The create function returns an object whose single reference belongs to the caller, which is
    // why the count is 1 here and the test has to hand the object back itself.
    auto* library = static_cast<Serialization::TypeLibrary*>(record.create());
    EXPECT_EQ(library->referenceCount(), 1);
    {
        // The replacement lasts as long as this guard. The inner block ends it before the library
        // is released below, so instance() never refers to a released object.
        const TestSupport::ReplacedInstance<Serialization::TypeLibrary> replaced(library);
        EXPECT_EQ(Serialization::TypeLibrary::instance(), library);
    }
    EXPECT_NE(Serialization::TypeLibrary::instance(), library);
    record.release(library);
}

TEST_F(TypeLibraryTest, NullIsFourBytesAndLoadsAsNull)
{
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, nullptr);
    // Only the key is written: a null has neither version byte nor number, and as the outermost
    // object it has no member version byte in front.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

    auto held = Core::makeRef<Leaf>();
    // A second pointer to the same Leaf brings its count to 2. After the load the count is back at
    // 1, so the null did not merely overwrite the pointer but gave up its reference.
    Core::RefPtr<Leaf> member = held;
    kit::MemoryStreamReader reader(bytes.data(), bytes.size());
    BinaryInArchive in(reader);
    library().loadConstruct(in, member); // a null read into a member releases what it held
    EXPECT_FALSE(member);
    EXPECT_EQ(held->referenceCount(), 1);
}

TEST_F(TypeLibraryTest, ImportsAreWrittenByNumberAndNeverWithABody)
{
    auto outside = Core::makeRef<Leaf>();
    outside->value = 99;
    auto r = Core::makeRef<Root>();
    auto a = Core::makeRef<Leaf>();
    r->first = outside.get();
    r->second = a.get();
    std::vector<std::uint8_t> bytes;
    {
        kit::ArrayStreamWriter stream(bytes);
        BinaryOutArchive out(stream);
        // The import has to be known before saving starts, since the writer decides between a
        // number with a body and an import number when it meets the object.
        out.registerImport(outside.get());
        library().saveConstruct(out, r.get());
    }
    const std::uint32_t kA = keyOf("Leaf");
    // The import still carries its key and version byte, but no value 99 follows. Imports are
    // counted apart from written objects, so the next Leaf is object 2 and not 3.
    const Bytes expected = Bytes()
                               .u32(keyOf("Root")).u8(3).u32(0x31000001)
                               .u32(0)
                               .u8(0).u32(kA).u8(1).u32(0x63000001) // import 1: no body
                               .u8(0).u32(kA).u8(1).u32(0x31000002) // numbering unchanged
                               .u16(0)
                               .u8(0).u32(0xFFFFFFFF);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));

    Core::RefPtr<Root> loaded;
    {
        kit::MemoryStreamReader reader(bytes.data(), bytes.size());
        BinaryInArchive in(reader);
        // The stream holds only the import's number, so the reader must be given the same object
        // in the same place before loading. The loaded Root then points to the very object
        // registered here.
        in.registerImport(outside.get());
        library().loadConstruct(in, loaded);
    }
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->first.get(), outside.get());
    // The second member was written with a body and therefore comes back as a new Leaf, unlike the
    // import.
    EXPECT_NE(loaded->second.get(), a.get());
    EXPECT_EQ(outside->referenceCount(), 3); // ours, r's and the loaded copy's member
    loaded->dropReferences();
    r->dropReferences();
}

TEST_F(TypeLibraryTest, StoredVersionReachesTheBodyUnchanged)
{
    // 0xF5 has its top bit set, so reading the version through a signed byte would give -11
    // instead of 245. The library passes on even a version far above the one the class has now.
    const Bytes bytes = Bytes().u32(keyOf("Leaf")).u8(0xF5).u32(0x31000001).u16(5);
    Core::RefPtr<Leaf> a;
    Serialization::loadObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), a);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->loadedVersion, 0xF5u); // one byte, taken as 0 to 255
    EXPECT_EQ(a->value, 5);
}

TEST_F(TypeLibraryTest, LoadIntoAHeldTargetOrFromNoDataChangesNothing)
{
    const std::vector<std::uint8_t> bytes = workedExampleBytes();
    auto held = Core::makeRef<Root>();
    // A target that already points somewhere is left alone; the load does not replace it although
    // the stream is valid.
    Core::RefPtr<Root> target = held;
    Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), target);
    EXPECT_EQ(target.get(), held.get());
    Core::RefPtr<Root> empty;
    // The two empty inputs are tried apart: first a good pointer with size 0, then a null pointer
    // with a size of 20. Either one must stop the load before a byte is read.
    Serialization::loadObjectFromBytes(bytes.data(), 0, empty);
    EXPECT_FALSE(empty);
    Serialization::loadObjectFromBytes(nullptr, 20, empty);
    EXPECT_FALSE(empty);
    // Only the held Root is left, so none of the three calls left an object behind.
    EXPECT_EQ(ArchiveTest::g_live, 1);
}

TEST_F(TypeLibraryTest, RecordsNobodyHoldsAreDestroyedWithTheArchive)
{
    // Root -> first: a Leaf that only the loaded Root holds; the Root itself is not kept.
    const Bytes bytes = Bytes()
                            .u32(keyOf("Root")).u8(3).u32(0x31000001)
                            .u32(1)
                            .u8(0).u32(keyOf("Leaf")).u8(1).u32(0x31000002).u16(9)
                            .u8(0).u32(0xFFFFFFFF)
                            .u8(0).u32(0xFFFFFFFF);
    {
        kit::MemoryStreamReader reader(bytes.get().data(), bytes.size());
        BinaryInArchive in(reader);
        // The call returns a plain pointer and the archive keeps the reference. The result is
        // therefore only usable while the archive lives, unless the caller takes a reference of
        // its own.
        EXPECT_NE(library().loadConstructObject(in), nullptr);
        EXPECT_EQ(ArchiveTest::g_live, 2);
    }
    EXPECT_EQ(ArchiveTest::g_live, 0);
}

// A base whose part comes before the counted part: a pointer to a Spiced is not the address
// of its counted part.
struct Flavour {
    // The virtual destructor and the member give this base a size of its own, so when it is listed
    // first the counted part of a derived object lies further on.
    virtual ~Flavour() = default;
    std::uint32_t strength = 0;
};

// An archived class whose counted base is not its first. Its address and that of its counted part
// differ, so a pointer to one cannot simply be reinterpreted as the other.
class Spiced : public Flavour, public ArchiveTest::Archived<Spiced> {
public:
    static constexpr const char* kTypeName = "Spiced";
    static constexpr std::uint32_t kTypeVersion = 0;

    // Lists only value; strength from the other base is not named, so it is neither written nor
    // read. The version is not needed, as there is just one layout.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.value);
    }

    std::uint16_t value = 0;
};

// A class one step further down. Its archived base is still instantiated for Spiced, so Hot names
// itself as the owner of its fields and brings its own type name.
class Hot : public Spiced {
public:
    using FieldOwner = Hot;
    static constexpr const char* kTypeName = "Hot";
    static constexpr std::uint32_t kTypeVersion = 0;

    // Hides the list of the base class, so the inherited value has to be named again here. The
    // body is then the u16 value followed by the u32 heat, 6 bytes.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.value, self.heat);
    }

    std::uint32_t heat = 0;
};

class SpicedHolder : public ArchiveTest::Archived<SpicedHolder> {
public:
    static constexpr const char* kTypeName = "SpicedHolder";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.spiced);
    }

    // Declared with the base type on purpose: filling it with a Hot needs a conversion from the
    // counted object to its Spiced part.
    Core::RefPtr<Spiced> spiced;
};

// A member of a base class takes objects of its derived classes at the base part's own address,
// each of them, and refuses an object of another class although that class was taken as a
// member of another base before.
TEST_F(TypeLibraryTest, BaseClassMembersTakeTheirDerivedClassesAndRefuseOthers)
{
    // Both classes are local to this test, so their keys must be registered before a stream that
    // names them is loaded.
    library().registerType<Hot>();
    library().registerType<SpicedHolder>();
    // Builds one member of Root, 26 bytes: 10 for the holder's member version, key, version and
    // number, 10 for the same about the Hot inside it, and 6 for the Hot's body.
    const auto spicedHolder = [](std::uint32_t reference, std::uint32_t hot, std::uint16_t value, std::uint32_t heat) {
        return Bytes().u8(0).u32(keyOf("SpicedHolder")).u8(0).u32(reference)
            .u8(0).u32(keyOf("Hot")).u8(0).u32(hot).u16(value).u32(heat);
    };
    // Root: a Leaf, then two holders of Hot objects.
    Bytes bytes = Bytes().u32(keyOf("Root")).u8(3).u32(0x31000001).u32(1)
                      .u8(0).u32(keyOf("Leaf")).u8(1).u32(0x31000002).u16(9);
    // Numbers follow the order of appearance, holder before content: the Root is 1 and the Leaf 2,
    // so the holders are 3 and 5 and their Hots 4 and 6.
    bytes.append(spicedHolder(0x31000003, 0x31000004, 5, 50).get());
    bytes.append(spicedHolder(0x31000005, 0x31000006, 6, 60).get());
    {
        Core::RefPtr<Root> root;
        ASSERT_TRUE(Serialization::loadCheckedObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), root).ok());
        // Pairs each Root member with the values its holder should carry. Going through two
        // holders matters, because the second Hot arrives when the same class has already been
        // accepted for this member type once.
        for (const auto& [member, value, heat] : {std::tuple{&root->second, 5, 50u}, std::tuple{&root->third, 6, 60u}}) {
            auto* holder = dynamic_cast<SpicedHolder*>(member->get());
            ASSERT_NE(holder, nullptr);
            auto* hot = dynamic_cast<Hot*>(holder->spiced.get());
            ASSERT_NE(hot, nullptr);
            // Fails if the member had been given the address of the counted part without
            // conversion, since the Spiced part starts elsewhere in the object.
            EXPECT_EQ(holder->spiced.get(), static_cast<Spiced*>(hot));
            EXPECT_EQ(hot->value, value);
            EXPECT_EQ(hot->heat, heat);
        }
        root->dropReferences();
    }
    EXPECT_EQ(ArchiveTest::g_live, 0);

    // The Leaf, taken as a plain counted object, is no Spiced.
    Bytes wrong = Bytes().u32(keyOf("Root")).u8(3).u32(0x31000001).u32(1)
                      .u8(0).u32(keyOf("Leaf")).u8(1).u32(0x31000002).u16(9);
    // The first holder is valid, so a Hot has already been accepted as a Spiced before the bad
    // reference comes.
    wrong.append(spicedHolder(0x31000003, 0x31000004, 5, 50).get());
    // The second holder refers back to object 2, the Leaf read earlier for a plain counted member.
    // The check therefore has to work for known objects too, not only for those whose body is
    // being read.
    wrong.u8(0).u32(keyOf("SpicedHolder")).u8(0).u32(0x31000005).u8(0).u32(keyOf("Leaf")).u8(1).u32(0x31000002);
    Core::RefPtr<Root> refused;
    const Serialization::LoadResult result =
        Serialization::loadCheckedObjectFromBytes(wrong.get().data(), static_cast<int>(wrong.size()), refused);
    EXPECT_EQ(result.error(), Serialization::LoadError::WrongClass) << result.describe();
    // The error comes at the last member, after a Root, a Leaf, a Hot and both holders exist. The
    // target stays empty and all of them have to be gone.
    EXPECT_FALSE(refused);
    EXPECT_EQ(ArchiveTest::g_live, 0);
}

TEST_F(TypeLibraryTest, KeysAreTheHashesOfTheRegistrationNames)
{
    // Fixed numbers pin down the hash itself. The expected streams in the other tests are built
    // with keyOf, so they alone would not show that keys in stored data no longer match.
    EXPECT_EQ(keyOf("Convoy"), 0x43050EC4u);
    EXPECT_EQ(keyOf("World"), 0x18404276u);
    EXPECT_NE(library().find(keyOf("Root")), nullptr);
    EXPECT_EQ(library().find(keyOf("Convoy")), nullptr);
    // The lookup from class to key, used for saving, is the opposite of find, used for loading. It
    // returns an optional, which is empty for a class that was never registered.
    EXPECT_EQ(library().keyFor(typeid(Root)), keyOf("Root"));
    EXPECT_FALSE(library().keyFor(typeid(Stray)).has_value());
}

TEST_F(TypeLibraryTest, RegisteringANameTwiceLeavesOneTypeInfo)
{
    library().registerType<Leaf>("Convoy");
    library().registerType<Leaf>("Convoy"); // the first support object is deleted (no leak)
    const Serialization::IBaseTypeInfo* info = library().find(keyOf("Convoy"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type(), typeid(Leaf));
    EXPECT_EQ(info->version(), Leaf::kTypeVersion);
    // Leaf was already known under its own name; the latest registration decides which key it is
    // saved under.
    EXPECT_EQ(library().keyFor(typeid(Leaf)), keyOf("Convoy"));
}

// A class registered again under a new name is saved under the new key; data written under
// the old key still loads it.
TEST_F(TypeLibraryTest, ReregisteredClassMovesToItsNewKey)
{
    // Registration adds the new key for loading and redirects the class for saving, but does not
    // take the old key away.
    library().registerType<Leaf>("LeafRenamed");
    auto a = Core::makeRef<Leaf>();
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, a.get());
    EXPECT_EQ(TestSupport::hex(bytes),
              TestSupport::hex(Bytes().u32(keyOf("LeafRenamed")).u8(1).u32(0x31000001).u16(0)));
    // Same layout as above but with the old key, as data saved before the renaming would have it.
    const Bytes old = Bytes().u32(keyOf("Leaf")).u8(1).u32(0x31000001).u16(3);
    Core::RefPtr<Leaf> loaded;
    Serialization::loadObjectFromBytes(old.get().data(), static_cast<int>(old.size()), loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->value, 3);
}

// Another class taking a registered key must not leave the first class saving through the
// second class's body.
TEST_F(TypeLibraryTest, ClassWhoseKeyWasTakenIsNoLongerSaved)
{
    // Key and class are now linked differently: the key stands for LeafHolder, so the link from
    // Leaf to that key has to go as well.
    library().registerType<LeafHolder>("Leaf");
    EXPECT_FALSE(library().keyFor(typeid(Leaf)).has_value());
    // Saving must stop here. Writing the Leaf under its former key would produce a body that is
    // later read as a LeafHolder.
    EXPECT_EXIT(
        {
            auto a = Core::makeRef<Leaf>();
            std::vector<std::uint8_t> bytes;
            Serialization::saveObjectToBytes(bytes, a.get());
        },
        ::testing::ExitedWithCode(os::kFatalExitCode), "is not registered!");
}

TEST_F(TypeLibraryTest, UnknownKeyEndsTheProcess)
{
    // Version and number are well formed, so only the key, which no class in this test is
    // registered under, can cause the failure.
    const Bytes bytes = Bytes().u32(keyOf("Convoy")).u8(6).u32(0x31000001);
    // The expected text is a regular expression looked for in the child's error output, hence the
    // escaped full stop.
    EXPECT_EXIT(
        {
            Core::RefPtr<Root> r;
            Serialization::loadObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), r);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode),
        "Error in 'Serialization::TypeLibrary::loadConstruct' :\nFailed to load_construct object\\. Type unknown!\n");
}

TEST_F(TypeLibraryTest, UnregisteredImportEndsTheProcessNamingTheClassLoad)
{
    // The key is known, so the library finds the type info for Leaf and the failure arises there.
    // That is why the message names the class template and not the library, as it does for an
    // unknown key.
    const Bytes bytes = Bytes().u32(keyOf("Leaf")).u8(1).u32(0x63000001);
    EXPECT_EXIT(
        {
            Core::RefPtr<Leaf> a;
            Serialization::loadObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), a);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode),
        "Error in 'Serialization::TypeInfo<class ArchiveTest::Leaf,class "
        "Serialization::BinaryInArchive,class Serialization::BinaryOutArchive>::load_construct' :\nYou did not "
        "register a needed import!\n");
}

// A writer that shows every byte on standard error, so that a child's output tells what was
// written before it ended.
class TracingWriter : public kit::StreamWriter {
public:
    // Keeps nothing and prints one line per byte, so the number of lines equals the number of
    // bytes the archive let through.
    void write(const void* data, std::size_t size) override
    {
        for (std::size_t i = 0; i < size; ++i) {
            std::fprintf(stderr, "wrote %02X\n", static_cast<const unsigned char*>(data)[i]);
        }
        std::fflush(stderr);
    }
};

TEST_F(TypeLibraryTest, UnregisteredClassEndsTheProcessBeforeItsKeyIsWritten)
{
    // The pattern is anchored at both ends, so exactly one traced byte may come before the error
    // text. Had the key been written before the class was looked up, further lines would stand
    // between them and the match would fail.
    EXPECT_EXIT(
        {
            auto r = Core::makeRef<Root>();
            r->first = Core::makeRef<Stray>().get();
            TracingWriter stream;
            BinaryOutArchive out(stream);
            Serialization::FieldWriter(out).field(r->first); // version byte 0, then the refusal
        },
        ::testing::ExitedWithCode(os::kFatalExitCode),
        "^wrote 00\nInternal Error\n.*Error in 'Serialization::TypeLibrary::saveConstruct' :\nThe polymorphic type you "
        "are trying to serialize is not registered!\n$");
}

} // namespace
