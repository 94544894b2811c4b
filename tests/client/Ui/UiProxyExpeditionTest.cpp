// The expedition proxy over a client whose state manager, send queue and dialog list are real:
// the ports found so far (their stars after the days since discovery), the towns a convoy may
// return to, the opening of window 60 after the convoy's check or the refusal dialog in its place,
// the expedition request, and the map the first in-game state builds.

#include "client/Action/Send/ActionConvoy.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyExpedition.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Port.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "support/ProxyFixture.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyExpedition;

// Discovery steps and the world time are built from this, so day 1000 of the star test is step
// 256000.
constexpr std::uint32_t kDay = 256; // world steps

// Each test gets a fresh world of four towns and two traders, with the first trader as the local
// player and the client already on the sea map. Tests select a convoy through observation(), call
// the proxy, then look at what it left behind: filled records, queued actions, window requests or
// dialog entries. Window requests stay queued until processWindowRequests() runs, so a test can
// check the request and the opened window separately.
class ExpeditionProxyTest : public ClientTest::ProxyFixture {
protected:
    ExpeditionProxyTest()
    {
        // The world has to be in place before the state is entered, because entering the first
        // in-game state builds the expedition map and without a world there is none.
        showWorld(world.get());
        makeLocal(player);
        enter(StateMgr::kSeaMap);
        // The proxy names towns by translated id, so each town is registered here. Ids run from
        // 100 to 103 in the world's order, which leaves -1 and 99999 free as ids of no town.
        for (const auto& town : world->towns()) {
            client.translation.add(nextId++, *town);
        }
        // Drops anything queued during the setup, so a test finds just the actions it caused
        // itself.
        sendQueue.clear();
    }

    UiProxyExpedition& proxy() { return client.proxies.expedition(); }
    std::int32_t idOf(const Database::Town& town) const
    {
        return static_cast<std::int32_t>(client.translation.idOf(town));
    }

    // A port of the region at (x, y) of the expedition map, of the real size, discovered at the
    // step (0: not yet).
    Database::Port& port(std::uint8_t number, std::uint16_t x, std::uint16_t y, float size, std::uint32_t found)
    {
        auto made = Core::makeRef<Database::Port>();
        // The first goods pair comes back from the proxy as goodsSold and the second as
        // goodsBought. The number also picks the name text, so port 1 reads ID_GUI_PORT_01.
        made->initialize(world.get(), number, number, {3, 20}, {7, 11}, Database::SeaMapCell{x, y}, 100);
        made->setLevel(size);
        made->setVisit(found);
        // The local reference ends with this method; the port lives on through the entry in the
        // world's list, and the returned reference is good for as long as that entry stays.
        world->ports().emplace_back(made.get());
        return *made;
    }

    // A convoy of the player lying in the town that may start an expedition: a member of the
    // home town's guild with the privilege, a skilled captain, whole ships big enough.
    Database::Convoy& fitConvoy(Database::Town* town)
    {
        Database::Convoy& convoy =
            TestSupport::TestWorld::addConvoy(*player, town, {.cargo = true, .ships = 1, .shipType = 2});
        // Maximum and current hit points get the same value, so the ships count as undamaged as
        // well as large.
        for (const auto& ship : convoy.ships()) {
            ship->setMaximumHitPoints(80000);
            ship->setHitPoints(80000);
        }
        auto captain = Core::makeRef<Database::Captain>();
        captain->setSkill(Shared::DbAccess::kExpeditionSkill, 5.0f);
        // Captain and convoy are linked from both sides, since each keeps its own end of the
        // relation.
        captain->assignCommand(&convoy);
        convoy.setCaptain(captain.get());
        // The fixture holds its own reference, so the captain lasts through the test after the
        // local one is gone.
        captains.push_back(captain);
        // The guild is made once and reused by later calls, because membership and privilege
        // belong to the player and not to a convoy. It sits in the home town even when the convoy
        // lies elsewhere. A test that needs a player without the privilege must do its checks
        // before the first call of this method.
        if (!guild) {
            guild = Core::makeRef<Database::Guild>();
            guild->setTown(home);
            home->attachGuild(guild.get());
            guild->getOrAddMember(player);
            guild->setMemberPrivilege(player, Database::Guild::kPrivilegeExpedition);
        }
        // Runs last, so that the convoy's derived values take in the changed hit points and the
        // captain.
        convoy.recalculate();
        return convoy;
    }

