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
#include "server/ClientList.h"
#include "server/OfficeProduction.h"
#include "server/ResearchRequests.h"
#include "server/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/OfficeOutput.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Database::OfficeBalance;
using TestSupport::Bytes;
using TestSupport::RuleWorld;

// The guid under which the host takes seat 0. Only the fixture uses it: the tests reach the host
// through sendFromHost, and name a guid only for the second player.
constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kRivalGuid = 0xB0B0; // the second player's seat
// Marks both "no item runs" in currentIndex and "no site held" in secondIndex.
constexpr std::uint8_t kNone = Database::Research::kNone;
// Research items of the data set: branch 0 holds items 0 to 2, branch 1 items 3 and 4; item 4,
// the second of branch 1, founds a town.
constexpr std::uint8_t kFirstItem = 0;
// Needs no site, so a start of this item leaves secondIndex at kNone.
constexpr std::uint8_t kSecondItem = 2;
constexpr std::uint8_t kTownFoundingItem = 4;
// The fixture asserts that the rules list exactly this many items, so the refused item 200 surely
// lies past the end.
constexpr std::uint32_t kItems = 15;
constexpr float kEffortLeft = 75.0f; // whole: the clients are told whole numbers
// The balance's advisor flags.
constexpr std::uint32_t kInputShort = 0x1;
// Raised when a slot's workers fall under 90 per cent of what its efficiency asks for, but not in
// a discontent town nor while the office waits.
constexpr std::uint32_t kBelowTarget = 0x2;
constexpr std::uint32_t kOverCapacity = 0x4;
// Raised for a slot set below 100 per cent efficiency that also lacks workers. A slot at 80 per
// cent with 40 of 40 workers does not raise it, nor does one at 100 per cent with 20 of 40.
constexpr std::uint32_t kBelowFull = 0x8;
constexpr std::uint32_t kTownTrouble = 0x100;
// Metal works (good 8) of the data set: 15 workers a business, 40 thousandths of a unit a worker;
// each unit made takes half a unit of ore (good 5) and a quarter of wood (good 0).
constexpr std::uint8_t kMetal = RuleWorld::kMetalWorks;
constexpr std::uint8_t kOre = 5;
constexpr std::uint8_t kWood = 0;

// Only the peer id matters to these tests; the remaining fields keep their defaults.
Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// Borrowed pointers into the server's world. They are gathered anew for each onServer call, so a
// test carries ids, not records, from one step to the next.
struct Records {
    Database::World* world = nullptr;
    Database::Trader* player = nullptr; // the host's, mayor of town 0
    Database::Trader* rival = nullptr;  // the second player's, mayor of town 1
    Database::Town* town0 = nullptr;
    Database::Town* town1 = nullptr;
    Database::Office* office = nullptr; // the player's in town 0, with a metal works
};

Records recordsOf(Database::World& w)
{
    Records r;
    r.world = &w;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // Relies on the fixture adding the second player after the other traders. A trader added later
    // would silently take the rival's place here.
    r.rival = w.traders().back().get();
    r.town0 = &RuleWorld::town(w, 0);
    r.town1 = &RuleWorld::town(w, 1);
    // Null when the player has no office in town 0; the fixture asserts once that there is one.
    r.office = r.player->findOffice(r.town0);
    return r;
}

std::size_t researchEvents(const Database::World& world)
{
    std::size_t count = 0;
    for (const auto& event : world.worldEvents()) {
        // Empty entries in the event list are skipped, so the count covers only live research
        // events.
        count += event && event->kind() == Database::EventWorldResearch::kKind ? 1 : 0;
    }
    return count;
}

