// The research and advisor requests as the server reads them from a client's stream: the mayor
// starts and cancels the world's research, the advisor looks over a player's office again, and
// what neither may do for another trader, in another town or at the wrong moment.
#include "core/MT19937.h"
#include "database/Events/EventWorldResearch.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/OfficeProduction.h"
#include "server/World/ResearchRequests.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/OfficeOutput.h"
#include "shared/Request/InfoRequests.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Database::OfficeBalance;
using TestSupport::RuleWorld;

constexpr std::uint64_t kRivalGuid = 0xB0B0; // the second player's seat
constexpr std::uint8_t kNone = Database::Research::kNone;
// Research items of the data set: branch 0 holds items 0 to 2, branch 1 items 3 and 4; item 4,
// the second of branch 1, founds a town.
constexpr std::uint8_t kFirstItem = 0;
constexpr std::uint8_t kSecondItem = 2;
constexpr std::uint8_t kTownFoundingItem = 4;
constexpr std::uint32_t kItems = 15;
constexpr float kEffortLeft = 75.0f; // whole: the clients are told whole numbers
// The balance's advisor flags.
constexpr std::uint32_t kInputShort = 0x1;
constexpr std::uint32_t kBelowTarget = 0x2;
constexpr std::uint32_t kOverCapacity = 0x4;
constexpr std::uint32_t kBelowFull = 0x8;
constexpr std::uint32_t kTownTrouble = 0x100;
// Metal works (good 8) of the data set: 15 workers a business, 40 thousandths of a unit a worker;
// each unit made takes half a unit of ore (good 5) and a quarter of wood (good 0).
constexpr std::uint8_t kMetal = RuleWorld::kMetalWorks;
constexpr std::uint8_t kOre = 5;
constexpr std::uint8_t kWood = 0;

struct Records {
    Database::Trader* player = nullptr; // the host's, mayor of town 0
    Database::Trader* rival = nullptr;  // the second player's, mayor of town 1
    Database::Town* town0 = nullptr;
    Database::Town* town1 = nullptr;
    Database::Town* town2 = nullptr;
    Database::Office* office = nullptr; // the player's in town 0, with a metal works
};

Records recordsOf(Database::World& w)
{
    Records r;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    r.rival = w.traders().back().get();
    r.town0 = &RuleWorld::town(w, 0);
    r.town1 = &RuleWorld::town(w, 1);
    r.town2 = &RuleWorld::town(w, 2);
    r.office = r.player->findOffice(r.town0);
    return r;
}

std::size_t researchEvents(const Database::World& world)
{
    std::size_t count = 0;
    for (const auto& event : world.worldEvents()) {
        count += event && event->kind() == Database::EventWorldResearch::kKind ? 1 : 0;
    }
    return count;
}

// A record of the world's records the tests name; a null member names none.
using TraderOf = Database::Trader* Records::*;
using TownOf = Database::Town* Records::*;

// The mayor's request, made on the server thread over the records the members name.
auto research(TraderOf trader, TownOf town, std::uint8_t item, bool start)
{
    return [=](Database::World& w) {
        const Records r = recordsOf(w);
        return Shared::ResearchRequest{.trader = trader != nullptr ? r.*trader : nullptr,
                                       .town = town != nullptr ? r.*town : nullptr,
                                       .item = item,
                                       .start = start};
    };
}

// The advisor's request for the player's office in town 0, or as the members name it.
auto advise(TraderOf trader = &Records::player, TownOf town = &Records::town0)
{
    return [=](Database::World& w) {
        const Records r = recordsOf(w);
        return Shared::AdvisorRequest{.trader = trader != nullptr ? r.*trader : nullptr,
                                      .town = town != nullptr ? r.*town : nullptr};
    };
}

