// Missions and their objects, the town condition, pirate clan infos and ports: operations,
// bodies and older layouts.
#include "database/Holder.h"
#include "database/LiveObjects.h"
#include "database/MissionSamples.h"
#include "database/Teardown.h"
#include "services/serialization/ObjectBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Database::Dataset;
using Database::Mission;
using Database::MissionObjects;
using Database::PirateInfo;
using Database::Port;
using Database::SeaMapCell;
using Database::Town;
using Database::TownCondition;
using Serialization::LoadError;
using Serialization::LoadResult;

// Holds the helpers by which the tests here turn records into bytes and back. They are static and
// keep no state, so what passes from a save to a load is the byte vector alone.
class MissionTest : public RecordTest::DatabaseFixture {
protected:
    // Returns the loader's result and hands the object out through the reference argument, so a
    // test can check both the error and that a refused stream leaves the reference null. The
    // loader takes an int length, hence the cast from the vector's size.
    template <class T>
    static LoadResult loadChecked(const std::vector<std::uint8_t>& bytes, Core::RefPtr<T>& loaded)
    {
        return Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
    }

    // Saves into a fresh vector on each call, which lets a test compare two saves byte for byte or
    // cut and patch one copy without touching another.
    template <class T>
    static std::vector<std::uint8_t> bytesOf(const Core::RefPtr<T>& object)
    {
        std::vector<std::uint8_t> bytes;
        Serialization::saveObjectToBytes(bytes, object.get());
        return bytes;
    }

    // The returned reference is the only owner, so the town goes when the caller's reference does.
    // The rank goes through its setter, while index and region are plain fields.
    static Core::RefPtr<Town> makeTown(std::uint8_t index, std::uint8_t region, std::uint32_t rank)
    {
        auto town = Core::makeRef<Town>();
        town->index = index;
        town->region = region;
        town->setRankValue(rank);
        return town;
    }
};

// Stream head (key, type version, reference), body head, kind key, two null references, state.
constexpr std::size_t kMissionObjectsVersionAt = 4 + 1 + 4 + 1 + 4 + 4 + 5 + 5 + 4;

// Pins the values a mission has before anything is assigned. The object value starts at
// 0xFFFFFFFF, not 0, whereas releaseReferences leaves 0 there, so an emptied mission differs from
// a new one.
TEST_F(MissionTest, NewMissionHasItsDefaults)
{
    auto mission = Core::makeRef<Mission>();
    EXPECT_EQ(mission->kindKey(), 0u);
    EXPECT_EQ(mission->trader(), nullptr);
    EXPECT_EQ(mission->homeTown(), nullptr);
    EXPECT_EQ(mission->state(), 3u);
    EXPECT_EQ(mission->objects().value, 0xFFFFFFFFu);
    EXPECT_EQ(mission->objects().townCondition.word, 0u);
    EXPECT_EQ(mission->objects().changeWord, 0u);
}

// Checks that an assigned mission holds counted references of its own and that its objects are
// copied by value, with all change bits set afterwards.
TEST_F(MissionTest, AssignTakesReferencesAndCopiesTheObjects)
{
    // Stands outside the inner block so that the count is read after the block's references are
    // gone. Records that still held each other would show up as a count above 0.
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<Mission> mission = MissionSamples::mission();
        const MissionObjects& objects = mission->objects();
        EXPECT_EQ(mission->kindKey(), 0xC0FFEEu);
        ASSERT_NE(mission->homeTown(), nullptr);
        // Compares addresses: the mission and its trader must share one town record, not two equal
        // ones.
        EXPECT_EQ(mission->homeTown(), mission->trader()->homeTown.get());
        EXPECT_EQ(objects.listA.size(), 2u);
        EXPECT_EQ(objects.listD, (std::vector<std::uint32_t>{1, 2, 0xFFFFFFFF}));
        EXPECT_EQ(objects.value, 12u);
        EXPECT_EQ(objects.thirdValue, 99u);
        EXPECT_EQ(objects.changeWord, MissionObjects::kAllChanged);

        // The sample's own copy is gone: the mission alone keeps the port alive.
        ASSERT_EQ(objects.listB.size(), 1u);
        EXPECT_EQ(objects.listB[0]->referenceCount(), 1u);
        // The records refer to each other, so they are taken apart before the last outside
        // reference goes. The count below then proves that nothing is left.
        Database::takeApart(mission.get());
    }
    EXPECT_EQ(live.count(), 0);
}