    // Distances from the home town at (10, 10) matter to the return town test: the second town is
    // 30 cells away, the third about 4.5 and the fourth about 20. Both traders are human players,
    // so the second can own a convoy that is foreign to the local player.
    Database::WorldOwner world = TestSupport::TestWorld()
                                     .town({.cell = Database::SeaMapCell{10, 10}})
                                     .town({.cell = Database::SeaMapCell{40, 10}})
                                     .town({.cell = Database::SeaMapCell{14, 12}})
                                     .town({.cell = Database::SeaMapCell{12, 30}})
                                     .trader({.home = 0, .player = true})
                                     .trader({.home = 0, .player = true})
                                     .build();
    // These pointers are read out of the world by their initializers, so they must stay declared
    // after it.
    Database::Town* home = world->towns()[0].get();
    Database::Trader* player = world->traders()[0].get();
    Database::Trader* rival = world->traders()[1].get();
    // Null until fitConvoy() is first called.
    Core::RefPtr<Database::Guild> guild;
    std::vector<Core::RefPtr<Database::Captain>> captains;
    std::uint32_t nextId = 100;
};

TEST_F(ExpeditionProxyTest, DiscoveredPortsAreListedWithTheirStarsAndAnUndiscoveredOneOpensTheCoast)
{
    world->setWorldTime(1000 * kDay);
    // The expected stars are the size less one hundredth per day since discovery, cut to a whole
    // number and never below 1. Size 5.9 after 100 days gives 4.9 and so 4 stars, and 3.7 on the
    // day of discovery gives 3, which shows that nothing is rounded up.
    const struct {
        float size;
        std::uint32_t daysAgo;
        std::uint8_t stars;
    } cases[] = {
        {3.0f, 250, 1}, // 3.0 - 2.5 = 0.5, raised to 1
        {3.7f, 0, 3},
        {5.9f, 100, 4}, // 4.9
        {2.0f, 10, 1},  // 1.9
        {4.5f, 400, 1}, // below zero
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Discovery falls three steps before a day boundary, so slightly more than the stated days
        // have passed. For 250 days that is 750 * 256 - 3 = 191997, or 64003 steps ago. The step
        // is never 0 here, which would mean undiscovered.
        port(static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(100 + i), 50, cases[i].size,
             (1000 - cases[i].daysAgo) * kDay - 3);
    }
    std::vector<Client::UiExpeditionPort> records;
    // Starts as the opposite of the expected answer, so a proxy that leaves it untouched fails the
    // test.
    bool openCoast = true;
    proxy().ports(records, openCoast);
    EXPECT_FALSE(openCoast) << "every port is known";
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(records[i].stars, cases[i].stars) << "size " << cases[i].size << ", " << cases[i].daysAgo << " days";
    }
    EXPECT_EQ(records[1].name, Core::fromTextId("ID_GUI_PORT_01"));
    EXPECT_EQ(records[1].x, 101);
    EXPECT_EQ(records[1].y, 50);
    EXPECT_EQ(records[1].goodsBought, (std::array<std::int32_t, 2>{7, 11})) << "what the port imports";
    EXPECT_EQ(records[1].goodsSold, (std::array<std::int32_t, 2>{3, 20}));
    EXPECT_TRUE(records[1].founderFirstName.isEmpty()) << "no founder";

    port(9, 5, 5, 2.0f, 0);
    // A link to a trader does not get the port listed; with discovery step 0 it still stays out
    // and opens the coast.
    world->ports().back()->setLinked(rival);
    // The same vector is passed again, so an unchanged size also proves that the proxy refills the
    // list and does not append to it.
    proxy().ports(records, openCoast);
    EXPECT_TRUE(openCoast);
    EXPECT_EQ(records.size(), std::size(cases)) << "the undiscovered port is not listed";

    // Both outputs still hold the previous answer, five records and true, so the checks below show
    // that they are reset and not merely left alone.
    client.simulation = nullptr; // no world
    proxy().ports(records, openCoast);
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(openCoast);
}