// The rule world with the world's research set up from the rules, the player as mayor of town 0
// and a second player (seat 1) as mayor of town 1. The host's seat plays the player.
class ResearchRequestsTest : public ::testing::Test {
protected:
    ResearchRequestsTest()
    {
        m_world = std::make_unique<RuleWorld>([](TestSupport::TestWorld& plan) {
            // The second player, added last because recordsOf takes the last trader as the rival.
            plan.trader({.home = 1, .player = true, .money = 1000});
            plan.townAt(0).setResidentTrader(&plan.traderAt(3), 0);
            plan.townAt(1).setResidentTrader(&plan.traderAt(4), 1);
            // Every item with some effort to go.
            Database::Research& research = plan.world().research();
            research.initialize(kItems, 0, 0, 10);
            // Overwrites the efforts left by initialize, so no item counts as finished and any of
            // them may be started.
            research.remainingValues.assign(kItems, kEffortLeft);
            // The player's office in town 0 works its metal works short of workers and below full
            // efficiency, its storage far from full.
            Database::Office& office = plan.officeAt(0);
            // With 20 of 40 workers at 80 per cent the slot is under its target of 28, so an
            // advisor request on the untouched office raises kBelowTarget and kBelowFull.
            // TheAdvisorsFlagsReachTheClients depends on these numbers.
            office.settings.slotGood[0] = kMetal;
            office.settings.efficiency[0] = 80;
            office.settings.worker[0] = 20;
            office.settings.workerMax[0] = 40;
            office.storage->setCapacity(office.storage->total() + 1000);
        });
        // The asserts sit in a lambda because ASSERT macros return from the function they stand
        // in, which a constructor does not allow. A failed one leaves only the lambda: the
        // constructor goes on and the test is marked as failed.
        m_world->run([](Server::ServerData& server, Database::World& w) {
            ASSERT_EQ(server.rules().gameRules.science.size(), kItems);
            Server::ClientList& clients = server.clients();
            // Seats are handed out in order, so the host has to be added first to get seat 0, to
            // which the player is linked below.
            ASSERT_EQ(clients.add(clientInfo(kHostGuid)), 0);
            ASSERT_EQ(clients.add(clientInfo(kRivalGuid)), 1);
            const Records r = recordsOf(w);
            ASSERT_NE(r.rival, r.player);
            ASSERT_NE(r.office, nullptr);
            // The link decides for whom a seat may speak. The cases where a peer names the other
            // seat's trader are refused because of it.
            clients.linkTrader(0, r.player);
            clients.linkTrader(1, r.rival);
        });
        // Checked before any request is sent, so that a later disagreement can be put down to the
        // request and not to the setup.
        EXPECT_TRUE(m_world->clientAgrees()) << "the research as the game starts it";
    }

    TestSupport::ServerThreadHarness& harness() { return m_world->harness(); }

    // Runs f with the server and freshly gathered records, and returns once f is done: callers
    // read the locals that f filled in straight afterwards.
    template <class F>
    void onServer(F&& f)
    {
        m_world->run([&](Server::ServerData& server, Database::World& w) {
            Records r = recordsOf(w);
            f(server, r);
        });
    }
    // Gives the id by which a request names a record. A null record gives 0, the same value the
    // "no town" and "no trader" cases send on purpose.
    std::uint32_t id(std::function<const Database::Data*(Records&)> pick)
    {
        std::uint32_t found = 0;
        onServer([&](Server::ServerData& server, Records& r) {
            const Database::Data* record = pick(r);
            found = record != nullptr ? server.translation().idOf(*record) : 0;
        });
        return found;
    }

    // Sends as the host when no peer is given, otherwise as that peer.
    void send(std::optional<std::uint64_t> peer, const Bytes& bytes)
    {
        if (peer) {
            harness().sendFromPeer(*peer, bytes.get());
        } else {
            harness().sendFromHost(bytes.get());
        }
        // One pass lets the server take up the request, so its effects can be checked as soon as
        // send returns.
        harness().runPasses(1);
    }