// The rule world with the world's research set up from the rules, the player as mayor of town 0
// and a second player (seat 1) as mayor of town 1. The host's seat plays the player.
class ResearchRequestsTest : public ::testing::Test, protected TestSupport::RequestFixture {
protected:
    ResearchRequestsTest()
        : RequestFixture([](TestSupport::TestWorld& plan) {
              plan.trader({.home = 1, .player = true, .money = 1000});
              plan.townAt(0).setResidentTrader(&plan.traderAt(3), 0);
              plan.townAt(1).setResidentTrader(&plan.traderAt(4), 1);
              // Every item with some effort to go.
              Database::Research& research = plan.world().research();
              research.initialize(kItems, 0, 0, 10);
              research.remainingValues.assign(kItems, kEffortLeft);
              // The player's office in town 0 works its metal works short of workers and below full
              // efficiency, its storage far from full.
              Database::Office& office = plan.officeAt(0);
              office.settings.slotGood[0] = kMetal;
              office.settings.efficiency[0] = 80;
              office.settings.worker[0] = 20;
              office.settings.workerMax[0] = 40;
              office.storage->setCapacity(office.storage->total() + 1000);
          })
    {
        seatHost();
        seatPeer(kRivalGuid, lastTrader);
        run([](Server::ServerData& server, Database::World& w) {
            ASSERT_EQ(server.rules().gameRules.science.size(), kItems);
            const Records r = recordsOf(w);
            ASSERT_NE(r.rival, r.player);
            ASSERT_NE(r.office, nullptr);
        });
        EXPECT_TRUE(clientAgrees()) << "the research as the game starts it";
    }

    // The advisor flags of the player's office in town 0 on the client.
    std::uint32_t clientFlags()
    {
        const std::uint32_t office = id([](Database::World& w) { return recordsOf(w).office; });
        return look([&](Server::ServerData&, Database::World&) {
            std::uint32_t flags = 0;
            const Database::World* world = harness().client().world();
            EXPECT_NE(world, nullptr);
            const auto* copy = dynamic_cast<const Database::Office*>(harness().client().translation().find(office));
            EXPECT_NE(copy, nullptr);
            if (copy != nullptr && copy->balance) {
                flags = copy->balance->valueC();
            } else {
                ADD_FAILURE() << "the client's office has no balance";
            }
            return flags;
        });
    }
};

// ---- research ----

TEST_F(ResearchRequestsTest, TheMayorStartsAnItemAndCancellingItLosesItsProgress)
{
    float fullEffort = 0.0f;
    run([&](Server::ServerData& server, Database::World& w) {
        fullEffort = static_cast<float>(server.rules().gameRules.science.at(kSecondItem).value);
        w.research().changeWord = 0;
    });

    // Any byte but 0 starts: a byte no bool holds, written by hand.
    const std::uint32_t mayor = id(player);
    const std::uint32_t town = id([](Database::World& w) { return &RuleWorld::town(w, 0); });
    sendRaw(kFromHost, TestSupport::Bytes().u8(81).u32(mayor).u32(town).u8(kSecondItem).u8(7));
    run([&](Server::ServerData&, Database::World& w) {
        const Database::Research& research = w.research();
        EXPECT_EQ(research.currentIndex, kSecondItem);
        EXPECT_EQ(research.secondIndex, kNone) << "only the town-founding item holds a site";
        EXPECT_EQ(researchEvents(w), 1u) << "the research runs in its own event";
    });
    EXPECT_TRUE(clientAgrees());

    // Some progress, then the mayor cancels: the item needs its whole effort again.
    run([&](Server::ServerData&, Database::World& w) {
        w.research().remainingValues[kSecondItem] = fullEffort / 2;
        w.research().changeWord |= Database::Research::kItemChanged;
    });
    EXPECT_TRUE(clientAgrees());
    fromHost(research(&Records::player, &Records::town0, kSecondItem, false));
    run([&](Server::ServerData&, Database::World& w) {
        const Database::Research& research = w.research();
        EXPECT_EQ(research.currentIndex, kNone);
        EXPECT_EQ(research.secondIndex, kNone);
        EXPECT_EQ(research.remainingValues[kSecondItem], fullEffort);
        EXPECT_TRUE(research.isIdle());
    });
    EXPECT_TRUE(clientAgrees());

    // Idle again: another item may start.
    fromHost(research(&Records::player, &Records::town0, kFirstItem, true));
    run([](Server::ServerData&, Database::World& w) { EXPECT_EQ(w.research().currentIndex, kFirstItem); });
}

