// Skeleton and clip files through the type library: what is written reads back the same, a
// loaded file answers its first container, and a damaged file ends in a fatal report.
#include "KitRig.h"

#include "platform/animation/Container.h"
#include "platform/animation/KitFile.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using anim::Container;
using anim::KitFile;
using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes in place with the value, lowest byte first: 0x01000000 becomes 00 00 00
// 01. The vector is not grown and the range is not checked, so at + 4 must not exceed its size.
void put32At(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t floatBits(float value)
{
    std::uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

class KitFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        KitFile::registerTypes();
        // The second call repeats the registration in the same library, so the tests of the
        // fixture also run with types registered twice.
        KitFile::registerTypes();
    }
    void TearDown() override { m_library.reset(); }

    static Bytes write(std::initializer_list<const Core::ReferencedObject*> objects)
    {
        const std::vector<const Core::ReferencedObject*> list(objects);
        return KitFile::write(list);
    }

    // A skeleton file: the container of the two-bone rig.
    static Bytes skeletonFile()
    {
        auto container = Core::makeRef<Container>();
        container->addSkeleton(KitRig::twoBones());
        return write({container.get()});
    }

    // A clip file: the container of the 2 s turn of bone 1 and its clip.
    static Bytes clipFile()
    {
        auto container = Core::makeRef<Container>();
        const auto binding = KitRig::turningBone1(2.0f, 90.0f);
        container->addBinding(binding);
        // The binding holds this clip already, so the container reaches it by two ways; the
        // read-back test relies on that to see a shared object stored once.
        container->addClip(binding->clip());
        return write({container.get()});
    }

private:
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
};

// Reads a skeleton file and a clip file back, compares them with what KitRig built, then writes
// the loaded containers again and expects identical bytes, so loading must lose nothing that
// writing records.
TEST_F(KitFiles, ReadBackWhatWasWrittenAndAnswerTheirFirstContainer)
{
    const Bytes skeletonBytes = skeletonFile();
    const auto skeletons = Container::find(skeletonBytes.data(), skeletonBytes.size());
    ASSERT_TRUE(skeletons);
    ASSERT_NE(skeletons->firstSkeleton(), nullptr);
    EXPECT_EQ(skeletons->firstBinding(), nullptr);
    EXPECT_EQ(skeletons->firstClip(), nullptr);
    EXPECT_EQ(skeletons->duration(), 0.0f);
    const anim::Skeleton& skeleton = *skeletons->firstSkeleton();
    ASSERT_EQ(skeleton.boneCount(), 2);
    EXPECT_EQ(skeleton.boneName(1), "bone1");
    EXPECT_EQ(skeleton.parent(0), -1);
    EXPECT_EQ(skeleton.parent(1), 0);
    EXPECT_EQ(skeleton.referenceTransform(1), KitRig::twoBones()->referenceTransform(1));
    EXPECT_EQ(skeleton.findBone("bone1"), 1);
    EXPECT_EQ(skeleton.findBone("bone2"), -1);
    ASSERT_EQ(skeleton.floatSlotCount(), 1);
    EXPECT_EQ(skeleton.floatSlotName(0), "blink");

    const Bytes clipBytes = clipFile();
    const auto clips = Container::find(clipBytes.data(), clipBytes.size());
    ASSERT_TRUE(clips);
    ASSERT_NE(clips->firstBinding(), nullptr);
    EXPECT_EQ(clips->firstBinding()->clip(), clips->firstClip()) << "one clip, stored once";
    EXPECT_EQ(clips->duration(), 2.0f);
    EXPECT_EQ(clips->firstBinding()->trackToBone(), std::vector<std::int32_t>{1});
    EXPECT_EQ(clips->firstClip()->keyCount(), 2);
    EXPECT_EQ(clips->firstClip()->key(1, 0), KitRig::turnAboutY(90.0f, {0, 1, 0, 0}));
    EXPECT_TRUE(clips->firstBinding()->fitsSkeleton(skeleton));

    // Written again, the same bytes.
    EXPECT_EQ(write({skeletons.get()}), skeletonBytes);
    EXPECT_EQ(write({clips.get()}), clipBytes);

    // A file may hold other objects before its container; a file without one answers none.
    const Bytes both = write({clips->firstClip(), skeletons.get()});
    // The clip stands first here, so first<Container> has to skip an object of another type to
    // reach the container.
    const KitFile file = KitFile::read(both.data(), both.size());
    EXPECT_EQ(file.objects().size(), 2u);
    ASSERT_NE(file.first<Container>(), nullptr);
    EXPECT_NE(file.first<Container>()->firstSkeleton(), nullptr);
    const Bytes bare = write({clips->firstClip()});
    EXPECT_FALSE(Container::find(bare.data(), bare.size()));
    EXPECT_FALSE(Container::find(nullptr, 0));
}

