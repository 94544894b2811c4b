// Hideout and pirate actions through the whole road: the blockade of a hideout, a hideout passing
// to a new clan pirate and moving to a site, and a defeated clan coming back.
#include "shared/DbAction/RecordActionWorld.h"

#include "database/Fleet/Convoy.h"
#include "database/SeaMap/PirateInfo.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"
#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"
#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;

// Checks blockade, transfer and respawn of a hideout on both sides of a loopback. SetUp() builds a
// world with one town, one hideout and a list of two sites; begin() starts the loopback and gives
// both contexts that list, so the tests use it in place of start(). Actions are pushed on the
// server's records and the results read from the client's copies.
class HideoutActionsTest : public SharedTest::ActionWorldFixture {
protected:
    void SetUp() override
    {
        ActionWorldFixture::SetUp();
        m_data = Core::makeRef<DataMgr>();
        // Site 0 lies at (10, 20) and site 1 at (300, 40); index 2 is the first one beyond the
        // list, which the transfer test uses.
        m_data->hideoutSites = {{10, 20, "cove"}, {300, 40, "reef"}};
        town = addTown(0, 1);
        hideout = Core::makeRef<Database::Hideout>();
        auto data = Core::makeRef<Database::HideoutData>();
        hideout->attachData(root->world.get(), 0, data.get());
        // Added after the town's data, which puts the hideout at index 1; clientHideout() relies
        // on this order.
        root->locationData.push_back(data);
        // The transfer test finds this time again as the founding step of the new clan.
        world().setWorldTime(5000);
    }
    void TearDown() override
    {
        ActionWorldFixture::TearDown();
    }

    TestSupport::ActionLoopback& begin()
    {
        auto& l = start();
        // The contexts get a plain pointer to the same data; the fixture's own reference keeps it
        // alive.
        l.serverContext().setRules(m_data.get());
        l.clientContext().setRules(m_data.get());
        return l;
    }

    Database::Hideout& clientHideout() const { return *client().locationData.at(1)->owner; }

    Core::RefPtr<DataMgr> m_data;
    Database::Town* town = nullptr;
    Core::RefPtr<Database::Hideout> hideout;
};

// The same action is aimed at a hideout and at a town; only the hideout may take the convoy.
TEST_F(HideoutActionsTest, AConvoyBlockadesAHideoutButNotATown)
{
    Database::Trader* hunter = addTrader(town, Database::Trader::kComputerMerchant);
    auto convoy = Core::makeRef<Database::Convoy>();
    convoy->initialize(hunter, nullptr, 0);
    hunter->convoys.push_back(convoy);
    auto& l = begin();

    l.push(new ServerDbUpdate<DbActionHideoutBlockade>(hideout.get(), convoy.get()));
    l.push(new ServerDbUpdate<DbActionHideoutBlockade>(town, convoy.get()));
    l.run();
    // The blockade must point to the client's own convoy record, found by id, not to the server's.
    EXPECT_EQ(clientHideout().dataPart->blockade, client().traders.at(0)->convoys.at(0));
    EXPECT_EQ(clientTown(0).dataPart->blockade, nullptr);
    EXPECT_TRUE(l.sameSaveForms());

    // A stream naming the town is taken and changes nothing; no convoy ends the blockade.
    std::vector<std::uint8_t> stream;
    {
        ActionWriter out(stream);
        out.u8(static_cast<std::uint8_t>(DbActionHideoutBlockade::kType));
        // Written by hand, so that the client's own check of the target is tested and not only the
        // server's.
        out.id(&clientTown(0));
        out.id(client().traders.at(0)->convoys.at(0).get());
    }
    ASSERT_TRUE(l.receiveQueue().deserializePeer(stream, l.clientTranslation()).ok());
    l.receiveQueue().executeAll(l.clientContext());
    EXPECT_EQ(clientTown(0).dataPart->blockade, nullptr);
    l.push(new ServerDbUpdate<DbActionHideoutBlockade>(hideout.get(), nullptr));
    l.run();
    EXPECT_EQ(clientHideout().dataPart->blockade, nullptr);
    EXPECT_TRUE(l.sameSaveForms());
}