TEST_F(ResearchRequestsTest, ResearchRequestsThatMayNotChangeItDoNothing)
{
    struct Case {
        const char* name;
        Sender from;
        TraderOf trader;
        TownOf town;
        std::uint8_t item;
        bool start;
        std::uint8_t running; // the item running before, kNone for none
        bool everySiteTaken = false; // every site without a town researched before
    };
    const Case cases[] = {
        {"a trader who is not the town's mayor", kFromHost, &Records::player, &Records::town1, kFirstItem, true, kNone},
        {"another mayor in the player's town", kRivalGuid, &Records::rival, &Records::town0, kFirstItem, true, kNone},
        {"the host naming the other mayor", kFromHost, &Records::rival, &Records::town1, kFirstItem, true, kNone},
        {"a peer naming the host's mayor", kRivalGuid, &Records::player, &Records::town0, kFirstItem, true, kNone},
        {"no town", kFromHost, &Records::player, nullptr, kFirstItem, true, kNone},
        {"a start while another item runs", kFromHost, &Records::player, &Records::town0, kFirstItem, true,
         kSecondItem},
        {"a start of the running item", kFromHost, &Records::player, &Records::town0, kSecondItem, true, kSecondItem},
        {"cancelling an item that does not run", kFromHost, &Records::player, &Records::town0, kFirstItem, false,
         kSecondItem},
        {"cancelling while nothing runs", kFromHost, &Records::player, &Records::town0, kFirstItem, false, kNone},
        {"an item past the research list", kFromHost, &Records::player, &Records::town0, 200, true, kNone},
        {"the town-founding item with no free town site", kFromHost, &Records::player, &Records::town0,
         kTownFoundingItem, true, kNone, true},
    };
    for (const Case& c : cases) {
        std::vector<float> before;
        std::size_t eventsBefore = 0;
        run([&](Server::ServerData& server, Database::World& w) {
            if (c.everySiteTaken) {
                for (std::uint32_t site = 0; site < server.rules().towns.size(); ++site) {
                    w.completeSiteResearch(site);
                }
            }
            Database::Research& research = w.research();
            research.currentIndex = c.running;
            research.secondIndex = kNone;
            research.remainingValues[kSecondItem] = 50.0f; // some progress made
            research.changeWord = 0;
            before = research.remainingValues;
            eventsBefore = researchEvents(w);
        });
        send(c.from, research(c.trader, c.town, c.item, c.start));
        run([&](Server::ServerData&, Database::World& w) {
            const Database::Research& research = w.research();
            EXPECT_EQ(research.currentIndex, c.running) << c.name;
            EXPECT_EQ(research.secondIndex, kNone) << c.name;
            EXPECT_EQ(research.remainingValues, before) << c.name;
            EXPECT_EQ(research.changeWord, 0u) << c.name;
            EXPECT_EQ(w.researchSites().words(), decltype(w.researchSites().words()){})
                << c.name << ": no site held";
            EXPECT_EQ(researchEvents(w), eventsBefore) << c.name;
        });
    }
}

TEST_F(ResearchRequestsTest, AnItemAlreadyResearchedDoesNotStart)
{
    run([](Server::ServerData&, Database::World& w) {
        Database::Research& research = w.research();
        research.remainingValues[kFirstItem] = 0.0f;
        // The last item researched is still named: the research is idle all the same.
        research.currentIndex = kFirstItem;
        research.changeWord = 0;
    });
    fromHost(research(&Records::player, &Records::town0, kFirstItem, true));
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(w.research().changeWord, 0u);
        EXPECT_EQ(researchEvents(w), 0u) << "no event for a research that did not start";
    });
    // An idle research with a finished item named lets another item start.
    fromHost(research(&Records::player, &Records::town0, kSecondItem, true));
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(w.research().currentIndex, kSecondItem);
        EXPECT_EQ(researchEvents(w), 1u);
    });
}