TEST_F(ExpeditionProxyTest, TheReturnTownIsTheConvoysTownElseHomeElseTheOfferedTownNearestHome)
{
    Database::Town* second = world->towns()[1].get();
    Database::Town* near = world->towns()[2].get();
    Database::Convoy& convoy = fitConvoy(second);
    convoy.setTownIndex(second);
    // returnTowns() takes no convoy; it works from the one under observation.
    observation().observeConvoy(&convoy);
    const struct {
        std::vector<std::size_t> flagged; // towns that are never offered
        std::size_t preferred;
    } cases[] = {
        {{}, 1},
        {{1}, 0},
        {{0, 1}, 2}, // (14, 12) lies nearer home than (12, 30)
        {{0, 1, 2}, 3},
    };
    for (const auto& c : cases) {
        // The world is shared by the rounds, so flags of the previous case must go before the next
        // are set.
        for (const auto& town : world->towns()) {
            town->setStickyFlags(0);
        }
        for (const std::size_t i : c.flagged) {
            world->towns()[i]->setStickyFlags(Database::Town::kRiverTown);
        }
        // No town has this id, so a preferred town the proxy failed to write would show.
        std::int32_t preferred = -5;
        std::vector<Client::UiReturnTown> entries;
        proxy().returnTowns(preferred, entries);
        EXPECT_EQ(preferred, idOf(*world->towns()[c.preferred])) << c.flagged.size() << " flagged";
        EXPECT_EQ(entries.size(), world->towns().size() - c.flagged.size());
    }
    std::int32_t preferred = 0;
    std::vector<Client::UiReturnTown> entries;
    for (const auto& town : world->towns()) {
        town->setStickyFlags(0);
    }
    // Flagging the third of four towns leaves a gap in the middle: the entries must close up, with
    // the fourth town at index 2.
    near->setStickyFlags(Database::Town::kRiverTown);
    proxy().returnTowns(preferred, entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].id, idOf(*second)) << "in the world's order, the flagged town left out";
    EXPECT_EQ(entries[1].name, Core::fromTextId("ID_GUI_TOWN_01"));
    EXPECT_EQ(entries[2].id, idOf(*world->towns()[3]));

    client.simulation = nullptr; // no world
    proxy().returnTowns(preferred, entries);
    EXPECT_EQ(preferred, 0);
    EXPECT_TRUE(entries.empty());
}