// Covers source and target being the same object. An assign that emptied its lists before reading
// the source would lose the entries and, with them, the last references to the town.
TEST_F(MissionTest, AssigningObjectsToThemselvesKeepsEveryRecordAlive)
{
    // Lives outside the block below, so once the local town reference ends, the two list entries
    // are the sole owners and the expected count is 2: one from listA and one from listC.
    MissionObjects objects;
    {
        auto town = Core::makeRef<Town>();
        objects.listA.emplace_back(town.get());
        objects.listC.emplace_back(town.get());
    }
    objects.listD = {4, 5};
    objects.assign(objects);
    ASSERT_EQ(objects.listA.size(), 1u);
    EXPECT_EQ(objects.listA[0]->referenceCount(), 2u);
    EXPECT_EQ(objects.listA[0], objects.listC[0]);
    EXPECT_EQ(objects.listD, (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(objects.changeWord, MissionObjects::kAllChanged);
}

// Clearing a condition whose word is already 0 must leave the change word alone. Otherwise a call
// without effect would be reported as a change.
TEST_F(MissionTest, ClearTownConditionMarksOnlyAConditionThatWasSet)
{
    MissionObjects objects;
    objects.clearTownCondition();
    EXPECT_EQ(objects.changeWord, 0u);

    // Writes the field directly, without a setter, so the bit expected below can only come from
    // clearTownCondition.
    objects.townCondition = TownCondition::make(TownCondition::kTownIndex, 7);
    objects.clearTownCondition();
    EXPECT_EQ(objects.townCondition.word, 0u);
    EXPECT_EQ(objects.changeWord, MissionObjects::kTownConditionChanged);
}

// Separates two steps: releaseReferences empties the lists and zeroes the values but keeps the
// capacity, and freeObjectLists then gives the storage back.
TEST_F(MissionTest, ReleaseReferencesEmptiesTheMissionButKeepsTheListsStorage)
{
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<Mission> mission = MissionSamples::mission();
        // Taken before the release because the mission drops its own pointer there. Without this
        // reference the test could no longer reach the trader to take it apart at the end.
        const Core::RefPtr<Database::Trader> trader(mission->trader());
        // The capacities are noted while the lists are full. An empty list alone would not show
        // whether its storage was kept.
        const std::size_t capacityA = mission->objects().listA.capacity();
        const std::size_t capacityD = mission->objects().listD.capacity();
        mission->releaseReferences();
        const MissionObjects& objects = mission->objects();
        EXPECT_EQ(mission->trader(), nullptr);
        EXPECT_EQ(mission->homeTown(), nullptr);
        EXPECT_TRUE(objects.listA.empty() && objects.listB.empty() && objects.listC.empty() && objects.listD.empty() &&
                    objects.listE.empty());
        EXPECT_EQ(objects.townCondition.word, 0u);
        // The release sets 0 here, not the 0xFFFFFFFF of a new mission.
        EXPECT_EQ(objects.value, 0u);
        EXPECT_EQ(objects.thirdValue, 0u);
        EXPECT_EQ(objects.listA.capacity(), capacityA);
        EXPECT_EQ(objects.listD.capacity(), capacityD);
        mission->freeObjectLists();
        EXPECT_EQ(mission->objects().listA.capacity(), 0u);
        Database::takeApart(trader.get()); // the mission no longer reaches it
    }
    EXPECT_EQ(live.count(), 0);
}

// Loads a saved mission and saves it again. Equal bytes cover the fields that have no check of
// their own here.
TEST_F(MissionTest, MissionRoundTripsWithTheChangeWordCleared)
{
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<Mission> mission = MissionSamples::mission();
        const std::vector<std::uint8_t> bytes = bytesOf(mission);
        // The bytes must be taken first, since taking the records apart breaks the links that the
        // stream has to carry.
        Database::takeApart(mission.get());

        Core::RefPtr<Mission> loaded;
        const LoadResult result = loadChecked(bytes, loaded);
        ASSERT_TRUE(result.ok()) << result.describe();
        // The sample was saved with all change bits set, yet the loaded mission has none. As both
        // give the same bytes, the change word has no influence on the stream.
        EXPECT_EQ(loaded->objects().changeWord, 0u);
        EXPECT_EQ(loaded->objects().thirdValue, 99u);
        EXPECT_EQ(loaded->objects().townCondition, TownCondition::make(TownCondition::kRegion, 2));
        ASSERT_EQ(loaded->objects().listA.size(), 2u);
        // Tests identity across the stream: a record referred to from two places must load as one
        // object, not as two copies.
        EXPECT_EQ(loaded->objects().listA[0].get(), loaded->homeTown());
        EXPECT_EQ(bytesOf(loaded), bytes);
        Database::takeApart(loaded.get());
    }
    EXPECT_EQ(live.count(), 0);
}

