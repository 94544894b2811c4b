// The client list: slots by GUID, linking, votes and pause reasons, and the collection of the
// changed records each client owns or looks at into the frame's sync set.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TownBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Traders/Guild.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionSync.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include "server/ServerFixture.h"
#include "server/SyncWorldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Server::ClientList;
using Server::ClientRecord;
using Server::SyncSet;

// Builds the info a joining client hands to the list. The GUID goes into peerId, and the name
// stays empty unless a test needs to tell two infos apart.
Shared::ClientInfo client(std::uint64_t guid, const std::u16string& name = u"")
{
    Shared::ClientInfo info;
    // The length counts the terminating zero, so an empty name is passed with length 1.
    info.setName(name.c_str(), static_cast<int>(name.size() + 1));
    info.peerId = guid;
    return info;
}

// Runs the client list on the fixture's server with no sync world behind it; the tests that
// collect records use CollectionTest further down.
class ClientListTest : public ServerTest::ServerFixture {
protected:
    // set() dereferences the sync set without a check, so it has to exist before a test body runs.
    ClientListTest() { clients().createSyncSet(); }

    ClientList& clients() { return m_server.clients(); }
    SyncSet& set() { return *clients().syncSet(); }

    // As a member of the derived class it is built after the ServerFixture base but before the
    // constructor body above, and is destroyed before that base.
    TestSupport::FreshSingletons m_singletons;
};

TEST_F(ClientListTest, SlotsGoByGuidAndKeepTheirPlaces)
{
    EXPECT_EQ(clients().add(client(10, u"host")), 0);
    EXPECT_EQ(clients().add(client(20)), 1);
    EXPECT_EQ(clients().add(client(30)), 2);
    // A known GUID keeps its slot and the info stored first.
    EXPECT_EQ(clients().add(client(20, u"renamed")), 1);
    // The slot was first filled without a name, so an empty name here shows that the second add()
    // did not overwrite the info with "renamed".
    EXPECT_TRUE(clients().find(20)->info.name.view().empty());

    EXPECT_TRUE(clients().remove(20));
    EXPECT_FALSE(clients().remove(20));
    // Removing leaves a hole instead of moving later clients down: GUID 30 must stay in slot 2,
    // because slots are used as indices. Hence slotCount() stays 3 while count() falls to 2.
    EXPECT_EQ(clients().slotCount(), 3u) << "the table keeps its length";
    EXPECT_EQ(clients().count(), 2u);
    EXPECT_EQ(clients().slotOf(20), ClientList::kNoSlot);
    EXPECT_EQ(clients().find(20), nullptr);
    EXPECT_EQ(clients().add(client(40)), 1) << "the first empty slot is taken again";
    EXPECT_EQ(clients().slotOf(30), 2);

    // Unlike remove(), clear() drops the table's length as well, so numbering starts at 0 again.
    clients().clear();
    EXPECT_EQ(clients().slotCount(), 0u);
    EXPECT_EQ(clients().count(), 0u);
}

TEST_F(ClientListTest, ThereAreNoMoreThan255Slots)
{
    // GUIDs start at 1 and slots at 0, so GUID n must land in slot n - 1. The last one, 255, takes
    // slot 254, and every slot number fits in a byte.
    for (std::uint64_t guid = 1; guid <= 255; ++guid) {
        ASSERT_EQ(clients().add(client(guid)), guid - 1);
    }
    EXPECT_EQ(clients().add(client(256)), ClientList::kNoSlot);
    EXPECT_EQ(clients().count(), 255u);
    EXPECT_EQ(clients().find(256), nullptr);
    // GUID 17 held slot 16. That is now the only hole, so the client refused above must get
    // exactly this slot.
    clients().remove(17);
    EXPECT_EQ(clients().add(client(256)), 16);
}