// Starts with a pirate of kind 3, who must end as kind 2 with the hideout, a new name and his old
// values cleared. A second transfer then names a site that does not exist.
TEST_F(HideoutActionsTest, AHideoutPassesToANewClanAndMovesToItsSite)
{
    Database::SeaMapNode serverAnchor;
    // The hideout's node needs a list to be in before it can be moved; each side gets its own
    // anchor for that.
    hideout->mapNode.linkBefore(serverAnchor, 1);
    Database::Trader* pirate = addTrader(nullptr, 3);
    // Standing, points and rank start away from zero, so that the zeros checked on the client
    // prove a reset.
    pirate->setStanding(0.5f);
    pirate->setPointsWord(0x00640032);
    pirate->setRank(4);
    auto& l = begin();
    Database::SeaMapNode clientAnchor;
    // Possible only after begin(), as the client's hideout does not exist before.
    clientHideout().mapNode.linkBefore(clientAnchor, 1);

    l.push(new ServerDbUpdate<DbActionHideoutTransfer>(pirate, hideout.get(), Database::NameBytes{2, 7, 9}, 1));
    l.run();
    const Database::Trader& copy = *client().traders.at(0);
    EXPECT_EQ(copy.kind, 2u);
    EXPECT_EQ(copy.hideout.get(), &clientHideout());
    EXPECT_EQ(copy.nameBytes, (Database::NameBytes{2, 7, 9}));
    EXPECT_EQ(copy.standing(), 0.0f);
    EXPECT_EQ(copy.money(), 0);
    EXPECT_EQ(copy.rank(), 0);
    ASSERT_NE(copy.pirateInfo(), nullptr);
    // The clan value is the second name byte: 7 here, 8 after the second transfer.
    EXPECT_EQ(copy.pirateInfo()->clanValue(), 7u);
    EXPECT_EQ(copy.pirateInfo()->foundingStep(), 5000u);
    EXPECT_EQ(clientHideout().index, 1);
    EXPECT_EQ(clientHideout().mapNode.cell(), (Database::SeaMapCell{300, 40}));
    EXPECT_TRUE(l.sameSaveForms());

    // A site beyond the list leaves the hideout where it is.
    l.push(new ServerDbUpdate<DbActionHideoutTransfer>(pirate, hideout.get(), Database::NameBytes{2, 8, 9}, 2));
    l.run();
    // The bad index stops only the move; the new name and clan value below are still applied.
    EXPECT_EQ(clientHideout().index, 1);
    EXPECT_EQ(client().traders.at(0)->pirateInfo()->clanValue(), 8u);
    EXPECT_TRUE(l.sameSaveForms());
    // The anchors are locals, while the hideouts live on in the fixture, so the lists are taken
    // apart before the anchors go.
    serverAnchor.unlink();
    clientAnchor.unlink();
}

// A respawn gives the clan a new pirate info, sets its earned points to the given 700, clears
// converted points and reputation, and makes it the hideout's resident. The values set beforehand
// make each of these resets visible.
TEST_F(HideoutActionsTest, ADefeatedClanComesBack)
{
    Database::Trader* pirate = addTrader(nullptr, 2);
    pirate->setOverallReputation(3.0f);
    pirate->setPointsWord(0x7FFF0000);
    auto& l = begin();
    l.push(new ServerDbUpdate<DbActionPirateClanRespawn>(pirate, hideout.get(), Database::NameBytes{1, 4, 5}, 700));
    l.run();
    const Database::Trader& copy = *client().traders.at(0);
    ASSERT_NE(copy.pirateInfo(), nullptr);
    EXPECT_EQ(copy.pirateInfo()->clanValue(), 4u);
    EXPECT_EQ(copy.earnedPoints(), 700);
    EXPECT_EQ(copy.convertedPoints(), 0);
    EXPECT_EQ(copy.overallReputation(), 0.0f);
    EXPECT_EQ(clientHideout().getResidentTrader(), &copy);
    EXPECT_TRUE(l.sameSaveForms());
}

} // namespace