// Builds an older stream from a current one by patching the version byte and cutting the tail,
// then uses the same bytes to test a version that is too new.
TEST_F(MissionTest, ObjectsLayoutZeroLoadsWithThirdValueZero)
{
    auto mission = Core::makeRef<Mission>();
    mission->setState(Mission::kStateSucceeded);
    mission->objects().listD = {6};
    mission->objects().value = 40;
    // A conspicuous value that differs from 0, so that the 0 expected after loading cannot be this
    // value carried over.
    mission->objects().thirdValue = 0x5A5A5A5A;
    std::vector<std::uint8_t> bytes = bytesOf(mission);
    // Both asserts check the computed offset before it is used. It comes to 32, and the state
    // fills the four bytes before it, so its low byte is at 28. If the layout ahead of it shifts,
    // the test stops here instead of patching some other byte.
    ASSERT_EQ(bytes[kMissionObjectsVersionAt], MissionObjects::kLayoutVersion);
    ASSERT_EQ(bytes[kMissionObjectsVersionAt - 4], Mission::kStateSucceeded);

    bytes[kMissionObjectsVersionAt] = 0;
    bytes.resize(bytes.size() - 4); // no third value in layout 0
    Core::RefPtr<Mission> loaded;
    const LoadResult result = loadChecked(bytes, loaded);
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(loaded->objects().thirdValue, 0u);
    EXPECT_EQ(loaded->objects().value, 40u);
    EXPECT_EQ(loaded->objects().listD, (std::vector<std::uint32_t>{6}));
    EXPECT_EQ(loaded->state(), Mission::kStateSucceeded);

    // One above the current layout. The stream is still four bytes short, but the expected error
    // names the version, so that must be judged before the missing bytes matter.
    bytes[kMissionObjectsVersionAt] = MissionObjects::kLayoutVersion + 1;
    Core::RefPtr<Mission> refused;
    EXPECT_EQ(loadChecked(bytes, refused).error(), LoadError::NewerVersion);
    EXPECT_FALSE(refused);
}

// A new mission already has the state kStateNew, so setting it again is no change and marks
// nothing. Only the move to kStateFailed sets the bit.
TEST_F(MissionTest, SetStateMarksOnlyAChange)
{
    auto mission = Core::makeRef<Mission>();
    mission->setState(Mission::kStateNew);
    EXPECT_EQ(mission->changeBits(), 0u);
    mission->setState(Mission::kStateFailed);
    EXPECT_EQ(mission->changeBits(), Mission::kStateChanged);
}

TEST_F(MissionTest, TownConditionMatchesByKind)
{
    // Kind and value build the condition; index, region and rank build the town it is tested
    // against.
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint32_t value;
        std::uint8_t index, region;
        std::uint32_t rank;
        bool matches;
    };
    // The wide values guard against comparing low bytes only. 300 & 0xFF is 44, so the town has
    // index 44 and a truncating comparison would match; 0x104 likewise ends in 4, the town's
    // region. The first row fills all 24 value bits, which must come back from value() unchanged
    // beside the kind.
    const Case cases[] = {
        {"every town", 0, 0xFFFFFF, 1, 1, 0, true},
        {"its index", 1, 7, 7, 0, 0, true},
        {"another index", 1, 8, 7, 0, 0, false},
        {"index 300 is no byte", 1, 300, 300 & 0xFF, 0, 0, false},
        {"its region", 2, 4, 0, 4, 0, true},
        {"another region", 2, 3, 0, 4, 0, false},
        {"region above a byte", 2, 0x104, 0, 4, 0, false},
        {"highest rank, value unused", 3, 0, 0, 0, 3, true},
        {"below the highest rank", 3, 2, 0, 0, 2, false},
        {"rank at least, equal", 4, 2, 0, 0, 2, true},
        {"rank at least, above", 4, 1, 0, 0, 3, true},
        {"rank at least, below", 4, 3, 0, 0, 2, false},
        {"unknown kind", 5, 0, 0, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::RefPtr<Town> town = makeTown(c.index, c.region, c.rank);
        const TownCondition condition = TownCondition::make(c.kind, c.value);
        EXPECT_EQ(condition.kind(), c.kind);
        EXPECT_EQ(condition.value(), c.value);
        EXPECT_EQ(condition.matches(town.get()), c.matches);
        // Asked for each kind, including the one that accepts every town: without a town there is
        // no match.
        EXPECT_FALSE(condition.matches(nullptr));
    }
}