TEST_F(ClientListTest, ASlotIsLinkedToItsTraderOnce)
{
    TestSupport::TestWorld world;
    world.town({}).trader({.home = 0, .player = true}).trader({.home = 0});
    Database::Trader& first = world.traderAt(0);
    Database::Trader& second = world.traderAt(1);
    // A recognisable id, so that the check on traderId below shows linking copied it from the
    // trader into the client's info.
    first.setId(41);
    clients().add(client(1));

    EXPECT_FALSE(clients().linkTrader(3, &first)) << "no client in the slot";
    EXPECT_TRUE(clients().linkTrader(0, &first));
    EXPECT_EQ(clients().at(0)->trader.get(), &first);
    EXPECT_EQ(clients().at(0)->info.traderId, 41u);
    EXPECT_FALSE(clients().linkTrader(0, &second)) << "a linked slot is not relinked";
    EXPECT_EQ(clients().at(0)->trader.get(), &first);

    // The slot that plays a trader; none once its client has left.
    clients().add(client(2));
    EXPECT_EQ(clients().slotPlaying(&first), 0);
    EXPECT_EQ(clients().slotPlaying(&second), ClientList::kNoSlot);
    // Slot 1 has a client but no trader. Comparing the pointers alone would match null with that
    // slot, so a null trader must be turned away first.
    EXPECT_EQ(clients().slotPlaying(nullptr), ClientList::kNoSlot) << "the empty second slot plays nobody";
    // The argument is a GUID, not a slot: this removes the client in slot 0, the one linked to the
    // first trader.
    clients().remove(1);
    EXPECT_EQ(clients().slotPlaying(&first), ClientList::kNoSlot);
    world.world().destroyContents();
}

TEST_F(ClientListTest, TheVoteSummaryAsksEveryClientInABattleToVote)
{
    auto battle = Core::makeRef<Database::SeaBattle>();
    struct Case {
        const char* what;
        std::vector<std::pair<bool, bool>> clients; // (votes, in a battle)
        bool summary;
    };
    // Rows four and five mirror each other: one client votes, the other does not, and the one in
    // the battle decides. With nobody in a battle the votes outside count, and an empty list gives
    // false instead of a unanimous yes.
    const std::vector<Case> cases = {
        {"no clients", {}, false},
        {"one voting outside a battle", {{true, false}}, true},
        {"one not voting", {{false, false}}, false},
        {"a voter outside, a non-voter in a battle", {{true, false}, {false, true}}, false},
        {"a voter in a battle, a non-voter outside", {{true, true}, {false, false}}, true},
        {"two voters outside", {{true, false}, {true, false}}, true},
    };
    for (const Case& c : cases) {
        // Each row starts from an empty table, so no vote or battle carries over from the row
        // before.
        clients().clear();
        for (std::size_t i = 0; i < c.clients.size(); ++i) {
            const std::uint8_t slot = clients().add(client(i + 1));
            clients().at(slot)->battleSpeedVote = c.clients[i].first ? 1 : 0;
            clients().at(slot)->joinSeaBattle(c.clients[i].second ? battle.get() : nullptr);
        }
        EXPECT_EQ(clients().voteSummary(), c.summary) << c.what;
    }
    // Empties the records before the local reference to the battle goes out of scope.
    clients().clear();
}

// The vote is the first argument and the slot the second. The result is the summary after the
// call: slot 1 voting alone gives false, and the last call, the host's vote in slot 0, makes it
// true.
TEST_F(ClientListTest, AChangedVoteIsToldToEveryClient)
{
    clients().add(client(1));
    clients().add(client(2));
    EXPECT_FALSE(clients().setBattleSpeedVote(1, 1)) << "the host does not vote yet";
    std::vector<std::uint8_t> stream = flush();
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(stream[0], static_cast<std::uint8_t>(Shared::Sv2ClActionType::NetClient));
    EXPECT_EQ(stream[1], 1) << "the slot";
    EXPECT_EQ(stream[2], 2) << "the number of slots";
    EXPECT_EQ(clients().at(1)->info.speedFlag, 1);

    EXPECT_FALSE(clients().setBattleSpeedVote(1, 1));
    EXPECT_TRUE(flush().empty()) << "an unchanged vote is not told";
    EXPECT_TRUE(clients().setBattleSpeedVote(1, 0));
}

