// Hideout and pirate actions on the world's pirate block through the whole road: hideouts made
// and removed, pirate traders of every kind made and removed, and the clan history of 16.
#include "shared/DbAction/RecordActionWorld.h"

#include "database/SeaMap/PirateInfo.h"
#include "shared/DbAction/Hideout/DbActionClanToHistory.h"
#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"
#include "shared/DbAction/Hideout/DbActionHideoutDestroy.h"
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"
#include "shared/DbAction/Hideout/DbActionPirateDestroy.h"
#include "shared/Map/SeaMap.h"

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;

// Checks the making and removal of hideouts and pirates, and the clan history, against the pirate
// block of the client's world. begin() starts the loopback and attaches a real sea map to each
// world, which creating a hideout needs to place it. createHideout() and createPirate() push the
// action and return the server's record, which later actions then name; the client's records are
// looked up in its own lists after run().
class PirateActionsTest : public SharedTest::ActionWorldFixture {
protected:
    TestSupport::ActionLoopback& begin()
    {
        auto& l = start();
        m_serverSeaMap.attachWorld(root->world.get());
        // The client's world exists only after start(). Its records came as a copy, so its map is
        // attached with AsCopied, unlike the server's.
        m_clientSeaMap.attachWorld(client().world.get(), Shared::SeaMapPlacement::AsCopied);
        l.serverContext().setSeaMap(&m_serverSeaMap);
        l.clientContext().setSeaMap(&m_clientSeaMap);
        return l;
    }

    Database::World& clientWorld() const { return *client().world; }

    Database::Hideout* createHideout(TestSupport::ActionLoopback& l, std::uint8_t index, Database::SeaMapCell cell)
    {
        auto* create = new ServerDbUpdate<DbActionHideoutCreate>();
        create->set(root->world.get(), index, cell);
        // Read before the push, as the action belongs to the loopback afterwards.
        Database::Hideout* hideout = create->hideout();
        l.push(create);
        return hideout;
    }

    // What points means depends on the kind: for kind 2 they turn up as earned points, for kind 4
    // as money.
    Database::Trader* createPirate(TestSupport::ActionLoopback& l, std::uint8_t kind, Database::Hideout* at,
                                   std::uint16_t points)
    {
        auto* create = new ServerDbUpdate<DbActionPirateCreate>(kind, points, at, Database::NameBytes{1, 2, 3}, true);
        Database::Trader* trader = create->trader();
        l.push(create);
        return trader;
    }

    SeaMap m_serverSeaMap{*tables};
    SeaMap m_clientSeaMap{*tables};
};