// Follows the reference a clan info holds on its record: close takes one, and found drops it again
// while resetting the end value.
TEST_F(MissionTest, PirateInfoFoundsAndClosesAClan)
{
    RecordTest::LiveObjects live;
    {
        auto info = Core::makeRef<PirateInfo>();
        EXPECT_EQ(info->cell(), SeaMapCell{});
        EXPECT_EQ(info->record(), nullptr);

        auto town = Core::makeRef<Town>();
        // A plain town serves as the record here. Its count rises from 1 to 2, which shows that
        // the info owns a reference and not just a pointer.
        info->close(town.get(), 9);
        EXPECT_EQ(info->record(), town.get());
        EXPECT_EQ(town->referenceCount(), 2u);
        EXPECT_EQ(info->endValue(), 9u);

        // Founding after a close has to clear what the close left, or the new clan would start
        // with the old record and the end value 9.
        info->found(4, 1024);
        EXPECT_EQ(town->referenceCount(), 1u);
        EXPECT_EQ(info->record(), nullptr);
        EXPECT_EQ(info->clanValue(), 4u);
        EXPECT_EQ(info->foundingStep(), 1024u);
        EXPECT_EQ(info->endValue(), 0u);
        EXPECT_EQ(info->fourthValue(), 0u);
    }
    EXPECT_EQ(live.count(), 0);
}

// Compares the written body with literal bytes, so a changed order or width shows even if saving
// and loading change together. Numbers have their low byte first: 0x2233 is written as 33 22 0 0.
TEST_F(MissionTest, PirateInfoBodyHasNoHeadAndANullRecordKey)
{
    auto info = Core::makeRef<PirateInfo>();
    info->found(0x11, 0x2233);
    const std::vector<std::uint8_t> bytes = bytesOf(info);
    // Stream head, then the four values, the cell behind its version byte and the null record.
    const std::vector<std::uint8_t> body = {0x11, 0, 0, 0, 0x33, 0x22, 0,    0,    0, 0,    0,    0,    0,
                                            0,    0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Sixteen bytes of values, five for the cell and five for the null record make 26, so the
    // stream has 35 bytes. The assert also keeps the slice below inside the vector.
    ASSERT_EQ(bytes.size(), 9 + body.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 9, bytes.end()), body);

    Core::RefPtr<PirateInfo> loaded;
    ASSERT_TRUE(loadChecked(bytes, loaded).ok());
    EXPECT_EQ(loaded->record(), nullptr);
    EXPECT_EQ(loaded->foundingStep(), 0x2233u);
    EXPECT_EQ(loaded->cell(), SeaMapCell{});
}

// Makes the trader own an info whose record is that same trader. Reference counts alone cannot
// free such a ring, so takeApart has to break it, both for the built records and for the loaded
// ones.
TEST_F(MissionTest, AClanWhoseRecordHoldsItComesApart)
{
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<Database::Trader> pirates = DatabaseSamples::pirates();
        const Core::RefPtr<Database::PirateInfo> info = pirates->takePirateInfo();
        info->close(pirates.get(), 3);
        pirates->setPirateInfo(info.get());
        const std::vector<std::uint8_t> bytes = bytesOf(pirates);
        Database::takeApart(pirates.get());

        Core::RefPtr<Database::Trader> loaded;
        ASSERT_TRUE(loadChecked(bytes, loaded).ok());
        // The ring must be closed again on the loaded trader itself, not on a second copy of it.
        EXPECT_EQ(loaded->pirateInfo()->record(), loaded.get());
        Database::takeApart(loaded.get());
    }
    EXPECT_EQ(live.count(), 0);
}