TEST_F(ClientListTest, PauseReasonsJoinAndTheSoloReasonNeedsOneClient)
{
    clients().add(client(1));
    // The solo bit stays set in this record throughout. It counts while the host is alone, but
    // with a second client the union is only 0x10 | 0x20 = 0x30.
    clients().at(0)->pauseBits = ClientList::kSoloPause | 0x10;
    EXPECT_EQ(clients().pauseReasons(), ClientList::kSoloPause | 0x10);
    clients().add(client(2));
    clients().at(1)->pauseBits = 0x20;
    EXPECT_EQ(clients().pauseReasons(), 0x30u);
}

TEST_F(ClientListTest, LeavingASeaBattleDropsItAndTellsTheClients)
{
    auto battle = Core::makeRef<Database::SeaBattle>();
    auto other = Core::makeRef<Database::SeaBattle>();
    clients().add(client(1));
    clients().add(client(2));
    EXPECT_TRUE(clients().at(0)->joinSeaBattle(battle.get()));
    EXPECT_FALSE(clients().at(0)->joinSeaBattle(battle.get())) << "it took part already";
    // The second client fights elsewhere, so the checks below can show that only records of the
    // battle being left are touched.
    clients().at(1)->joinSeaBattle(other.get());
    EXPECT_EQ(clients().at(0)->info.observing, 1);

    clients().leaveSeaBattle(battle.get());
    EXPECT_EQ(clients().at(0)->seaBattle, nullptr);
    EXPECT_EQ(clients().at(0)->info.observing, 0);
    EXPECT_EQ(clients().at(1)->seaBattle.get(), other.get());
    const std::vector<std::uint8_t> stream = flush();
    ASSERT_GE(stream.size(), 2u);
    // The action type comes first and the slot after it, as for a vote; slot 0 is the client that
    // was taken out of the battle.
    EXPECT_EQ(stream[0], static_cast<std::uint8_t>(Shared::Sv2ClActionType::NetClient));
    EXPECT_EQ(stream[1], 0);
}

using CollectionTest = ServerTest::SyncWorldTest;

TEST_F(CollectionTest, TheOpenTownAloneSendsItsShipyardBuildingsConstructionsAndBattle)
{
    clients().add(client(1));
    // Place 0 of towns is the open town and place 1 one that is merely looked at. From place 1 the
    // town and its guild are collected, but none of the parts marked below.
    clients().at(0)->towns[1] = &town(1);
    town(1).markChanged(Database::Town::kWealthChanged);
    town(1).guild->markChanged(1);
    markOpenTownParts(town(1));

    ASSERT_TRUE(clients().syncChanges());
    EXPECT_TRUE(set().contains(&town(1)));
    EXPECT_TRUE(set().contains(town(1).guild.get()));
    EXPECT_FALSE(set().contains(town(1).shipYard.get()));
    EXPECT_FALSE(set().contains(town(1).buildings.front().get()));
    EXPECT_FALSE(set().contains(town(1).constructions.front().get()));
    EXPECT_FALSE(set().contains(town(1).townBattle.get()));
    flush();
    EXPECT_EQ(set().mask(), 0u) << "writing empties the set";
    EXPECT_EQ(town(1).changeBits(), 0u) << "and clears the bits it sent";
    EXPECT_NE(town(1).shipYard->changeBits(), 0u) << "what was not collected keeps its bits";

    // Nothing is marked again here: the parts still carry the bits the first collection left
    // alone, and opening the town is enough to send them.
    clients().at(0)->towns[0] = &town(1);
    ASSERT_TRUE(clients().syncChanges());
    EXPECT_TRUE(set().contains(town(1).shipYard.get()));
    EXPECT_TRUE(set().contains(town(1).buildings.front().get()));
    EXPECT_TRUE(set().contains(town(1).constructions.front().get()));
    EXPECT_TRUE(set().contains(town(1).townBattle.get()));
    flush();
}