// Kind 2 goes to the first trader list, kind 3 to the second, and kinds 4 and 7 share the third.
// The test then removes pirates and at last the hideout, checking what each removal leaves
// untouched.
TEST_F(PirateActionsTest, HideoutsAndPiratesOfEveryKind)
{
    auto& l = begin();
    Database::Hideout* cove = createHideout(l, 3, {20, 30});
    EXPECT_EQ(world().pirates().hideouts.size(), 1u) << "executed when pushed";
    Database::Trader* clan = createPirate(l, 2, cove, 600);
    Database::Trader* third = createPirate(l, 3, cove, 5);
    Database::Trader* fourth = createPirate(l, 4, cove, 0x1234);
    Database::Trader* other = createPirate(l, 7, cove, 9);
    l.run();

    const auto& pirates = clientWorld().pirates();
    ASSERT_EQ(pirates.hideouts.size(), 1u);
    const Database::Hideout& clientCove = *pirates.hideouts[0];
    EXPECT_EQ(clientCove.index, 3);
    EXPECT_TRUE(clientCove.mapNode.isLinked());
    EXPECT_EQ(clientCove.mapNode.cell(), (Database::SeaMapCell{20, 30}));
    ASSERT_EQ(pirates.traders[0].size(), 1u);
    const Database::Trader& clientClan = *pirates.traders[0][0];
    EXPECT_EQ(clientClan.earnedPoints(), 600);
    ASSERT_NE(clientClan.pirateInfo(), nullptr);
    // Four pirates were made at this hideout, but the clan of kind 2 is the resident.
    EXPECT_EQ(clientCove.getResidentTrader(), &clientClan);
    EXPECT_EQ(pirates.traders[1].size(), 1u);
    ASSERT_EQ(pirates.traders[2].size(), 2u);
    EXPECT_EQ(pirates.traders[2][0]->money(), 0x1234);
    // Kept in the order of creation, so the pirate of kind 7 follows the one of kind 4; he gets no
    // pirate info.
    EXPECT_EQ(pirates.traders[2][1]->kind, 7u);
    EXPECT_EQ(pirates.traders[2][1]->pirateInfo(), nullptr);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());

    // A clan that is not its hideout's resident leaves the resident as he is.
    Database::Trader* stranger = createPirate(l, 2, cove, 1);
    // The first clan is made resident by hand, so that the stranger is not. No action carries
    // this, so the client gets the same change below, after run() has created the stranger there.
    cove->dataPart->residentTrader = clan;
    l.run();
    clientWorld().pirates().hideouts[0]->dataPart->residentTrader = clientWorld().pirates().traders[0][0];
    l.push(new ServerDbUpdate<DbActionPirateDestroy>(stranger));
    l.push(new ServerDbUpdate<DbActionPirateDestroy>(third));
    l.push(new ServerDbUpdate<DbActionPirateDestroy>(other));
    l.run();
    EXPECT_EQ(clientWorld().pirates().hideouts[0]->getResidentTrader(), clientWorld().pirates().traders[0][0].get());
    // Of five pirates two are left, the first clan and the one of kind 4.
    EXPECT_EQ(pirates.traders[0].size(), 1u);
    EXPECT_TRUE(pirates.traders[1].empty());
    EXPECT_EQ(pirates.traders[2].size(), 1u);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());

    // The hideout goes: its resident loses his home.
    l.push(new ServerDbUpdate<DbActionHideoutDestroy>(cove));
    l.run();
    EXPECT_TRUE(pirates.hideouts.empty());
    // Only the resident is cut off from the hideout; the pirate of kind 4, who was not resident,
    // still refers to it on the server, as the next check shows.
    EXPECT_EQ(clientWorld().pirates().traders[0][0]->hideout, nullptr);
    EXPECT_EQ(fourth->hideout.get(), cove);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());
}

// Sends 17 clans into a history that holds 16, so exactly one has to drop out, and it must be the
// oldest.
TEST_F(PirateActionsTest, TheHistoryKeepsTheNewest16Clans)
{
    auto& l = begin();
    Database::Hideout* cove = createHideout(l, 0, {5, 5});
    std::vector<Database::Trader*> clans;
    for (int i = 0; i < 17; ++i) {
        clans.push_back(createPirate(l, 2, cove, static_cast<std::uint16_t>(i)));
    }
    // Creates the clans on the client before the history actions are pushed, which refer to them.
    l.run();
    for (int i = 0; i < 17; ++i) {
        // The end values run from 1000 to 1016 and so tell the order in which the clans came in.
        l.push(new ServerDbUpdate<DbActionClanToHistory>(clans[static_cast<std::size_t>(i)], cove, 1000 + i));
    }
    l.run();
    const auto& history = clientWorld().pirates().clanHistory;
    ASSERT_EQ(history.size(), 16u);
    // 1000, the first to come in, has been dropped; the list runs from the oldest at the front to
    // the newest at the back.
    EXPECT_EQ(history.front()->endValue(), 1001u);
    EXPECT_EQ(history.back()->endValue(), 1016u);
    // The clan's info moves out of the trader, and this holds even for the first clan, whose entry
    // is no longer in the history.
    EXPECT_EQ(clientWorld().pirates().traders[0][0]->pirateInfo(), nullptr);
    EXPECT_TRUE(l.sameSaveForms());
}

} // namespace