// The body offsets below follow the layouts the classes state: the head of a top-level object
// is 9 bytes (type key, version, reference).
TEST_F(KitFiles, DamagedCountsAndIndicesAreFatal)
{
    auto skeleton = KitRig::twoBones();
    const Bytes skeletonBytes = write({skeleton.get()});
    // Nine bytes of head, then the skeleton's version byte: the count is at 10. Bone 0 starts at
    // 14 and takes 55 bytes, which puts the parent of bone 1 at 81.
    const std::size_t boneCount = 9 + 1;
    // Bone 0 of the two-bone rig: version, name "root" (1 + 4 + 5), parent, ten floats.
    const std::size_t bone1Parent = boneCount + 4 + (1 + 10 + 4 + 40) + 1 + (1 + 4 + 6);
    // Bone 1 ends after its parent and ten floats, at 81 + 4 + 40 = 125; one more byte comes
    // before the slot count, which is at 126.
    const std::size_t slotCount = bone1Parent + 4 + 40 + 1;

    const auto binding = KitRig::turningBone1(2.0f, 90.0f);
    const Bytes clipBytes = write({binding->clip()});
    // The four words of the clip follow its head without a gap: 9, 13, 17 and 21. After the key
    // count comes one byte, then the count of transform values at 26.
    const std::size_t duration = 9;
    const std::size_t transformTracks = 13;
    const std::size_t floatTracks = 17;
    const std::size_t keys = 21;
    const std::size_t transformValues = 26;

    const Bytes bindingBytes = write({binding.get()});
    // The clip's body follows the binding's version byte and the clip's head.
    const std::size_t clipReference = 9 + 1;
    // Takes the length of the clip's body from the clip written alone, so the offset holds however
    // many keys the clip has. The word here is the list's count; its first entry is 4 bytes on.
    const std::size_t boneList = 9 + 1 + 9 + (clipBytes.size() - 9) + 1;

    struct Case {
        const char* name;
        const Bytes& file;
        std::size_t offset;
        std::uint32_t word;
        const char* report;
    };
    // The words are raw 32-bit patterns: 0xFFFFFFFE reads as parent -2 and 0xFFFFFFF0 as bone -16,
    // while -1 stays valid as the parent of a root. Parent 1 on bone 1 names the bone itself,
    // which does not come before it. A bone list of 2 gets past the check against the data left
    // but does not match the one track.
    const Case cases[] = {
        {"bone count past the data", skeletonBytes, boneCount, 0x01000000,
         "Error in 'anim::Skeleton::load' :\nbone count larger than the data left"},
        {"a parent after its bone", skeletonBytes, bone1Parent, 1,
         "Error in 'anim::Skeleton::load' :\nbone parent does not come before its bone"},
        {"a parent below -1", skeletonBytes, bone1Parent, 0xFFFFFFFE,
         "Error in 'anim::Skeleton::load' :\nbone parent does not come before its bone"},
        {"float slot count past the data", skeletonBytes, slotCount, 0x00100000,
         "Error in 'anim::Skeleton::load' :\nfloat slot count larger than the data left"},
        {"a duration that is no number", clipBytes, duration, floatBits(NAN),
         "Error in 'anim::Clip::load' :\nclip duration is not a time"},
        {"a negative duration", clipBytes, duration, floatBits(-1.0f),
         "Error in 'anim::Clip::load' :\nclip duration is not a time"},
        {"tracks without keys", clipBytes, keys, 0, "Error in 'anim::Clip::load' :\nclip tracks without keys"},
        {"keys past the data", clipBytes, keys, 0x10000000,
         "Error in 'anim::Clip::load' :\nkey count larger than the data left"},
        {"tracks past the data", clipBytes, transformTracks, 0xFFFFFFFF,
         "Error in 'anim::Clip::load' :\nkey count larger than the data left"},
        {"float tracks past the data", clipBytes, floatTracks, 0x40000000,
         "Error in 'anim::Clip::load' :\nkey count larger than the data left"},
        {"key values that do not match the tracks", clipBytes, transformValues, 19,
         "Error in 'anim::Clip::load' :\nkey values do not match the tracks"},
        {"a binding without its clip", bindingBytes, clipReference, 0xFFFFFFFF,
         "Error in 'anim::Binding::load' :\nbinding without its clip"},
        {"a bone list longer than the tracks", bindingBytes, boneList, 2,
         "Error in 'anim::Binding::load' :\nbone list does not match the clip's tracks"},
        {"a bone list past the data", bindingBytes, boneList, 0x20000000,
         "Error in 'anim::Binding::load' :\ntrack count larger than the data left"},
        {"a bone below -1", bindingBytes, boneList + 4, 0xFFFFFFF0,
         "Error in 'anim::Binding::load' :\ntrack bound below -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so one field at a time is wrong and the report can come
        // from that field's check.
        Bytes bytes = c.file;
        put32At(bytes, c.offset, c.word);
        // The read runs in a child process, so the loop goes on after the fatal end; the report is
        // matched as a regular expression against the child's stderr.
        EXPECT_DEATH(KitFile::read(bytes.data(), bytes.size()), c.report);
    }

    // The undamaged files read, a cut one does not; nor does an object of a type not registered.
    EXPECT_EQ(KitFile::read(skeletonBytes.data(), skeletonBytes.size()).objects().size(), 1u);
    EXPECT_EQ(KitFile::read(bindingBytes.data(), bindingBytes.size()).objects().size(), 1u);
    const Bytes file = clipFile();
    EXPECT_DEATH(KitFile::read(file.data(), file.size() - 3), "loadBinary failed");
    Bytes unknown = skeletonBytes;
    // Offset 0 is the type key in the first object's head.
    put32At(unknown, 0, 0x12345678);
    EXPECT_DEATH(KitFile::read(unknown.data(), unknown.size()), "Type unknown!");
}

} // namespace