    // The advisor flags of the player's office in town 0 on the client.
    std::uint32_t clientFlags()
    {
        // Stays 0 if an assert below fails, since that leaves only the lambda; the test is marked
        // as failed all the same.
        std::uint32_t flags = 0;
        const std::uint32_t office = id([](Records& r) { return r.office; });
        onServer([&](Server::ServerData&, Records&) {
            const Database::World* world = harness().client().world();
            ASSERT_NE(world, nullptr);
            // The client's copy is looked up by the server's id. The cast gives null both for a
            // missing record and for one of another kind, and the next assert catches either.
            const auto* copy = dynamic_cast<const Database::Office*>(harness().client().translation().find(office));
            ASSERT_NE(copy, nullptr);
            ASSERT_TRUE(copy->balance);
            flags = copy->balance->valueC();
        });
        return flags;
    }

    std::unique_ptr<RuleWorld> m_world;
};

// Layout of the request: the kind byte 81, the trader's and the town's ids, the item, and a last
// byte where 0 cancels and anything else starts.
Bytes researchBytes(std::uint32_t trader, std::uint32_t town, std::uint8_t item, std::uint8_t start)
{
    return Bytes().u8(81).u32(trader).u32(town).u8(item).u8(start);
}

// The kind byte 82 and the two ids are the whole request: it carries no flags, so the server has
// to work them out from the office itself.
Bytes advisorBytes(std::uint32_t trader, std::uint32_t town)
{
    return Bytes().u8(82).u32(trader).u32(town);
}

// ---- research ----

TEST_F(ResearchRequestsTest, TheMayorStartsAnItemAndCancellingItLosesItsProgress)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    float fullEffort = 0.0f;
    onServer([&](Server::ServerData& server, Records& r) {
        // The effort the rules ask for the item from scratch, which is what a cancelled item must
        // go back to. The fixture's 75 is only what was left at the start.
        fullEffort = static_cast<float>(server.rules().gameRules.science.at(kSecondItem).value);
        // With no change marks left over from the setup, what the client learns after the start
        // has to come from the marks the request sets.
        r.world->research().changeWord = 0;
    });

    send(std::nullopt, researchBytes(player, town0, kSecondItem, 7)); // any byte but 0 starts
    onServer([&](Server::ServerData&, Records& r) {
        const Database::Research& research = r.world->research();
        EXPECT_EQ(research.currentIndex, kSecondItem);
        EXPECT_EQ(research.secondIndex, kNone) << "only the town-founding item holds a site";
        EXPECT_EQ(researchEvents(*r.world), 1u) << "the research runs in its own event";
    });
    EXPECT_TRUE(m_world->clientAgrees());

    // Some progress, then the mayor cancels: the item needs its whole effort again.
    onServer([&](Server::ServerData&, Records& r) {
        r.world->research().remainingValues[kSecondItem] = fullEffort / 2;
        // Writing into remainingValues marks nothing by itself. Without this flag the client would
        // not be told of the halved effort and the comparison below would fail.
        r.world->research().changeWord |= Database::Research::kItemChanged;
    });
    EXPECT_TRUE(m_world->clientAgrees());
    send(std::nullopt, researchBytes(player, town0, kSecondItem, 0));
    onServer([&](Server::ServerData&, Records& r) {
        const Database::Research& research = r.world->research();
        EXPECT_EQ(research.currentIndex, kNone);
        EXPECT_EQ(research.secondIndex, kNone);
        // Exact float comparison is fine here: both sides come from the same rule value by the
        // same cast, with no arithmetic between.
        EXPECT_EQ(research.remainingValues[kSecondItem], fullEffort);
        EXPECT_TRUE(research.isIdle());
    });
    EXPECT_TRUE(m_world->clientAgrees());

    // Idle again: another item may start.
    send(std::nullopt, researchBytes(player, town0, kFirstItem, 1));
    onServer([&](Server::ServerData&, Records& r) { EXPECT_EQ(r.world->research().currentIndex, kFirstItem); });
}