TEST_F(ExpeditionProxyTest, TheWindowOpensForAFitConvoyAndEveryOtherCaseQueuesItsRefusal)
{
    using Request = StateMgr::WindowRequest;
    // The three refusals have to come before fitConvoy(), which would give the player the guild
    // privilege whose absence the third one tests.
    Client::openExpeditionScreen(&client, true);
    Database::Convoy& rivals = TestSupport::TestWorld::addConvoy(*rival, home, {.ships = 1});
    observation().observeConvoy(&rivals);
    Client::openExpeditionScreen(&client, true);
    Database::Convoy& convoy = TestSupport::TestWorld::addConvoy(*player, home, {.ships = 1});
    observation().observeConvoy(&convoy);
    Client::openExpeditionScreen(&client, true); // no guild privilege
    // A reference to the live list, so the size check at the end of the test also counts dialogs
    // queued after this point.
    const auto& entries = client.proxies.dialogList().entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->kind, 52) << "no convoy";
    EXPECT_EQ(entries[0]->className, "GuiExpeditionIllegalConvoyDialog");
    EXPECT_EQ(entries[1]->kind, 52) << "a foreign convoy";
    EXPECT_EQ(entries[2]->kind, 51);
    EXPECT_EQ(entries[2]->className, "GuiExpeditionNoPrivilegeDialog");
    EXPECT_EQ(entries[2]->id, -1);
    EXPECT_TRUE(state().windowRequests().empty());

    Database::Convoy& fit = fitConvoy(home);
    observation().observeConvoy(&fit);
    Client::openExpeditionScreen(&client, true);
    EXPECT_EQ(state().windowRequests(), (std::vector<Request>{{60, true}}));
    // Opens the window and empties the request queue, so the later comparison sees the closing
    // request alone.
    state().processWindowRequests();
    ASSERT_EQ(openWindowIds().back(), 60u);

    observation().observeConvoy(&convoy); // no longer qualifies
    Client::openExpeditionScreen(&client, false);
    EXPECT_EQ(state().windowRequests(), (std::vector<Request>{{60, false}})) << "closing is never refused";
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(ExpeditionProxyTest, ClosingTheWindowIsAskedForWhateverConvoyIsSelectedAndNeverRefused)
{
    using Request = StateMgr::WindowRequest;
    Database::Convoy& fit = fitConvoy(home);
    Database::Convoy& unfit = TestSupport::TestWorld::addConvoy(*player, home, {.ships = 1});
    const struct {
        const char* name;
        Database::Convoy* selected;
    } cases[] = {{"a fit convoy", &fit}, {"an unfit convoy", &unfit}, {"no convoy", nullptr}};
    for (const auto& c : cases) {
        // Each round first opens the window with the fit convoy, since the selection under test
        // could not open it. The selection changes only once the window is up.
        observation().observeConvoy(&fit);
        Client::openExpeditionScreen(&client, true);
        state().processWindowRequests();
        ASSERT_EQ(openWindowIds().back(), 60u) << c.name;
        observation().observeConvoy(c.selected);
        proxy().openScreen(false);
        EXPECT_EQ(state().windowRequests(), (std::vector<Request>{{60, false}})) << c.name;
        state().processWindowRequests();
        const std::vector<std::uint32_t> open = openWindowIds();
        // The whole list is searched, because a window that stayed open need not be the last one.
        EXPECT_EQ(std::find(open.begin(), open.end(), 60u), open.end()) << c.name;
    }
    EXPECT_TRUE(client.proxies.dialogList().entries().empty()) << "no refusal dialog";
}

