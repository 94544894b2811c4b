/*
 * Checks the rules that records share: who owns them, how change bits gather and are cleared, and
 * what survives a save and a load. Most tests count references or live records, so a record left
 * over in one shows up as a wrong g_live. Worlds from smallWorld contain cycles and have to be
 * taken apart before their last reference goes. The last two tests cover the factory's path
 * through the singleton list and the starting state of an event.
 */
#include "TestRecords.h"
#include "database/DatasetFactory.h"
#include "database/Events/Event.h"
#include "platform/kit/SingletonList.h"
#include "services/serialization/ObjectBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using RecordTest::Town;
using RecordTest::World;

class DataTest : public RecordTest::RecordFixture {};

TEST_F(DataTest, FreshRecordHasCountOneNoChangeBitsAndIdZero)
{
    // A plain new already carries one reference, held here by no RefPtr, so the test must give it
    // back itself.
    auto* town = new Town();
    EXPECT_EQ(town->referenceCount(), 1);
    EXPECT_EQ(town->changeBits(), 0u);
    EXPECT_EQ(town->id(), 0u);
    town->removeReference();
    EXPECT_EQ(RecordTest::g_live, 0);
}

TEST_F(DataTest, ChangeBitsAccumulateUntilTheSynchronisationClearsThem)
{
    auto town = Core::makeRef<Town>();
    town->markChanged(0x2);
    town->markChanged(0x80);
    // Marking the same bit again changes nothing, because bits are combined and not added: 0x2 and
    // 0x80 give 0x82.
    town->markChanged(0x2);
    EXPECT_EQ(town->changeBits(), 0x82u);
    town->clearChangeBits();
    EXPECT_EQ(town->changeBits(), 0u);
}

TEST_F(DataTest, AssigningTheHeldRecordKeepsItsCount)
{
    auto world = Core::makeRef<World>();
    auto town = Core::makeRef<Town>();
    world->capital = town.get();
    EXPECT_EQ(town->referenceCount(), 2);
    // The slot gives up one reference and takes one on the same record, so the count stays at 2,
    // for the local and the slot.
    world->capital = town.get();
    EXPECT_EQ(town->referenceCount(), 2);
}

TEST_F(DataTest, LastReleaseRunsTheDestructorWhichReleasesWhatTheRecordHeld)
{
    auto* world = new World();
    auto town = Core::makeRef<Town>();
    world->capital = town.get();
    world->towns.push_back(town);
    // The three references are the local, the capital and the array entry. Releasing the world
    // drops the last two, and the town lives on through the local.
    EXPECT_EQ(town->referenceCount(), 3);
    world->removeReference();
    EXPECT_EQ(town->referenceCount(), 1);
    EXPECT_EQ(RecordTest::g_live, 1);
}

TEST_F(DataTest, RecordArraysRemoveWithOrWithoutKeepingTheOrder)
{
    Database::RecordArray<Town> array;
    std::vector<Town*> towns;
    for (int i = 0; i < 4; ++i) {
        auto town = Core::makeRef<Town>();
        town->setId(static_cast<std::uint32_t>(i));
        towns.push_back(town.get());
        array.push_back(town);
    }
    auto ids = [&array] {
        std::vector<std::uint32_t> out;
        for (const auto& t : array) {
            out.push_back(t->id());
        }
        return out;
    };
    // The last record moves into the gap: 0, 1, 2, 3 becomes 0, 3, 2. The ordered removal below
    // shifts the others down instead.
    Database::removeUnordered(array, 1);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{0, 3, 2}));
    Database::removeOrdered(array, 0);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{3, 2}));
    // Index 1 is the last entry by now, so there is nothing to move into its place and the array
    // just gets shorter.
    Database::removeUnordered(array, 1);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(RecordTest::g_live, 1);
    array.clear();
    EXPECT_EQ(RecordTest::g_live, 0);
}

// What the synchronisation of clients does with the change bits, as a test double: it sends
// the word and the fields, then clears the word. Saving never carries the bits.
TEST_F(DataTest, SavedRecordsComeBackWithTheirIdButWithoutChangeBits)
{
    auto world = smallWorld();
    world->markChanged(0x10);
    world->towns[0]->markChanged(0x4);
    std::vector<std::uint8_t> bytes;
    // The bytes are written while both change words are still set. The zeros after loading thus
    // show that the bits are not stored, not that they had been cleared before.
    Serialization::saveObjectToBytes(bytes, world.get());

    struct SyncDouble {
        std::vector<std::uint32_t> sent;
        void sync(Database::Data& record)
        {
            if (record.changeBits() != 0) {
                sent.push_back(record.changeBits());
                record.clearChangeBits();
            }
        }
    } sync;
    sync.sync(*world);
    sync.sync(*world->towns[0]);
    sync.sync(*world->towns[1]);
    // The second town was not marked, so it sends nothing and the list has two entries for three
    // records.
    EXPECT_EQ(sync.sent, (std::vector<std::uint32_t>{0x10, 0x4}));
    EXPECT_EQ(world->changeBits(), 0u);

    Core::RefPtr<World> loaded;
    Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->id(), 1u);
    EXPECT_EQ(loaded->changeBits(), 0u);
    ASSERT_EQ(loaded->towns.size(), 2u);
    EXPECT_EQ(loaded->towns[0]->id(), 10u);
    EXPECT_EQ(loaded->towns[0]->changeBits(), 0u);
    EXPECT_EQ(loaded->towns[1]->id(), 11u);
    takeApart(*loaded);
    takeApart(*world);
}

TEST(DatasetFactory, IsCreatedAndReleasedThroughItsSingletonRecord)
{
    kit::SingletonRecord& record = Database::DatasetFactory::singletonRecord();
    EXPECT_STREQ(record.name, "DatasetFactory");
    ASSERT_EQ(Database::DatasetFactory::instance(), nullptr);
    // The order matters: the record must be on the list before createAll, and the instance is
    // released before the record is taken off. The list is shared, so the test leaves it as it
    // found it.
    kit::SingletonList::push(record);
    kit::SingletonList::createAll();
    ASSERT_NE(Database::DatasetFactory::instance(), nullptr);
    EXPECT_EQ(Database::DatasetFactory::instance()->referenceCount(), 1);
    kit::SingletonList::releaseAll();
    EXPECT_EQ(Database::DatasetFactory::instance(), nullptr);
    kit::SingletonList::remove(record);
}

// An event with no fields of its own: fields passes on just the base part, and the constructor
// hands its kind to the base. That leaves the state set by Event itself to be tested.
class MissionIdle : public Database::Record<MissionIdle, Database::Event> {
public:
    static constexpr std::uint32_t kKind = 19;
    MissionIdle() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

TEST(Event, NewEventHasItsKindAndIsNotScheduled)
{
    auto event = Core::makeRef<MissionIdle>();
    EXPECT_EQ(event->kind(), 19u);
    // The mark for not scheduled is 0xFFFFFFFF and not 0, so a due time must be compared with the
    // constant and not tested for zero.
    EXPECT_EQ(event->dueTime(), Database::Event::kNotScheduled);
    EXPECT_EQ(event->dueTime(), 0xFFFFFFFFu);
    event->setDueTime(93440);
    EXPECT_EQ(event->dueTime(), 93440u);
    event->releaseHeldRecords(); // holds none
    EXPECT_EQ(event->id(), 0u);
}

} // namespace
