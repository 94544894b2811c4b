// World actions through the whole road: chronicle entries, the yearly pruning, a merchant
// house's entry and the university count; a peer may not send a chronicle kind beyond the last.
#include "shared/DbAction/RecordActionWorld.h"

#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/World/DbActionWorldChronicle.h"
#include "shared/DbAction/World/DbActionWorldChronicleCheck.h"
#include "shared/DbAction/World/DbActionWorldChroniclePlayer.h"
#include "shared/DbAction/World/DbActionWorldUpdateUniversities.h"

#include <cmath>

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;

// The server side acts on root->world, while the expectations mostly read clientWorld(), so they
// hold only once run() has carried the pushed actions across.
class WorldActionsTest : public SharedTest::ActionWorldFixture {
protected:
    TestSupport::ActionLoopback& begin() { return start(); }

    Database::World& clientWorld() const { return *client().world; }

    // An entry pushed at the given step.
    void chronicle(TestSupport::ActionLoopback& l, std::uint32_t step, std::uint8_t kind, std::uint32_t value)
    {
        // The entry's date is not an argument of set(); it comes from the world time, so the clock
        // must be set before the push. The client's clock is set alongside to keep the two save
        // forms comparable.
        world().setWorldTime(step);
        clientWorld().setWorldTime(step);
        auto* action = new ServerDbUpdate<DbActionWorldChronicle>(root->world.get());
        action->set(kind, value, 7, 3);
        l.push(action);
    }
};

TEST_F(WorldActionsTest, EntriesAreDatedAtTheStartOfTheDayAndPrunedAfterAYear)
{
    auto& l = begin();
    chronicle(l, 1000, 5, 1);
    EXPECT_EQ(world().chronicle().entries.size(), 1u) << "executed when pushed";
    // A day is 256 steps: 1000 / 256 gives 3 whole days, and 3 * 256 = 768. The second entry's
    // 1024 is already the start of a day and stays as it is.
    EXPECT_EQ(world().chronicle().entries[0].step, 768u);
    chronicle(l, 1024, 68, 2);
    l.run();
    ASSERT_EQ(clientWorld().chronicle().entries.size(), 2u);
    EXPECT_EQ(clientWorld().chronicle().entries[1], (Database::ChronicleEntry{1024, 2, 7, 3, 68}));

    // At 768 + 93440 the first entry is exactly a year old and goes; the second stays.
    for (auto* w : {&world(), &clientWorld()}) {
        // 93440 is 365 * 256. The first entry's age is then exactly 365 days, which is enough to
        // be dropped, while the entry of step 1024 is 364 days old.
        w->setWorldTime(768 + 93440);
    }
    l.push(new ServerDbUpdate<DbActionWorldChronicleCheck>(root->world.get()));
    l.run();
    ASSERT_EQ(clientWorld().chronicle().entries.size(), 1u);
    EXPECT_EQ(clientWorld().chronicle().entries[0].value, 2u);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(WorldActionsTest, ACheckKeepsTheNewest250)
{
    auto& l = begin();
    // The last entry is dated 66560 and the first 256, an age of 66304 steps and less than a year,
    // so only the limit on the count can remove anything. Of the values 0 to 259 the ten oldest
    // go, leaving 10 to 259. The modulo keeps the kind within 0 to 68.
    for (std::uint32_t i = 0; i < 260; ++i) {
        chronicle(l, 256 * (i + 1), static_cast<std::uint8_t>(i % 69), i);
    }
    l.push(new ServerDbUpdate<DbActionWorldChronicleCheck>(root->world.get()));
    l.run();
    const auto& entries = clientWorld().chronicle().entries;
    ASSERT_EQ(entries.size(), 250u);
    EXPECT_EQ(entries.front().value, 10u);
    EXPECT_EQ(entries.back().value, 259u);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(WorldActionsTest, AMerchantHouseIsNotedAtItsHomeTown)
{
    Database::Town* town = addTown(6, 2);
    Database::Trader* player = addTrader(town, Database::Trader::kHumanPlayer);
    Database::Trader* homeless = addTrader(nullptr, Database::Trader::kHumanPlayer);
    // This trader has no town, so the test gives it its world directly. Its action is pushed first
    // and must leave no entry, so the only one found below has to be the player's.
    homeless->world = root->world;
    world().setWorldTime(5000);
    auto& l = begin();
    clientWorld().setWorldTime(5000);
    l.push(new ServerDbUpdate<DbActionWorldChroniclePlayer>(homeless));
    l.push(new ServerDbUpdate<DbActionWorldChroniclePlayer>(player));
    l.run();
    ASSERT_EQ(clientWorld().chronicle().entries.size(), 1u);
    // The step stays at 5000 here and is not moved back to the start of the day, which would be
    // 4864. The value is the trader's id, and the 6 is the first number given to addTown().
    EXPECT_EQ(clientWorld().chronicle().entries[0], (Database::ChronicleEntry{5000, player->id(), 0, 6, 28}));
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(WorldActionsTest, TheUniversityCountTravelsAndChangesOnlyWhenItDiffers)
{
    // The expected count of 3 fits the states 2, 3 and 2; the towns in states 0 and 1 do not
    // count.
    for (std::uint8_t state : {0, 1, 2, 3, 2}) {
        addTown(0, 0)->setUniversityState(state);
    }
    auto& l = begin();
    auto* update = new ServerDbUpdate<DbActionWorldUpdateUniversities>(root->world.get());
    // The count is taken when the action is built, before it is pushed or run.
    EXPECT_EQ(update->count(), 3);
    l.push(update);
    l.run();
    EXPECT_EQ(clientWorld().research().level, 3);
    EXPECT_EQ(clientWorld().research().levelRoot, std::sqrt(3.0f));
    EXPECT_NE(clientWorld().research().changeWord & Database::Research::kLevelChanged, 0u);
    // Clearing the word lets the second action show that an equal count of 3 does not set the
    // change flag again.
    clientWorld().research().changeWord = 0;
    l.push(new ServerDbUpdate<DbActionWorldUpdateUniversities>(root->world.get()));
    l.run();
    EXPECT_EQ(clientWorld().research().changeWord, 0u);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(WorldActionsTest, APeerMayNotSendAKindBeyondTheLast)
{
    auto& l = begin();
    // Kind 68 is the last one accepted, so 69 tests the edge and 255 the top of the byte. The
    // stream is written by hand to reach the peer check without a server action.
    for (const std::uint8_t kind : {68, 69, 255}) {
        std::vector<std::uint8_t> stream;
        {
            ActionWriter out(stream);
            out.u8(static_cast<std::uint8_t>(DbActionWorldChronicle::kType));
            out.id(&clientWorld());
            out.s32(0);
            out.u32(0);
            out.u16(0);
            out.u8(0);
            out.u8(kind);
        }
        EXPECT_EQ(l.receiveQueue().deserializePeer(stream, l.clientTranslation()).ok(), kind < 69) << int{kind};
        l.receiveQueue().executeAll(l.clientContext());
    }
    // Only the stream with kind 68 leaves an entry; the refused ones give executeAll() nothing to
    // add.
    EXPECT_EQ(clientWorld().chronicle().entries.size(), 1u);
}

} // namespace