TEST_F(ResearchRequestsTest, TheTownFoundingItemHoldsAFreeSiteDrawnForIt)
{
    constexpr std::uint32_t kSeed = 77;
    std::uint8_t expected = kNone;
    run([&](Server::ServerData& server, Database::World& w) {
        // The sites without a town that no highway keeps for the town it founds.
        std::vector<std::uint8_t> sites;
        for (std::uint32_t site = 0; site < server.rules().towns.size(); ++site) {
            const bool town = std::any_of(w.towns().begin(), w.towns().end(),
                                          [site](const auto& t) { return t->index == site; });
            if (!town && !server.rules().landRoutes.wayTownBits.containsUnchecked(static_cast<std::uint8_t>(site))) {
                sites.push_back(static_cast<std::uint8_t>(site));
            }
        }
        ASSERT_FALSE(sites.empty());
        Core::MT19937 draws(kSeed);
        expected = sites[draws.nextUInt32() % sites.size()];
        server.random().seed(kSeed);
    });
    fromHost(research(&Records::player, &Records::town0, kTownFoundingItem, true));
    run([&](Server::ServerData&, Database::World& w) {
        const Database::Research& research = w.research();
        EXPECT_EQ(research.currentIndex, kTownFoundingItem);
        EXPECT_EQ(research.secondIndex, expected);
        EXPECT_TRUE(w.researchSites().contains(expected)) << "held while it is researched";
        EXPECT_EQ(researchEvents(w), 1u);
    });
    EXPECT_TRUE(clientAgrees());
}

TEST_F(ResearchRequestsTest, CancellingTheTownFoundingItemFreesItsSite)
{
    constexpr std::uint8_t kSite = 20; // no town of the rule world holds it
    run([&](Server::ServerData& server, Database::World& w) {
        ASSERT_EQ(server.rules().gameRules.science.at(kTownFoundingItem).group, 1);
        ASSERT_EQ(server.rules().gameRules.science.at(kTownFoundingItem).index, 1);
        // The town-founding item running for a site held for it.
        w.markSiteForResearch(kSite);
        Database::Research& research = w.research();
        research.currentIndex = kTownFoundingItem;
        research.secondIndex = kSite;
        research.remainingValues[kTownFoundingItem] = 1.0f;
        ASSERT_TRUE(w.researchSites().contains(kSite));
    });
    fromHost(research(&Records::player, &Records::town0, kTownFoundingItem, false));
    run([&](Server::ServerData& server, Database::World& w) {
        const Database::Research& research = w.research();
        EXPECT_FALSE(w.researchSites().contains(kSite));
        EXPECT_EQ(research.currentIndex, kNone);
        EXPECT_EQ(research.secondIndex, kNone);
        EXPECT_EQ(research.remainingValues[kTownFoundingItem],
                  static_cast<float>(server.rules().gameRules.science.at(kTownFoundingItem).value));
    });
    EXPECT_TRUE(clientAgrees());
}

// ---- the advisor ----

struct SlotPlan {
    std::uint8_t good = 20;
    std::uint8_t efficiency = 100;
    std::uint16_t workers = 0;
    std::uint16_t capacity = 0;
};

struct OfficePlan {
    std::vector<SlotPlan> slots{};
    std::uint32_t flagsBefore = 0;
    std::uint32_t ore = 0;
    std::uint32_t wood = 0;
    std::uint32_t wealth = Database::Town::kDefaultWealth;
    bool waiting = false;     // the office's quiet step lies ahead
    bool siege = false;
    bool overCapacity = false;
    std::function<void(Database::Town&)> town{};
};