// Goes through the refusals in one world. Each case puts the research into a known state, sends
// one request and expects the item, site, efforts, change marks, held sites and events to be as
// they were.
TEST_F(ResearchRequestsTest, ResearchRequestsThatMayNotChangeItDoNothing)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t rival = id([](Records& r) { return r.rival; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    const std::uint32_t town1 = id([](Records& r) { return r.town1; });
    struct Case {
        const char* name;
        std::optional<std::uint64_t> peer;
        std::uint32_t trader;
        std::uint32_t town;
        std::uint8_t item;
        std::uint8_t start;
        std::uint8_t running; // the item running before, kNone for none
        bool everySiteTaken = false; // every site without a town researched before
    };
    // Each request is wrong in one respect and otherwise good, so a case fails if just that check
    // is lost. The rival naming himself in town 1 would be accepted from his own seat, for
    // instance, but not from the host's.
    const Case cases[] = {
        {"a trader who is not the town's mayor", std::nullopt, player, town1, kFirstItem, 1, kNone},
        {"another mayor in the player's town", kRivalGuid, rival, town0, kFirstItem, 1, kNone},
        {"the host naming the other mayor", std::nullopt, rival, town1, kFirstItem, 1, kNone},
        {"a peer naming the host's mayor", kRivalGuid, player, town0, kFirstItem, 1, kNone},
        {"no town", std::nullopt, player, 0, kFirstItem, 1, kNone},
        {"a start while another item runs", std::nullopt, player, town0, kFirstItem, 1, kSecondItem},
        {"a start of the running item", std::nullopt, player, town0, kSecondItem, 1, kSecondItem},
        {"cancelling an item that does not run", std::nullopt, player, town0, kFirstItem, 0, kSecondItem},
        {"cancelling while nothing runs", std::nullopt, player, town0, kFirstItem, 0, kNone},
        {"an item past the research list", std::nullopt, player, town0, 200, 1, kNone},
        {"the town-founding item with no free town site", std::nullopt, player, town0, kTownFoundingItem, 1, kNone,
         true},
    };
    for (const Case& c : cases) {
        std::vector<float> before;
        std::size_t eventsBefore = 0;
        onServer([&](Server::ServerData& server, Records& r) {
            // Nothing takes this back between cases, so a case placed after this one would also
            // find no free site.
            if (c.everySiteTaken) {
                for (std::uint32_t site = 0; site < server.rules().towns.size(); ++site) {
                    r.world->completeSiteResearch(site);
                }
            }
            Database::Research& research = r.world->research();
            // Setting the index directly creates no research event. That is why the events are
            // compared with their number before the request and not with the number of running
            // items.
            research.currentIndex = c.running;
            research.secondIndex = kNone;
            // Less than the fixture's 75, so that a cancel wrongly let through would show as a
            // reset effort.
            research.remainingValues[kSecondItem] = 50.0f; // some progress made
            research.changeWord = 0;
            // Copied after the edits above; taken earlier, it would differ from the result even
            // when the request does nothing.
            before = research.remainingValues;
            eventsBefore = researchEvents(*r.world);
        });
        send(c.peer, researchBytes(c.trader, c.town, c.item, c.start));
        onServer([&](Server::ServerData&, Records& r) {
            const Database::Research& research = r.world->research();
            EXPECT_EQ(research.currentIndex, c.running) << c.name;
            EXPECT_EQ(research.secondIndex, kNone) << c.name;
            EXPECT_EQ(research.remainingValues, before) << c.name;
            // Still 0 means the refusal did not even mark the research as changed, so nothing
            // needs to go out to the clients.
            EXPECT_EQ(research.changeWord, 0u) << c.name;
            EXPECT_EQ(r.world->researchSites().words(), decltype(r.world->researchSites().words()){})
                << c.name << ": no site held";
            EXPECT_EQ(researchEvents(*r.world), eventsBefore) << c.name;
        });
    }
}

// An item with no effort left is finished. It must not start again, yet being still named as the
// current item must not block another one.
TEST_F(ResearchRequestsTest, AnItemAlreadyResearchedDoesNotStart)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    onServer([](Server::ServerData&, Records& r) {
        Database::Research& research = r.world->research();
        // Zero effort left is what makes the item count as finished.
        research.remainingValues[kFirstItem] = 0.0f;
        // The last item researched is still named: the research is idle all the same.
        research.currentIndex = kFirstItem;
        research.changeWord = 0;
    });
    send(std::nullopt, researchBytes(player, town0, kFirstItem, 1));
    onServer([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.world->research().changeWord, 0u);
        EXPECT_EQ(researchEvents(*r.world), 0u) << "no event for a research that did not start";
    });
    // An idle research with a finished item named lets another item start.
    send(std::nullopt, researchBytes(player, town0, kSecondItem, 1));
    onServer([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.world->research().currentIndex, kSecondItem);
        EXPECT_EQ(researchEvents(*r.world), 1u);
    });
}