// Slot 2 brings town 1, slot 1 finds it already in the set, and slot 0 adds town 0. The set
// therefore holds town 1 before town 0, and this order decides the order of writing.
TEST_F(CollectionTest, ARecordIsCollectedOnceAndSlotsGoLastToFirst)
{
    clients().add(client(1));
    clients().add(client(2));
    clients().add(client(3));
    clients().at(0)->towns[0] = &town(0);
    clients().at(1)->towns[1] = &town(1);
    clients().at(2)->towns[0] = &town(1);
    town(0).markChanged(Database::Town::kWealthChanged);
    town(1).markChanged(Database::Town::kWealthChanged);

    ASSERT_TRUE(clients().syncChanges());
    const auto& towns = set().records<Database::Town>();
    ASSERT_EQ(towns.size(), 2u);
    EXPECT_EQ(towns[0].get(), &town(1));
    EXPECT_EQ(towns[1].get(), &town(0));
    EXPECT_EQ(set().mask(), Shared::SyncBit::kTown);
    flush();
}

TEST_F(CollectionTest, AnOwnConvoyInTheOpenTownGoesOnlyForItsModeBit)
{
    clients().add(client(1));
    clients().linkTrader(0, &m_world.traderAt(0));
    clients().at(0)->towns[0] = &town(0);
    convoy(0).markChanged(Database::Convoy::kChangeFlags);

    // A false result means nothing was collected. The convoy must keep its bits, or the change
    // would be lost before it could be sent.
    EXPECT_FALSE(clients().syncChanges()) << "other changes of a convoy in port wait";
    EXPECT_EQ(convoy(0).changeBits(), Database::Convoy::kChangeFlags);

    // The mode bit joins the waiting flags bit. It lets the whole record through, so both bits are
    // gone after the flush.
    convoy(0).markChanged(Database::Convoy::kChangeMode);
    ASSERT_TRUE(clients().syncChanges());
    EXPECT_TRUE(set().contains(&convoy(0)));
    flush();
    EXPECT_EQ(convoy(0).changeBits(), 0u) << "sent in one piece";
}

TEST_F(CollectionTest, AnObservedConvoyBringsItsShipsCargoAndCaptain)
{
    clients().add(client(1));
    clients().at(0)->convoys[1] = &convoy(1);
    // Only the ships and the cargo are marked, so the convoy has to be walked for its parts even
    // when it has no change of its own.
    for (const auto& ship : convoy(1).ships()) {
        ship->markChanged(1);
    }
    convoy(1).cargo()->markChanged(1);
    ASSERT_TRUE(clients().syncChanges());
    const auto& ships = set().records<Database::Ship>();
    ASSERT_EQ(ships.size(), 2u);
    EXPECT_EQ(ships[0].get(), convoy(1).ships()[1].get()) << "the last ship first";
    EXPECT_TRUE(set().contains(convoy(1).cargo()));
    EXPECT_FALSE(set().contains(&convoy(1))) << "the convoy itself did not change";
    flush();
}

TEST_F(CollectionTest, AClientWithoutATraderGetsOnlyWhatItObserves)
{
    clients().add(client(1));
    m_world.traderAt(0).markChanged(Database::Trader::kMoneyChanged);
    m_world.traderAt(1).markChanged(Database::Trader::kReputationsChanged);
    // Neither trader is collected while the slot has no trader, and both keep their bits. Linking
    // alone makes the next call succeed, without marking them again.
    EXPECT_FALSE(clients().syncChanges());

    clients().linkTrader(0, &m_world.traderAt(0));
    ASSERT_TRUE(clients().syncChanges());
    EXPECT_TRUE(set().contains(&m_world.traderAt(0)));
    // This is not the client's own trader; it goes along because its reputations changed, whereas
    // the client's own is sent for its money.
    EXPECT_TRUE(set().contains(&m_world.traderAt(1))) << "the public figures of every trader";
    flush();
}

} // namespace