void applyPlan(Server::ServerData& server, const Records& r, const OfficePlan& plan)
{
    Database::Office& office = *r.office;
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        const SlotPlan s = slot < plan.slots.size() ? plan.slots[slot] : SlotPlan{};
        office.settings.slotGood[slot] = s.good;
        office.settings.efficiency[slot] = s.efficiency;
        office.settings.worker[slot] = s.workers;
        office.settings.workerMax[slot] = s.capacity;
    }
    office.valueA = plan.waiting ? server.simulation().currentStep() + 256 : 0;
    Database::LimitedContainer& storage = *office.storage;
    storage.setGoods(kOre, plan.ore, 10.0f);
    storage.setGoods(kWood, plan.wood, 10.0f);
    storage.setCapacity(plan.overCapacity ? storage.total() - 1 : storage.total() + 100);
    Database::Town& town = *r.town0;
    town.setWealth(plan.wealth);
    town.status.flagWord = plan.siege ? Database::Town::kStatusBattle : 0;
    town.status.blockadeValue = 0;
    town.status.statusType = 1;
    if (plan.town) {
        plan.town(town);
    }
    office.balance->setValueC(plan.flagsBefore);
    office.balance->clearChangeBits();
}

TEST_F(ResearchRequestsTest, TheAdvisorSetsAndClearsTheOfficeFlags)
{
    const std::uint32_t all = kInputShort | kBelowTarget | kOverCapacity | kBelowFull | kTownTrouble;
    // At 80 per cent a slot of 40 is below its target under 28 workers (90 per cent of 80 per
    // cent); at 100 per cent under 36.
    const SlotPlan full{kMetal, 80, 40, 40};
    const SlotPlan shortHanded{kMetal, 80, 20, 40};
    const SlotPlan nearlyStaffed{kMetal, 80, 30, 40};
    struct Case {
        const char* name;
        OfficePlan plan;
        std::uint32_t flagsAfter;
    };
    const Case cases[] = {
        {"every slot full, inputs short", {.slots = {full, full}, .flagsBefore = kBelowTarget | kBelowFull}, 0},
        {"every slot full, the shortage stays", {.slots = {full}, .flagsBefore = all}, kInputShort},
        {"short of workers", {.slots = {shortHanded}}, kBelowTarget | kBelowFull},
        {"short of workers in a discontent town", {.slots = {shortHanded}, .wealth = 3}, kBelowFull},
        {"short of workers while the office waits", {.slots = {shortHanded}, .waiting = true}, kBelowFull},
        {"nearly staffed", {.slots = {nearlyStaffed}}, kBelowFull},
        {"short of workers at full efficiency", {.slots = {{kMetal, 100, 20, 40}}}, kBelowTarget},
        {"a slot past an empty one counts", {.slots = {{}, shortHanded}}, kBelowTarget | kBelowFull},
        {"inputs in stock clear the shortage", {.slots = {full}, .flagsBefore = kInputShort, .ore = 4, .wood = 2},
         0},
        {"over capacity", {.slots = {full}, .overCapacity = true}, kOverCapacity},
        {"the town blockaded", {.slots = {full}, .town = [](Database::Town& t) { t.status.blockadeValue = 3; }},
         kTownTrouble},
        {"the town on fire", {.slots = {full}, .town = [](Database::Town& t) { t.status.flagWord = 0x8; }},
         kTownTrouble},
        {"a storm over the town", {.slots = {full}, .town = [](Database::Town& t) { t.status.statusType = 6; }},
         kTownTrouble},
        {"the harbour frozen", {.slots = {full}, .town = [](Database::Town& t) { t.status.flagWord = 0x200; }},
         kTownTrouble},
        {"the town besieged", {.slots = {full}, .siege = true}, kTownTrouble},
        {"other town flags are no trouble", {.slots = {full}, .flagsBefore = kTownTrouble,
                                             .town = [](Database::Town& t) { t.status.flagWord = 0x20; }}, 0},
    };
    for (const Case& c : cases) {
        run([&](Server::ServerData& server, Database::World& w) { applyPlan(server, recordsOf(w), c.plan); });
        fromHost(advise());
        run([&](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            const OfficeBalance& balance = *r.office->balance;
            EXPECT_EQ(balance.valueC(), c.flagsAfter) << c.name;
        });
        EXPECT_EQ(clientFlags(), c.flagsAfter) << c.name << ": the clients are told";
    }
}