TEST_F(ExpeditionProxyTest, TheProxyOpensTheWindowOnItsOwnClientAndDoesNothingWithoutOne)
{
    using Request = StateMgr::WindowRequest;
    // A proxy made on its own has no client. The fixture's client is checked to show that the call
    // did not reach it by another way.
    UiProxyExpedition unconnected;
    unconnected.openScreen(true);
    EXPECT_TRUE(client.proxies.dialogList().entries().empty());
    EXPECT_TRUE(state().windowRequests().empty());

    proxy().openScreen(true); // no convoy
    const auto& entries = client.proxies.dialogList().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->kind, 52);
    EXPECT_TRUE(state().windowRequests().empty());

    Database::Convoy& fit = fitConvoy(home);
    observation().observeConvoy(&fit);
    proxy().openScreen(true);
    EXPECT_EQ(state().windowRequests(), (std::vector<Request>{{60, true}}));
    state().processWindowRequests();
    proxy().openScreen(false);
    EXPECT_EQ(state().windowRequests(), (std::vector<Request>{{60, false}}));
    // The one entry is the refusal from the start of the test; opening with a fit convoy and
    // closing add none.
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(ExpeditionProxyTest, SendingQueuesTheExpeditionOfAFitConvoyAndClosesTheWindowInEveryCase)
{
    using Request = StateMgr::WindowRequest;
    Database::Convoy& fit = fitConvoy(home);
    observation().observeConvoy(&fit);
    Database::Town* second = world->towns()[1].get();
    const struct {
        std::int32_t town;
        // An id that belongs to no town does not stop the expedition: the action is still queued,
        // with a null town in its payload.
        Database::Town* expected;
    } cases[] = {{idOf(*second), second}, {-1, nullptr}, {99999, nullptr}};
    for (const auto& c : cases) {
        // Cleared in each round, so that a count of one means this call queued exactly one action.
        sendQueue.clear();
        proxy().sendExpedition(c.town, 312, 77);
        const auto sent = queued<Client::ActionPlayerSendConvoyExpedition>();
        ASSERT_EQ(sent.size(), 1u) << c.town;
        EXPECT_EQ(sent[0]->payload().convoy.get(), &fit);
        EXPECT_EQ(sent[0]->payload().town.get(), c.expected) << c.town;
        EXPECT_EQ(sent[0]->payload().x, 312);
        EXPECT_EQ(sent[0]->payload().y, 77);
    }
    Client::openExpeditionScreen(&client, true);
    // Also works off whatever window requests the loop left behind, so the final comparison sees
    // just the request made by the last send.
    state().processWindowRequests();
    ASSERT_EQ(openWindowIds().back(), 60u);
    sendQueue.clear();
    Database::Convoy& unfit = TestSupport::TestWorld::addConvoy(*player, home, {.ships = 1});
    observation().observeConvoy(&unfit);
    // With an unfit convoy the two effects part: no action is queued, yet the window is still
    // asked to close.
    proxy().sendExpedition(idOf(*second), 1, 2);
    EXPECT_TRUE(queued<Client::ActionPlayerSendConvoyExpedition>().empty()) << "the convoy no longer qualifies";
    EXPECT_EQ(state().windowRequests(), (std::vector<Request>{{60, false}}));
}

TEST_F(ExpeditionProxyTest, WithoutACurrentViewTheMediterraneanAreaIsTheRulesOwn)
{
    rules->regions.iconPosition = {35.0f, 0.0f, 470.0f, 1.0f};
    std::array<float, 4> area{};
    // The precondition of the case: entering the sea map in the fixture has not given the client a
    // current view, so the rules' rectangle is returned unchanged.
    ASSERT_EQ(client.views.currentView(), nullptr);
    proxy().mediterraneanArea(area);
    EXPECT_EQ(area, (std::array<float, 4>{35.0f, 0.0f, 470.0f, 1.0f}));
}

TEST_F(ExpeditionProxyTest, TheFirstInGameStateBuildsTheMapAndLeavingTheGameDropsIt)
{
    ASSERT_NE(proxy().map(), nullptr) << "built on the way into the sea map";
    EXPECT_EQ(proxy().map()->width(), 537.0f) << "the rules' map size";
    EXPECT_EQ(proxy().map()->height(), 251.0f);
    // Kept for comparing identity only. It must not be followed once the game is left, as the map
    // it points to is dropped then.
    const Client::MediterraneanMap* first = proxy().map();
    goTo(StateMgr::kTown);
    EXPECT_EQ(proxy().map(), first) << "moving between in-game states keeps the map";
    goTo(StateMgr::kLeaveGame);
    EXPECT_EQ(proxy().map(), nullptr);
    client.simulation = nullptr;
    goTo(StateMgr::kSeaMap);
    EXPECT_EQ(proxy().map(), nullptr) << "no world, no map";
    // The map is built on the way in from outside the game, so the game has to be left again
    // before a new attempt can build one.
    goTo(StateMgr::kLeaveGame);
    client.simulation = &simulation;
    // The simulation is connected again and given its world, the two things the map needs to be
    // built.
    simulation.setWorld(world.get());
    goTo(StateMgr::kSeaMap);
    // Checked for presence and not against the first pointer, since a new map may or may not land
    // at the old address.
    EXPECT_NE(proxy().map(), nullptr);
}

} // namespace