// Predicts the drawn site by repeating the draw with a second generator of the same seed. This
// ties the test to the server's way of choosing: free sites in ascending order, one draw, taken
// modulo their number.
TEST_F(ResearchRequestsTest, TheTownFoundingItemHoldsAFreeSiteDrawnForIt)
{
    constexpr std::uint32_t kSeed = 77;
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    std::uint8_t expected = kNone;
    onServer([&](Server::ServerData& server, Records& r) {
        // The sites without a town that no highway keeps for the town it founds.
        std::vector<std::uint8_t> sites;
        for (std::uint32_t site = 0; site < server.rules().towns.size(); ++site) {
            const bool town = std::any_of(r.world->towns().begin(), r.world->towns().end(),
                                          [site](const auto& t) { return t->index == site; });
            // Both conditions are needed: a site that is empty but kept for a highway's town would
            // lengthen the list and shift the expected pick.
            if (!town && !server.rules().landRoutes.wayTownBits.containsUnchecked(static_cast<std::uint8_t>(site))) {
                sites.push_back(static_cast<std::uint8_t>(site));
            }
        }
        // Also guards the modulo below against a division by zero.
        ASSERT_FALSE(sites.empty());
        Core::MT19937 draws(kSeed);
        // A draw of 20 over 6 sites, for example, would pick sites[2].
        expected = sites[draws.nextUInt32() % sites.size()];
        // Seeded last, just before the request. Any other draw from this generator ahead of the
        // one for the site would make the prediction wrong.
        server.random().seed(kSeed);
    });
    send(std::nullopt, researchBytes(player, town0, kTownFoundingItem, 1));
    onServer([&](Server::ServerData&, Records& r) {
        const Database::Research& research = r.world->research();
        EXPECT_EQ(research.currentIndex, kTownFoundingItem);
        EXPECT_EQ(research.secondIndex, expected);
        EXPECT_TRUE(r.world->researchSites().contains(expected)) << "held while it is researched";
        EXPECT_EQ(researchEvents(*r.world), 1u);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(ResearchRequestsTest, CancellingTheTownFoundingItemFreesItsSite)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    constexpr std::uint8_t kSite = 20; // no town of the rule world holds it
    onServer([&](Server::ServerData& server, Records& r) {
        // These two checks tie the constant to the data set: group 1, index 1 is the second item
        // of branch 1. Reordered rules fail here and not in a puzzling way further down.
        ASSERT_EQ(server.rules().gameRules.science.at(kTownFoundingItem).group, 1);
        ASSERT_EQ(server.rules().gameRules.science.at(kTownFoundingItem).index, 1);
        // The town-founding item running for a site held for it.
        r.world->markSiteForResearch(kSite);
        // The running state is built by hand and its parts must match: the item, the site it names
        // and the same site in the held set. No change flag is set, because the cancel rewrites
        // these fields and has to mark them itself.
        Database::Research& research = r.world->research();
        research.currentIndex = kTownFoundingItem;
        research.secondIndex = kSite;
        research.remainingValues[kTownFoundingItem] = 1.0f;
        ASSERT_TRUE(r.world->researchSites().contains(kSite));
    });
    send(std::nullopt, researchBytes(player, town0, kTownFoundingItem, 0));
    onServer([&](Server::ServerData& server, Records& r) {
        const Database::Research& research = r.world->research();
        // A site left in the set would stay held with no item running for it.
        EXPECT_FALSE(r.world->researchSites().contains(kSite));
        EXPECT_EQ(research.currentIndex, kNone);
        EXPECT_EQ(research.secondIndex, kNone);
        EXPECT_EQ(research.remainingValues[kTownFoundingItem],
                  static_cast<float>(server.rules().gameRules.science.at(kTownFoundingItem).value));
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- the advisor ----

struct SlotPlan {
    // The defaults describe an empty slot: good 20, no workers and no capacity. applyPlan uses
    // them for the slots a plan leaves out.
    std::uint8_t good = 20;
    std::uint8_t efficiency = 100;
    std::uint16_t workers = 0;
    std::uint16_t capacity = 0;
};

// The office and town as one advisor case wants them. The tables use designated initializers,
// which must follow the order of declaration, so reordering these members breaks the cases.
struct OfficePlan {
    std::vector<SlotPlan> slots{};
    std::uint32_t flagsBefore = 0;
    std::uint32_t ore = 0;
    std::uint32_t wood = 0;
    std::uint32_t wealth = Database::Town::kDefaultWealth;
    bool waiting = false;     // the office's quiet step lies ahead
    bool siege = false;
    bool overCapacity = false;
    // Runs after the plain town settings and may replace them. A hook that writes flagWord also
    // wipes the battle flag that siege sets.
    std::function<void(Database::Town&)> town{};
};

// Brings the player's office and town 0 into the state of one case. It writes every field the
// cases vary, including the unused slots, so nothing carries over from the case before. The office
// must still have its balance.
void applyPlan(Server::ServerData& server, Records& r, const OfficePlan& plan)
{
    Database::Office& office = *r.office;
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        const SlotPlan s = slot < plan.slots.size() ? plan.slots[slot] : SlotPlan{};
        office.settings.slotGood[slot] = s.good;
        office.settings.efficiency[slot] = s.efficiency;
        office.settings.worker[slot] = s.workers;
        office.settings.workerMax[slot] = s.capacity;
    }
    // A step still ahead makes the office wait, which keeps kBelowTarget from being raised; 0 is
    // never ahead.
    office.valueA = plan.waiting ? server.simulation().currentStep() + 256 : 0;
    Database::LimitedContainer& storage = *office.storage;
    storage.setGoods(kOre, plan.ore, 10.0f);
    storage.setGoods(kWood, plan.wood, 10.0f);
    // Set after the goods, since total() has to include them. One below the total is just over
    // capacity; as that case stocks no ore or wood, the office's other goods must come to at least
    // one unit.
    storage.setCapacity(plan.overCapacity ? storage.total() - 1 : storage.total() + 100);
    Database::Town& town = *r.town0;
    town.wealth = plan.wealth;
    town.status.flagWord = plan.siege ? Database::Town::kStatusBattle : 0;
    town.status.blockadeValue = 0;
    // A value the advisor does not take for trouble, unlike the 6 of the storm case.
    town.status.statusType = 1;
    if (plan.town) {
        plan.town(town);
    }
    office.balance->setValueC(plan.flagsBefore);
    // The starting flags are set on the server without being marked for sending, so a client can
    // only learn the result from the change the request makes.
    office.balance->clearChangeBits();
}

// Compares the whole flag word and not single bits, so a flag raised by mistake fails a case as
// surely as a missing one.
TEST_F(ResearchRequestsTest, TheAdvisorSetsAndClearsTheOfficeFlags)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    const std::uint32_t all = kInputShort | kBelowTarget | kOverCapacity | kBelowFull | kTownTrouble;
    // At 80 per cent a slot of 40 is below its target under 28 workers (90 per cent of 80 per
    // cent); at 100 per cent under 36.
    const SlotPlan full{kMetal, 80, 40, 40};
    // 20 workers are under the target of 28 and under the capacity of 40, which raises both flags.
    const SlotPlan shortHanded{kMetal, 80, 20, 40};
    // 30 workers reach the target of 28 but not the capacity of 40, so only kBelowFull is raised.
    const SlotPlan nearlyStaffed{kMetal, 80, 30, 40};
    struct Case {
        const char* name;
        OfficePlan plan;
        std::uint32_t flagsAfter;
    };
    // The first two cases show that the advisor never raises the input shortage but only clears
    // it: without ore and wood it stays as it was. In each case the flags before differ from those
    // after, so the client's copy has to change too.
    const Case cases[] = {
        {"every slot full, inputs short", {.slots = {full, full}, .flagsBefore = kBelowTarget | kBelowFull}, 0},
        {"every slot full, the shortage stays", {.slots = {full}, .flagsBefore = all}, kInputShort},
        {"short of workers", {.slots = {shortHanded}}, kBelowTarget | kBelowFull},
        {"short of workers in a discontent town", {.slots = {shortHanded}, .wealth = 3}, kBelowFull},
        {"short of workers while the office waits", {.slots = {shortHanded}, .waiting = true}, kBelowFull},
        {"nearly staffed", {.slots = {nearlyStaffed}}, kBelowFull},
        {"short of workers at full efficiency", {.slots = {{kMetal, 100, 20, 40}}}, kBelowTarget},
        {"a slot past an empty one counts", {.slots = {{}, shortHanded}}, kBelowTarget | kBelowFull},
        {"inputs in stock clear the shortage", {.slots = {full}, .flagsBefore = kInputShort, .ore = 1, .wood = 1},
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
        onServer([&](Server::ServerData& server, Records& r) { applyPlan(server, r, c.plan); });
        send(std::nullopt, advisorBytes(player, town0));
        onServer([&](Server::ServerData&, Records& r) {
            const OfficeBalance& balance = *r.office->balance;
            EXPECT_EQ(balance.valueC(), c.flagsAfter) << c.name;
        });
        EXPECT_EQ(clientFlags(), c.flagsAfter) << c.name << ": the clients are told";
    }
}

// Uses the office just as the fixture leaves it, and compares the client's whole world instead of
// the flag word alone.
TEST_F(ResearchRequestsTest, TheAdvisorsFlagsReachTheClients)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    send(std::nullopt, advisorBytes(player, town0));
    onServer([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.office->balance->valueC() & (kBelowTarget | kBelowFull), kBelowTarget | kBelowFull);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// Pins down the sums behind the input shortage: workers give parts made, these give parts of ore
// and wood, and only the total over all slots is rounded up to whole units.
TEST_F(ResearchRequestsTest, TheAdvisorCountsWholeUnitsOfInputsAndOnlyTheBusinessesWorkingInASiege)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    // The numbers worked out below hold only for these rule values and a single working metal
    // works; other data fails here first.
    onServer([](Server::ServerData& server, Records& r) {
        const Shared::TradeSystemData& trade = server.rules().tradeSystem;
        ASSERT_EQ(trade.barrelSize, 1000);
        ASSERT_EQ(trade.workersPerBuilding[kMetal], 15);
        ASSERT_EQ(trade.productionPerWorker[kMetal], 40);
        ASSERT_EQ(Shared::DbAccess::activeBusinesses(*r.office, kMetal), 1u);
    });
    // 15 workers make 600 parts: 300 parts of ore and 150 of wood, a whole unit each. 150 workers
    // make 6000: 3000 parts of ore (3 units) and 1500 of wood (2 units); in a siege the one metal
    // works employs 15 of them.
    const SlotPlan business{kMetal, 100, 15, 15};
    // Ten times the workers that one metal works employs, so the siege limit makes a difference.
    const SlotPlan crowd{kMetal, 100, 150, 150};
    struct Case {
        const char* name;
        OfficePlan plan;
        bool shortAfter;
    };
    // Two slots with 30 workers make 1200 parts and need 600 of ore, still one unit; rounding each
    // slot by itself would ask for two. Four slots make 2400 and need 1200 of ore, hence two
    // units, and 600 of wood, still one.
    const Case cases[] = {
        {"a part of a unit needs a whole unit", {.slots = {business}, .ore = 0, .wood = 1}, true},
        {"a whole unit of each suffices", {.slots = {business}, .ore = 1, .wood = 1}, false},
        {"two slots need their sum", {.slots = {business, business}, .ore = 1, .wood = 1}, false},
        {"four slots need more than a unit of ore", {.slots = {business, business, business, business}, .ore = 1,
                                               .wood = 1}, true},
        {"all workers work in peace", {.slots = {crowd}, .ore = 2, .wood = 2}, true},
        {"in peace three units of ore", {.slots = {crowd}, .ore = 3, .wood = 2}, false},
        {"in a siege only the business's workers", {.slots = {crowd}, .ore = 1, .wood = 1, .siege = true}, false},
    };
    for (const Case& c : cases) {
        OfficePlan plan = c.plan;
        // The advisor only clears this flag. Starting without it, every case would end without a
        // shortage whatever is in stock.
        plan.flagsBefore = kInputShort;
        onServer([&](Server::ServerData& server, Records& r) { applyPlan(server, r, plan); });
        send(std::nullopt, advisorBytes(player, town0));
        onServer([&](Server::ServerData&, Records& r) {
            // Only the one bit is looked at, because the siege case also raises kTownTrouble.
            EXPECT_EQ((r.office->balance->valueC() & kInputShort) != 0, c.shortAfter) << c.name;
        });
    }
}

// The flags are worked out only when the sender's seat plays the named trader and that trader has
// an office in the named town.
TEST_F(ResearchRequestsTest, TheAdvisorLooksOnlyAtTheSendersOwnOffice)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t rival = id([](Records& r) { return r.rival; });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    const std::uint32_t town2 = id([](Records& r) { return &RuleWorld::town(*r.world, 2); });
    struct Case {
        const char* name;
        std::optional<std::uint64_t> peer;
        std::uint32_t trader;
        std::uint32_t town;
    };
    const Case cases[] = {
        {"a peer naming the host's trader", kRivalGuid, player, town0},
        {"a trader without an office in the town", kRivalGuid, rival, town0},
        {"the player in a town without his office", std::nullopt, player, town2},
        {"no trader", std::nullopt, 0, town0},
    };
    for (const Case& c : cases) {
        // The office is short of workers, so a request let through would add kBelowTarget and
        // kBelowFull. Finding kInputShort alone shows that the office was not looked at.
        onServer([](Server::ServerData& server, Records& r) {
            applyPlan(server, r, {.slots = {{kMetal, 80, 20, 40}}, .flagsBefore = kInputShort});
        });
        send(c.peer, advisorBytes(c.trader, c.town));
        onServer([&](Server::ServerData&, Records& r) {
            EXPECT_EQ(r.office->balance->valueC(), kInputShort) << c.name;
        });
    }
    // An office without a balance is left alone.
    onServer([](Server::ServerData& server, Records& r) {
        applyPlan(server, r, {.slots = {{kMetal, 80, 20, 40}}});
        // Has to come after applyPlan, which writes to the balance. Each test builds its own
        // world, so the missing balance does not reach the others.
        r.office->balance = nullptr;
    });
    // There are no flags left to compare: the test passes if the server gets through the request
    // without touching the missing balance.
    send(std::nullopt, advisorBytes(player, town0));
}

} // namespace