TEST_F(ResearchRequestsTest, TheAdvisorsFlagsReachTheClients)
{
    // The rule world's small stocks leave town 0 discontent after the run ahead; only a content
    // town hears of the worker shortage.
    run([](Server::ServerData&, Database::World& w) { recordsOf(w).town0->setWealth(Database::Town::kDefaultWealth); });
    fromHost(advise());
    run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        EXPECT_EQ(r.office->balance->valueC() & (kBelowTarget | kBelowFull), kBelowTarget | kBelowFull);
    });
    EXPECT_TRUE(clientAgrees());
}

TEST_F(ResearchRequestsTest, TheAdvisorCountsWholeUnitsOfInputsAndOnlyTheBusinessesWorkingInASiege)
{
    run([](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        const Shared::TradeSystemData& trade = server.rules().tradeSystem;
        ASSERT_EQ(trade.barrelSize, 1000);
        ASSERT_EQ(trade.workersPerBuilding[kMetal], 15);
        ASSERT_EQ(trade.productionPerWorker[kMetal], 200);
        ASSERT_EQ(Shared::DbAccess::activeBusinesses(*r.office, kMetal), 1u);
    });
    // 15 workers make 3000 parts: 1500 parts of ore (2 units) and 750 of wood (1 unit). 150
    // workers make 30000: 15000 parts of ore (15 units) and 7500 of wood (8 units); in a siege the
    // one metal works employs 15 of them.
    const SlotPlan business{kMetal, 100, 15, 15};
    const SlotPlan crowd{kMetal, 100, 150, 150};
    struct Case {
        const char* name;
        OfficePlan plan;
        bool shortAfter;
    };
    const Case cases[] = {
        {"a part of a unit needs a whole unit", {.slots = {business}, .ore = 1, .wood = 1}, true},
        {"the next whole unit suffices", {.slots = {business}, .ore = 2, .wood = 1}, false},
        {"a part of a unit of wood too", {.slots = {business}, .ore = 2, .wood = 0}, true},
        {"two slots need their sum", {.slots = {business, business}, .ore = 3, .wood = 2}, false},
        {"two slots: the sum's part of a unit", {.slots = {business, business}, .ore = 3, .wood = 1}, true},
        {"four slots need more than five units of ore", {.slots = {business, business, business, business},
                                                         .ore = 5, .wood = 3}, true},
        {"all workers work in peace", {.slots = {crowd}, .ore = 14, .wood = 8}, true},
        {"in peace 15 units of ore", {.slots = {crowd}, .ore = 15, .wood = 8}, false},
        {"in a siege only the business's workers", {.slots = {crowd}, .ore = 2, .wood = 1, .siege = true}, false},
    };
    for (const Case& c : cases) {
        OfficePlan plan = c.plan;
        plan.flagsBefore = kInputShort;
        run([&](Server::ServerData& server, Database::World& w) { applyPlan(server, recordsOf(w), plan); });
        fromHost(advise());
        run([&](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            EXPECT_EQ((r.office->balance->valueC() & kInputShort) != 0, c.shortAfter) << c.name;
        });
    }
}

TEST_F(ResearchRequestsTest, TheAdvisorLooksOnlyAtTheSendersOwnOffice)
{
    struct Case {
        const char* name;
        Sender from;
        TraderOf trader;
        TownOf town;
    };
    const Case cases[] = {
        {"a peer naming the host's trader", kRivalGuid, &Records::player, &Records::town0},
        {"a trader without an office in the town", kRivalGuid, &Records::rival, &Records::town0},
        {"the player in a town without his office", kFromHost, &Records::player, &Records::town2},
        {"no trader", kFromHost, nullptr, &Records::town0},
    };
    for (const Case& c : cases) {
        run([](Server::ServerData& server, Database::World& w) {
            applyPlan(server, recordsOf(w), {.slots = {{kMetal, 80, 20, 40}}, .flagsBefore = kInputShort});
        });
        send(c.from, advise(c.trader, c.town));
        run([&](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            EXPECT_EQ(r.office->balance->valueC(), kInputShort) << c.name;
        });
    }
    // An office without a balance is left alone.
    run([](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        applyPlan(server, r, {.slots = {{kMetal, 80, 20, 40}}});
        r.office->balance = nullptr;
    });
    fromHost(advise());
}

} // namespace