TEST_F(MissionTest, PortSetLevelClampsAndTruncates)
{
    struct Case {
        float value;
        std::uint8_t size;
        float relSize;
    };
    // The level is held between 1.0 and 5.9, and the size is its whole part: 3.7 gives 3, while
    // 7.0 becomes 5.9 and so 5. NaN compares false with everything, so plain range checks could
    // let it through; it must end at 1.
    const Case cases[] = {
        {0.5f, 1, 1.0f},
        {1.0f, 1, 1.0f},
        {3.7f, 3, 3.7f},
        {5.9f, 5, 5.9f},
        {7.0f, 5, 5.9f},
        {-2.0f, 1, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto port = Core::makeRef<Port>();
        port->setLevel(c.value);
        EXPECT_EQ(port->size(), c.size);
        EXPECT_EQ(port->relSize(), c.relSize);
    }
}

TEST_F(MissionTest, PortInitializeResetsItsCounters)
{
    Core::RefPtr<Port> port = MissionSamples::port();
    // The arguments differ from one another, so a mix-up between them would show in the checks
    // below.
    port->initialize(nullptr, 1, 3, {2, 4}, {6, 8}, {5, 6}, 77);
    EXPECT_EQ(port->definitionIndex(), 1);
    EXPECT_EQ(port->group(), 3);
    EXPECT_EQ(port->goodsB(), (Port::GoodPair{6, 8}));
    EXPECT_EQ(port->cell(), (SeaMapCell{5, 6}));
    EXPECT_EQ(port->valueA(), 77);
    EXPECT_EQ(port->amountsA(), (std::array<std::uint32_t, 2>{}));
    EXPECT_EQ(port->pairB(), (std::array<std::uint32_t, 2>{}));
    EXPECT_EQ(port->visit(), 0u);
    EXPECT_EQ(port->size(), 1);
    EXPECT_EQ(port->relSize(), 1.0f);
    EXPECT_NE(port->linked(), nullptr) << "initialize leaves the linked record";
    // Needed because initialize has kept the linked record, which would otherwise still be tied to
    // the port.
    Database::takeApart(port.get());
}

// Stream head, body head, the null world reference.
constexpr std::size_t kPortLinkedAt = 4 + 1 + 4 + 1 + 4 + 5;

TEST_F(MissionTest, PortVersionZeroHasNoLinkedRecord)
{
    Core::RefPtr<Port> port = MissionSamples::port();
    // With a null link the reference takes exactly the five bytes erased below, and a port loaded
    // without one can be saved to the same bytes as the current port.
    port->setLinked(nullptr);
    const std::vector<std::uint8_t> current = bytesOf(port);
    ASSERT_EQ(current[4], Port::kTypeVersion);

    std::vector<std::uint8_t> old = current;
    // Offset 4 is the type version, right after the four-byte key. Version byte and body must
    // change together, or the loader would read the following fields five bytes off.
    old[4] = 0;
    old.erase(old.begin() + kPortLinkedAt, old.begin() + kPortLinkedAt + 5);
    Core::RefPtr<Port> loaded;
    const LoadResult result = loadChecked(old, loaded);
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(loaded->linked(), nullptr);
    EXPECT_EQ(loaded->valueA(), 0xBEEF);
    EXPECT_EQ(loaded->relSize(), 3.7f);
    // Saving writes the current version whatever version was loaded, so the null link appears
    // again and the bytes agree with the unpatched stream.
    EXPECT_EQ(bytesOf(loaded), current);
}

TEST_F(MissionTest, PortFixedArrayLongerThanTwoIsRefused)
{
    Core::RefPtr<Port> port = MissionSamples::port();
    port->setLinked(nullptr);
    const std::vector<std::uint8_t> bytes = bytesOf(port);
    // After the linked reference: the cell behind its version byte, valueA and three bytes.
    const std::size_t goodsAt = kPortLinkedAt + 5 + 5 + 2 + 3;
    // The four lengths lie at 34, 40, 46 and 58. Each is raised on its own, because every array
    // has to refuse a wrong length by itself.
    for (const std::size_t at : {goodsAt, goodsAt + 6, goodsAt + 12, goodsAt + 12 + 12}) {
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> damaged = bytes;
        // Makes sure that the byte about to be damaged really is a length of 2.
        ASSERT_EQ(damaged[at], 2);
        damaged[at] = 3;
        // Created while the port above is alive and still expected to read 0, so it counts from
        // its own construction: what must be gone is whatever the refused load had made.
        RecordTest::LiveObjects live;
        Core::RefPtr<Port> loaded;
        EXPECT_EQ(loadChecked(damaged, loaded).error(), LoadError::Malformed);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(live.count(), 0);
    }
}

} // namespace
