// Whole worlds: the fixture world holding a record of every registered class and a world of
// realistic size save, load and save again to the same bytes and come apart completely; damaged
// copies of the fixture world are refused with a reason or load a world that saves and comes
// apart cleanly.
#include "Holder.h"
#include "LiveObjects.h"
#include "WorldSamples.h"
#include "database/DatabaseTypes.h"
#include "database/Teardown.h"
#include "database/World/World.h"
#include "services/serialization/ObjectBytes.h"
#include "support/WorldGenerator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Database::World;
using Serialization::LoadError;
using Serialization::LoadResult;

class WholeWorldTest : public RecordTest::DatabaseFixture {
protected:
    static std::vector<std::uint8_t> savedAndTakenApart(Core::RefPtr<World> world)
    {
        std::vector<std::uint8_t> bytes = save(*world);
        world->destroyContents();
        return bytes;
    }

    // Save, load (checked and as game data), save again; each loaded world comes apart through
    // its own teardown.
    static void expectRoundTrip(const std::vector<std::uint8_t>& bytes)
    {
        for (const bool checked : {true, false}) {
            SCOPED_TRACE(checked ? "checked" : "game data");
            RecordTest::LiveObjects live;
            {
                Core::RefPtr<World> loaded = checked ? loadChecked<World>(bytes) : loadGameData<World>(bytes);
                ASSERT_TRUE(loaded);
                EXPECT_TRUE(save(*loaded) == bytes) << "saved again differently";
                loaded->destroyContents();
                EXPECT_EQ(loaded->referenceCount(), 1u);
            }
            EXPECT_EQ(live.count(), 0) << "records outlived the world's teardown";
        }
    }
};

TEST_F(WholeWorldTest, FixtureWorldHoldsARecordOfEveryRegisteredClass)
{
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<World> world = WorldSamples::fixtureWorld();
        std::set<std::uint32_t> keys;
        for (const Database::Data* record : WorldSamples::reachableRecords(*world)) {
            keys.insert(Serialization::TypeLibrary::instance()->keyFor(typeid(*record)).value_or(0));
        }
        for (const char* name : Database::databaseTypeNames()) {
            EXPECT_TRUE(keys.contains(keyOf(name))) << name << " is missing from the fixture world";
        }
        world->destroyContents();
    }
    EXPECT_EQ(live.count(), 0);
}

TEST_F(WholeWorldTest, FixtureWorldSavesLoadsAndSavesTheSameBytes)
{
    RecordTest::LiveObjects live;
    const std::vector<std::uint8_t> bytes = savedAndTakenApart(WorldSamples::fixtureWorld());
    EXPECT_EQ(live.count(), 0) << "the fixture world did not come apart";
    expectRoundTrip(bytes);
}

TEST_F(WholeWorldTest, RealisticWorldSavesLoadsAndSavesTheSameBytes)
{
    const WorldGenerator::Size size;
    RecordTest::LiveObjects live;
    Core::RefPtr<World> world = WorldGenerator::generate(size);
    ASSERT_EQ(world->towns().size(), size.towns);
    EXPECT_EQ(world->towns()[7]->buildings.size(), size.buildingsPerTown);
    EXPECT_EQ(world->traders().size(), size.players + size.merchants);
    std::size_t convoys = 0;
    std::size_t events = world->worldEvents().size();
    for (const auto& trader : world->traders()) {
        convoys += trader->convoys.size();
    }
    for (const auto& town : world->towns()) {
        events += town->dataPart->events.size();
    }
    EXPECT_EQ(convoys, size.convoys);
    EXPECT_EQ(events, size.events);
    EXPECT_EQ(world->traders()[0]->convoys[0]->ships().size(), size.shipsPerConvoy);
    ASSERT_TRUE(world->traders()[size.players - 1]->playerData);

    const std::vector<std::uint8_t> bytes = savedAndTakenApart(std::move(world));
    EXPECT_EQ(live.count(), 0) << "the generated world did not come apart";
    expectRoundTrip(bytes);
}

// Every cut of the saved world, in interleaved slices that run side by side: slice k takes the
// lengths k, k + kCutSlices, ...
constexpr int kCutSlices = 8;

class WholeWorldCuts : public WholeWorldTest, public ::testing::WithParamInterface<int> {};

TEST_P(WholeWorldCuts, EveryCutOfTheFixtureWorldIsRefusedWithItsOffset)
{
    const std::vector<std::uint8_t> bytes = savedAndTakenApart(WorldSamples::fixtureWorld());
    RecordTest::LiveObjects live;
    for (std::size_t length = static_cast<std::size_t>(GetParam()); length < bytes.size(); length += kCutSlices) {
        Core::RefPtr<World> loaded;
        const LoadResult result = Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(length), loaded);
        // A cut right after a count leaves too few bytes for it: refused before the elements.
        ASSERT_TRUE(result.error() == LoadError::ShortRead || result.error() == LoadError::CountTooLarge)
            << "cut at " << length << ": " << result.describe();
        ASSERT_LE(result.offset(), length);
        ASSERT_FALSE(loaded);
        ASSERT_EQ(live.count(), 0) << "cut at " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Slices, WholeWorldCuts, ::testing::Range(0, kCutSlices));

// Each damaged copy is refused with its reason and an offset within the data, or it is a world
// that saves to bytes that load again to the same world; either way nothing of it survives.
TEST_F(WholeWorldTest, FlippedBytesAreRefusedOrLoadAWorldThatComesApart)
{
    const std::vector<std::uint8_t> bytes = savedAndTakenApart(WorldSamples::fixtureWorld());
    std::vector<std::size_t> offsets = {0, 3, 4, 5, 8, 9, 13, 14, 18, 34, 39, 64, 69, 82, 83, 119, 156, 193};
    for (std::size_t at = 200; at < bytes.size(); at += 211) {
        offsets.push_back(at);
    }
    offsets.push_back(bytes.size() - 1);
    int refused = 0;
    int accepted = 0;
    for (const std::size_t at : offsets) {
        for (const std::uint8_t mask : {std::uint8_t{0xFF}, std::uint8_t{0x01}, std::uint8_t{0x40}}) {
            SCOPED_TRACE(::testing::Message() << "byte " << at << " ^ " << static_cast<int>(mask));
            std::vector<std::uint8_t> damaged = bytes;
            damaged[at] ^= mask;
            RecordTest::LiveObjects live;
            {
                Core::RefPtr<World> loaded;
                const LoadResult result =
                    Serialization::loadCheckedObjectFromBytes(damaged.data(), static_cast<int>(damaged.size()), loaded);
                if (!result.ok()) {
                    ++refused;
                    EXPECT_FALSE(loaded);
                    EXPECT_LE(result.offset(), damaged.size());
                } else {
                    ++accepted;
                    ASSERT_TRUE(loaded);
                    const std::vector<std::uint8_t> once = save(*loaded);
                    Core::RefPtr<World> again = loadChecked<World>(once);
                    ASSERT_TRUE(again);
                    EXPECT_TRUE(save(*again) == once);
                    Database::takeApart(again.get());
                    Database::takeApart(loaded.get());
                }
            }
            ASSERT_EQ(live.count(), 0);
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

} // namespace
