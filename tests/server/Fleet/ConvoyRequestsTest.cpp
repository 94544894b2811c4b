// The player's convoy orders as the server reads them from a client's stream: their wire forms,
// sailing to a position (land becomes the nearest water), following, renaming into the lowest
// free name slot, repairing on credit, hiring and dismissing sailors, moving sailors, swapping
// captains, piracy and watch duty, expeditions and the list slots, and that a sender can order
// only his own trader's convoys.
#include "database/DatabaseTypes.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "server/Engine/EventQueue.h"
#include "server/Fleet/ConvoyRequests.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Request/ConvoyRequests.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using TestSupport::RuleWorld;

constexpr std::uint64_t kPeerGuid = 0xA0A0;

// Plan indices of the convoys (RuleWorld's four, then the fixture's).
constexpr std::size_t kInPort = 0;    // the player's, town 0, two ships (the first armed)
constexpr std::size_t kAtSea = 1;     // the player's, at sea, one armed ship
constexpr std::size_t kPirate = 3;    // the pirate's, at sea
constexpr std::size_t kPeerOwn = 4;   // the second player's, town 0
constexpr std::size_t kSecondOwn = 5; // the player's third, town 0, one ship

// The sailors the town offers the player in town 0: trunc(0.5 x (10 + 40)) - 10 = 15.
constexpr float kStanding = 0.5f;
constexpr std::uint16_t kHiredLately = 10;
constexpr std::uint32_t kIdleSailors = 40;

// Open sea with an island of rock (cells 100..109 of rows 100..109).
std::vector<std::string> islandSea()
{
    std::vector<std::string> rows = TestSupport::SeaMapWorld::openSea(1024, 512);
    for (std::size_t y = 100; y < 110; ++y) {
        rows[y].replace(100, 10, std::string(10, '#'));
    }
    return rows;
}

// The flag and the crew go to the clients; the maximum crew is set before the game starts.
void crew(Database::Ship& ship, bool armed, std::uint32_t thousandths)
{
    ship.setFlag(armed);
    ship.setValueR(thousandths);
}

TestSupport::Bytes wideText(TestSupport::Bytes bytes, const std::u16string& text)
{
    bytes.u8(0).u32(static_cast<std::uint32_t>(text.size() + 1));
    for (const char16_t unit : text) {
        bytes.u16(unit);
    }
    return bytes.u16(0);
}

// The island sea, the server's navigation map: made before the world, which runs ahead on it.
class IslandSea {
protected:
    Core::RefPtr<Shared::NavMapCreator> m_nav = [] {
        auto nav = Core::makeRef<Shared::NavMapCreator>();
        TestSupport::SeaMapWorld::draw(*nav, islandSea());
        return nav;
    }();
};

class ConvoyRequestsTest : public ::testing::Test, protected IslandSea, protected TestSupport::RequestFixture {
protected:
    ConvoyRequestsTest()
        : RequestFixture([](TestSupport::TestWorld& plan) {
              plan.trader({.home = 0, .player = true, .money = 5000});
              plan.convoy({.owner = 4, .town = 0, .cargo = true, .ships = 1})
                  .convoy({.owner = 3, .town = 0, .cargo = true, .ships = 1, .captain = true});
              plan.convoyAt(kInPort).ships().at(0)->setValueS(20);
              plan.convoyAt(kInPort).ships().at(1)->setValueS(30);
              plan.convoyAt(kAtSea).ships().at(0)->setValueS(10);
              plan.convoyAt(kSecondOwn).ships().at(0)->setValueS(10);
              for (const auto& ship : plan.convoyAt(kInPort).ships()) {
                  ship->setMaximumHitPoints(400000);
                  ship->setHitPoints(400000);
              }
              Database::Town& town = plan.townAt(0);
              plan.traderAt(3).setReputationFactor(&town, kStanding);
              // Names for the renaming: three slots, the convoys in 0, 2 and 5.
              for (std::uint16_t slot = 0; slot < 3; ++slot) {
                  plan.traderAt(3).playerData->setCustomName(slot, u"alt");
              }
              plan.convoyAt(kInPort).setNameValue(0);
              plan.convoyAt(kAtSea).setNameValue(2);
              plan.convoyAt(kSecondOwn).setNameValue(5);
              // The convoy at sea may go on an expedition: the guild's privilege, a seasoned
              // captain, sound ships large enough.
              if (!town.guild) {
                  town.guild = Core::makeRef<Database::Guild>();
              }
              town.guild->getOrAddMember(&plan.traderAt(3));
              town.guild->setMemberPrivilege(&plan.traderAt(3), Database::Guild::kPrivilegeExpedition);
              Database::Convoy& explorer = plan.convoyAt(kAtSea);
              explorer.captain()->setSkill(Shared::DbAccess::kExpeditionSkill, 3.0f);
              for (const auto& ship : explorer.ships()) {
                  ship->setType(2);
                  ship->setMaximumHitPoints(200000);
                  ship->setHitPoints(200000);
              }
              explorer.recalculate();
              explorer.updateCondition();
          },
                         TestSupport::RuleWorld::kShortRunAhead, {.navMap = m_nav.get()})
    {
        seatHost();
        seatPeer(kPeerGuid, lastTrader);
        run([](Server::ServerData&, Database::World& w) {
            // Crews and the town's sailors as the game stands now (the days run ahead of the start
            // have moved them).
            crew(*convoy(w, kInPort).ships().at(0), true, 5000);
            crew(*convoy(w, kInPort).ships().at(1), false, 10000);
            crew(*convoy(w, kAtSea).ships().at(0), true, 9500);
            crew(*convoy(w, kSecondOwn).ships().at(0), false, 2000);
            Database::Town& town = RuleWorld::town(w, 0);
            town.market()->setSailors(kIdleSailors);
            town.setStateValue(kHiredLately);
            player(w)->setReputationFactor(&town, kStanding);
            player(w)->markChanged(Database::Trader::kReputationsChanged);
        });
        runPasses(1);
    }

    // The convoy of the plan index.
    static Database::Convoy& convoy(Database::World& w, std::size_t c)
    {
        switch (c) {
        case kInPort:
            return *player(w)->convoys.at(0);
        case kAtSea:
            return *player(w)->convoys.at(1);
        case kSecondOwn:
            return *player(w)->convoys.at(2);
        case 2:
            return *RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0);
        case kPirate:
            return *RuleWorld::trader(w, RuleWorld::Role::Pirate).convoys.at(0);
        default:
            return *lastTrader(w)->convoys.at(0);
        }
    }
    std::uint32_t convoyId(std::size_t c)
    {
        return id([c](Database::World& w) { return &convoy(w, c); });
    }

    std::uint32_t crewOf(std::size_t c)
    {
        return look([c](Server::ServerData&, Database::World& w) {
            std::uint32_t sum = 0;
            for (const auto& ship : convoy(w, c).ships()) {
                sum += ship->valueR();
            }
            return sum;
        });
    }
    std::vector<std::uint32_t> eventsOf(std::uint32_t kind)
    {
        return look([kind](Server::ServerData& server, Database::World&) {
            std::vector<std::uint32_t> due;
            server.eventQueue().forEach([&](const Server::Event& event) {
                if (event.kind() == kind) {
                    due.push_back(event.dueStep());
                }
            });
            return due;
        });
    }
};

// Each request as the classes write it, against the bytes a client sends.
TEST_F(ConvoyRequestsTest, TheRequestsWriteTheirFieldsInWireOrder)
{
    const std::u16string name = u"Kogge";
    std::vector<std::uint8_t> written;
    run([&](Server::ServerData& server, Database::World& w) {
        Database::Convoy* a = &convoy(w, kInPort);
        Database::Convoy* b = &convoy(w, kAtSea);
        Database::Town* town = &RuleWorld::town(w, 1);
        Shared::Cl2SvActionQueue queue;
        queue.append(new Server::ServerActionPlayerSendConvoy({.convoy = a, .x = 300, .y = 200}));
        queue.append(new Server::ServerActionPlayerSendConvoy({.convoy = a, .location = town, .kind = 0}));
        queue.append(new Server::ServerActionPlayerFollowConvoy({.convoy = a, .target = b}));
        queue.append(new Server::ServerActionPlayerRenameConvoy({.convoy = a, .name = Core::WideString(name)}));
        queue.append(new Server::ServerActionPlayerRepairConvoy({.convoy = a}));
        queue.append(new Server::ServerActionPlayerSailorsConvoy({.convoy = a, .count = 7, .hire = true}));
        queue.append(new Server::ServerActionPlayerTransferSailors({.source = a, .target = b, .count = 3}));
        queue.append(new Server::ServerActionPlayerSwapCaptains({.first = a, .second = b}));
        queue.append(new Server::ServerActionPlayerPirateConvoy({{.convoy = a, .on = true}}));
        queue.append(new Server::ServerActionPlayerWatchConvoy({{.convoy = a, .on = false}}));
        queue.append(new Server::ServerActionPlayerFlotsamConvoy({.convoy = a}));
        queue.append(
            new Server::ServerActionPlayerExpeditionConvoy({.convoy = a, .town = town, .x = 0x1234, .y = 0x0567}));
        queue.append(new Server::ServerActionPlayerConvoyToSlot({.trader = player(w), .convoy = a, .slot = 9}));
        queue.serialize(server.translation(), written);
        queue.clear();
    });
    const std::uint32_t a = convoyId(kInPort);
    const std::uint32_t b = convoyId(kAtSea);
    const std::uint32_t town = id([](Database::World& w) { return &RuleWorld::town(w, 1); });
    TestSupport::Bytes bytes;
    bytes.u8(15).u32(a).u32(0).u16(300).u16(200);
    bytes.u8(15).u32(a).u32(town).u8(0);
    bytes.u8(16).u32(a).u32(b);
    bytes = wideText(bytes.u8(17).u32(a), name);
    bytes.u8(18).u32(a);
    bytes.u8(19).u32(a).u32(7).u8(1);
    bytes.u8(20).u32(a).u32(b).u32(3);
    bytes.u8(21).u32(a).u32(b);
    bytes.u8(22).u32(a).u8(1);
    bytes.u8(23).u32(a).u8(0);
    bytes.u8(24).u32(a).u32(0);
    bytes.u8(25).u32(a).u32(town).u16(0x1234).u16(0x0567);
    bytes.u8(26).u32(id(player)).u32(a).u8(9);
    EXPECT_EQ(written, bytes.get());
}

// A target id names a location only under a location kind: under another kind it is not looked up
// (whatever record it names), and a peer's stream naming a convoy as the location is refused. What
// was read is written again as it came.
TEST_F(ConvoyRequestsTest, TheTargetIdIsLookedUpOnlyUnderALocationKind)
{
    const std::uint32_t atSea = convoyId(kAtSea);
    const std::uint32_t town = id([](Database::World& w) { return &RuleWorld::town(w, 1); });
    struct Case {
        const char* name;
        std::uint32_t targetId;
        std::uint8_t kind;
        bool refused;
        bool located;
    };
    const Case cases[] = {
        {"a town as a town", town, Shared::PlayerSendConvoyRequest::kTown, false, true},
        {"a town as a hideout", town, Shared::PlayerSendConvoyRequest::kHideout, false, true},
        {"a convoy under another kind", atSea, 2, false, false},
        {"a convoy as a town", atSea, Shared::PlayerSendConvoyRequest::kTown, true, false},
    };
    run([&](Server::ServerData& server, Database::World&) {
        for (const Case& c : cases) {
            const std::vector<std::uint8_t> bytes = TestSupport::Bytes().u32(atSea).u32(c.targetId).u8(c.kind).get();
            Shared::ActionReader in(std::span<const std::uint8_t>(bytes), Serialization::ReadMode::Checked);
            auto* request = new Server::ServerActionPlayerSendConvoy;
            Shared::Cl2SvActionQueue queue;
            queue.append(request);
            request->read(server.translation(), in);
            EXPECT_EQ(in.failed(), c.refused) << c.name;
            EXPECT_EQ(static_cast<bool>(request->payload().location), c.located) << c.name;
            if (c.refused) {
                continue;
            }
            std::vector<std::uint8_t> written;
            queue.serialize(server.translation(), written);
            EXPECT_EQ(written, TestSupport::Bytes().u8(15).u32(atSea).u32(c.targetId).u8(c.kind).get()) << c.name;
        }
    });
}

// A peer names the first player's convoys and trader: nothing of the world changes. The same
// requests from the host, whose client plays that player, do change it.
TEST_F(ConvoyRequestsTest, OnlyTheSendersOwnConvoysTakeOrders)
{
    const std::vector<Bytes> requests = {
        requestBytes([](Database::World& w) {
            return Shared::PlayerSendConvoyRequest{.convoy = &convoy(w, kAtSea), .x = 400, .y = 300};
        }),
        requestBytes([](Database::World& w) {
            return Shared::PlayerFollowConvoyRequest{.convoy = &convoy(w, kAtSea), .target = &convoy(w, kPirate)};
        }),
        requestBytes([](Database::World& w) {
            return Shared::PlayerRenameConvoyRequest{.convoy = &convoy(w, kInPort), .name = Core::WideString(u"Fremd")};
        }),
        requestBytes([](Database::World& w) {
            return Shared::PlayerSailorsConvoyRequest{.convoy = &convoy(w, kInPort), .count = 5, .hire = true};
        }),
        requestBytes([](Database::World& w) {
            return Shared::PlayerTransferSailorsRequest{
                .source = &convoy(w, kInPort), .target = &convoy(w, kSecondOwn), .count = 2};
        }),
        requestBytes([](Database::World& w) {
            return Shared::PlayerSwapCaptainsRequest{.first = &convoy(w, kInPort), .second = &convoy(w, kSecondOwn)};
        }),
        requestBytes([](Database::World& w) {
            return Shared::PlayerPirateConvoyRequest{{.convoy = &convoy(w, kAtSea), .on = true}};
        }),
        requestBytes([](Database::World& w) {
            return Shared::PlayerWatchConvoyRequest{{.convoy = &convoy(w, kAtSea), .on = true}};
        }),
        requestBytes([](Database::World& w) {
            return Shared::PlayerConvoyToSlotRequest{.trader = player(w), .convoy = &convoy(w, kInPort), .slot = 2};
        }),
        // The peer's own trader, with the other player's convoy.
        requestBytes([](Database::World& w) {
            return Shared::PlayerConvoyToSlotRequest{.trader = lastTrader(w), .convoy = &convoy(w, kInPort), .slot = 2};
        }),
    };
    const Bytes before = figures().saveForm;
    for (const Bytes& request : requests) {
        sendRaw(kPeerGuid, request);
    }
    runPasses(1);
    EXPECT_EQ(figures().saveForm, before) << "a peer moved another player's convoys";

    for (const Bytes& request : requests) {
        sendRaw(kFromHost, request);
    }
    runPasses(1);
    EXPECT_NE(figures().saveForm, before);
    EXPECT_TRUE(clientAgrees());
}

// A sea position on land becomes the nearest water; a town is sailed for as the town; a kind
// other than a location keeps the convoy's own cell.
TEST_F(ConvoyRequestsTest, AConvoySentOntoLandSailsForTheNearestWater)
{
    const auto sailTo = [this](std::uint16_t x, std::uint16_t y) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerSendConvoyRequest{.convoy = &convoy(w, kAtSea), .x = x, .y = y};
        });
    };
    ASSERT_FALSE(m_nav->isWaterCell(104, 104));
    sailTo(104, 104);
    const auto target = look([](Server::ServerData&, Database::World& w) { return convoy(w, kAtSea).targetCell(); });
    EXPECT_TRUE(m_nav->isWaterCell(target.x, target.y)) << target.x << "," << target.y;
    EXPECT_LE(std::max(std::abs(target.x - 104), std::abs(target.y - 104)), 6);
    EXPECT_TRUE(clientAgrees());

    sailTo(300, 200);
    EXPECT_EQ(look([](Server::ServerData&, Database::World& w) { return convoy(w, kAtSea).targetCell(); }),
              (Database::SeaMapCell{300, 200}))
        << "water stays as it is";

    fromHost([](Database::World& w) {
        return Shared::PlayerSendConvoyRequest{.convoy = &convoy(w, kAtSea),
                                               .location = &RuleWorld::town(w, 1),
                                               .kind = Shared::PlayerSendConvoyRequest::kTown};
    });
    EXPECT_TRUE(look([](Server::ServerData&, Database::World& w) {
        return convoy(w, kAtSea).targetTown() == &RuleWorld::town(w, 1);
    }));
    EXPECT_TRUE(clientAgrees());
}

// The new name goes into the lowest slot that no convoy and no cart train of the owner holds, or
// a new one after the last.
TEST_F(ConvoyRequestsTest, ARenamedConvoyTakesTheLowestFreeNameSlot)
{
    struct Case {
        std::size_t convoy;
        std::u16string name;
        std::int16_t slot;
    };
    const Case cases[] = {
        {kAtSea, u"Seeadler", 1}, // slot 1 is free
        {kSecondOwn, u"Wal", 2},  // slot 2 was given up by the convoy at sea
        {kInPort, u"Hering", 3},  // 0 is its own, 1 and 2 are taken: a new slot
    };
    for (const Case& c : cases) {
        fromHost([&](Database::World& w) {
            return Shared::PlayerRenameConvoyRequest{.convoy = &convoy(w, c.convoy), .name = Core::WideString(c.name)};
        });
        const auto [slot, text] = look([&](Server::ServerData&, Database::World& w) {
            const Core::WideString* named = player(w)->playerData->customName(static_cast<std::size_t>(c.slot));
            return std::pair{convoy(w, c.convoy).nameValue(), named != nullptr ? std::u16string(named->view()) : u""};
        });
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(text, c.name);
    }
    EXPECT_TRUE(clientAgrees());
}

// The owner pays the whole repair even without the money for it; the ships are worked on for the
// repair days, and an idle convoy's trade AI looks at it again.
TEST_F(ConvoyRequestsTest, ARepairIsPaidOnCreditAndKeepsTheShipsBusy)
{
    struct Before {
        std::int32_t cost;
        std::uint32_t days;
        std::uint32_t now;
    };
    const Before before = look([](Server::ServerData& server, Database::World& w) {
        Database::Convoy& c = convoy(w, kInPort);
        for (const auto& ship : c.ships()) {
            ship->setHitPoints(100000);
        }
        c.setByteN(0x5);
        c.setMode(3);
        player(w)->addMoney(100 - player(w)->money(), 0);
        return Before{Shared::DbAccess::convoyRepairCost(c), Shared::DbAccess::convoyRepairTime(c),
                      server.simulation().currentStep()};
    });
    ASSERT_GT(before.cost, 100);
    ASSERT_GT(before.days, 0u);
    const std::size_t aiEvents = eventsOf(Server::EventConvoyTradeAi::kKind).size();

    fromHost([](Database::World& w) { return Shared::PlayerRepairConvoyRequest{.convoy = &convoy(w, kInPort)}; });

    const auto [money, busy, mode, notices] = look([](Server::ServerData&, Database::World& w) {
        Database::Convoy& c = convoy(w, kInPort);
        std::vector<std::uint32_t> until;
        for (const auto& ship : c.ships()) {
            until.push_back(ship->valueQ());
        }
        return std::tuple{player(w)->money(), until, c.mode(), c.byteN()};
    });
    EXPECT_EQ(money, 100 - before.cost);
    EXPECT_LT(money, 0);
    const std::uint32_t until = before.now + before.days * 256;
    EXPECT_EQ(busy, (std::vector<std::uint32_t>{until, until}));
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(notices, 0x1) << "the repair clears bit 2 only";
    const std::vector<std::uint32_t> events = eventsOf(Server::EventConvoyTradeAi::kKind);
    ASSERT_EQ(events.size(), aiEvents + 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), before.now + 32), 1);
    EXPECT_TRUE(clientAgrees());

    // At sea there is no shipyard: nothing happens.
    const Bytes unchanged = figures().saveForm;
    fromHost([](Database::World& w) { return Shared::PlayerRepairConvoyRequest{.convoy = &convoy(w, kAtSea)}; });
    EXPECT_EQ(figures().saveForm, unchanged);
}

// Hiring takes at most what the town offers the player and what the ships have room for; the
// rest stays in the town. Dismissed sailors go back to the town.
TEST_F(ConvoyRequestsTest, SailorsAreHiredWithinTheOfferAndTheRoomAndDismissedToTheTown)
{
    struct Case {
        const char* what;
        std::size_t convoy;
        std::uint32_t count;
        bool hire;
        std::uint32_t moved; // whole sailors
    };
    // Room: in port 15 + 20 = 35 sailors; the second convoy 8. The offer starts at 15.
    const Case cases[] = {
        {"more than offered: the offer", kInPort, 50, true, 15},
        // Now 25 hired lately and 25 idle: trunc(0.5 x 50) - 25 = 0.
        {"nothing more is offered", kInPort, 5, true, 0},
        {"dismissing returns them to the town", kInPort, 6, false, 6},
        // 19 lately, 31 idle: trunc(0.5 x 50) - 19 = 6, but the second convoy has room for 8.
        {"the offer again", kSecondOwn, 9, true, 6},
        {"a count of 0", kSecondOwn, 0, true, 0},
    };
    std::uint32_t idle = kIdleSailors;
    std::uint32_t lately = kHiredLately;
    for (const Case& c : cases) {
        const std::uint32_t crewBefore = crewOf(c.convoy);
        fromHost([&](Database::World& w) {
            return Shared::PlayerSailorsConvoyRequest{.convoy = &convoy(w, c.convoy), .count = c.count, .hire = c.hire};
        });
        const std::int64_t change = c.hire ? c.moved : -static_cast<std::int64_t>(c.moved);
        idle = static_cast<std::uint32_t>(idle - change);
        lately = static_cast<std::uint32_t>(lately + change);
        EXPECT_EQ(static_cast<std::int64_t>(crewOf(c.convoy)) - crewBefore, change * 1000) << c.what;
        const auto [pool, recent] = look([](Server::ServerData&, Database::World& w) {
            return std::pair{RuleWorld::town(w, 0).market()->sailors(), std::uint32_t{RuleWorld::town(w, 0).stateValue()}};
        });
        EXPECT_EQ(pool, idle) << c.what;
        EXPECT_EQ(recent, lately) << c.what;
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(ConvoyRequestsTest, SailorsDoNotFitBeyondTheShipsAndAGuardStaysManned)
{
    const auto sailors = [this](std::uint32_t count, bool hire) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerSailorsConvoyRequest{.convoy = &convoy(w, kSecondOwn), .count = count, .hire = hire};
        });
    };
    // A generous town: everything is offered; the second convoy has room for 8.
    run([](Server::ServerData&, Database::World& w) {
        player(w)->setReputationFactor(&RuleWorld::town(w, 0), 1.0f);
        player(w)->markChanged(Database::Trader::kReputationsChanged);
    });
    sailors(30, true);
    EXPECT_EQ(crewOf(kSecondOwn), 10000u);
    EXPECT_EQ(look([](Server::ServerData&, Database::World& w) { return RuleWorld::town(w, 0).market()->sailors(); }),
              kIdleSailors - 8);

    // A convoy guarding the town keeps its sailors.
    run([](Server::ServerData&, Database::World& w) { convoy(w, kSecondOwn).setState(Shared::kOrderGuarding); });
    sailors(3, false);
    EXPECT_EQ(crewOf(kSecondOwn), 10000u);
}

// Sailors move between two of the owner's convoys in one town, at most the source's and what the
// target has room for; captains are swapped there too. At sea neither happens.
TEST_F(ConvoyRequestsTest, SailorsAndCaptainsMoveBetweenConvoysInOneTown)
{
    const auto transfer = [this](std::size_t source, std::size_t target, std::uint32_t count) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerTransferSailorsRequest{
                .source = &convoy(w, source), .target = &convoy(w, target), .count = count};
        });
    };
    const auto swap = [this](std::size_t first, std::size_t second) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerSwapCaptainsRequest{.first = &convoy(w, first), .second = &convoy(w, second)};
        });
    };
    // The second convoy has 2 sailors and room for 8; the one in port has 15.
    transfer(kInPort, kSecondOwn, 12);
    EXPECT_EQ(crewOf(kSecondOwn), 10000u);
    EXPECT_EQ(crewOf(kInPort), 7000u);
    transfer(kSecondOwn, kInPort, 40);
    EXPECT_EQ(crewOf(kSecondOwn), 0u);
    EXPECT_EQ(crewOf(kInPort), 17000u);
    transfer(kInPort, kAtSea, 1);
    EXPECT_EQ(crewOf(kAtSea), 9500u) << "not in one place";

    const auto captains = [this] {
        return look([](Server::ServerData&, Database::World& w) {
            return std::pair{convoy(w, kInPort).captain(), convoy(w, kSecondOwn).captain()};
        });
    };
    const auto before = captains();
    swap(kInPort, kSecondOwn);
    EXPECT_EQ(captains(), std::pair(before.second, before.first));
    swap(kInPort, kAtSea);
    EXPECT_EQ(captains(), std::pair(before.second, before.first)) << "not in one place";
    EXPECT_TRUE(clientAgrees());
}

// Piracy is switched on only at sea with an armed ship; off in any place. A convoy under way to a
// town turns to blockading it.
TEST_F(ConvoyRequestsTest, PiracyStartsOnlyAtSeaWithAnArmedShipAndAlwaysStops)
{
    const auto piracy = [this](std::size_t c) {
        return look([c](Server::ServerData&, Database::World& w) {
            const Database::Convoy& k = convoy(w, c);
            return std::pair{(k.flagWord() & Database::Convoy::kStateFlag) != 0, k.state()};
        });
    };
    const auto pirate = [this](std::size_t c, bool on) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerPirateConvoyRequest{{.convoy = &convoy(w, c), .on = on}};
        });
    };
    pirate(kInPort, true);
    EXPECT_EQ(piracy(kInPort), std::pair(false, 0u)) << "in port";

    run([](Server::ServerData&, Database::World& w) { convoy(w, kAtSea).ships().at(0)->setFlag(false); });
    pirate(kAtSea, true);
    EXPECT_EQ(piracy(kAtSea), std::pair(false, 0u)) << "no armed ship";

    run([](Server::ServerData&, Database::World& w) { convoy(w, kAtSea).ships().at(0)->setFlag(true); });
    // A flag byte the payload's bool cannot hold.
    sendRaw(kFromHost, TestSupport::Bytes().u8(22).u32(convoyId(kAtSea)).u8(2));
    EXPECT_EQ(piracy(kAtSea), std::pair(false, 0u)) << "only 1 switches on";
    pirate(kAtSea, true);
    EXPECT_EQ(piracy(kAtSea), std::pair(true, 0u)) << "at sea without a route: the flag alone";
    pirate(kAtSea, false);
    EXPECT_EQ(piracy(kAtSea), std::pair(false, 0u));

    fromHost([](Database::World& w) {
        return Shared::PlayerSendConvoyRequest{.convoy = &convoy(w, kAtSea),
                                               .location = &RuleWorld::town(w, 1),
                                               .kind = Shared::PlayerSendConvoyRequest::kHideout};
    });
    pirate(kAtSea, true);
    EXPECT_EQ(piracy(kAtSea), std::pair(true, Shared::kOrderPiracy)) << "under way to a town";
    EXPECT_TRUE(clientAgrees());

    // Switched on at sea, then in port: it still switches off.
    run([](Server::ServerData&, Database::World& w) {
        convoy(w, kInPort).setFlags(Database::Convoy::kStateFlag, true);
    });
    pirate(kInPort, false);
    EXPECT_EQ(piracy(kInPort), std::pair(false, 0u));
    pirate(kAtSea, false);
    EXPECT_EQ(piracy(kAtSea), std::pair(false, Shared::kOrderNone));
    EXPECT_TRUE(clientAgrees());
}

// Following a convoy at sea (anyone's, never itself) and then taking the watch: the pursuit ends,
// the convoy stops and its watch event comes a step later.
TEST_F(ConvoyRequestsTest, AFollowerTakesTheWatchAndLeavesItAgain)
{
    const auto order = [this] {
        return look([](Server::ServerData&, Database::World& w) { return convoy(w, kAtSea).state(); });
    };
    const auto follow = [this](std::size_t target) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerFollowConvoyRequest{.convoy = &convoy(w, kAtSea), .target = &convoy(w, target)};
        });
    };
    const auto watch = [this](std::size_t c, bool on) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerWatchConvoyRequest{{.convoy = &convoy(w, c), .on = on}};
        });
    };
    follow(kAtSea);
    EXPECT_EQ(order(), Shared::kOrderNone) << "not itself";
    follow(kInPort);
    EXPECT_EQ(order(), Shared::kOrderNone) << "not a convoy in port";
    follow(kPirate);
    EXPECT_EQ(order(), Shared::kOrderFollowing);
    EXPECT_TRUE(look([](Server::ServerData&, Database::World& w) {
        return convoy(w, kAtSea).followTarget() == &convoy(w, kPirate);
    }));
    EXPECT_TRUE(clientAgrees());

    const std::uint32_t now = look([](Server::ServerData& server, Database::World&) {
        return server.simulation().currentStep();
    });
    watch(kAtSea, true);
    EXPECT_EQ(order(), Shared::kOrderEscort);
    EXPECT_TRUE(look([](Server::ServerData&, Database::World& w) {
        return convoy(w, kAtSea).followTarget() == nullptr;
    })) << "the pursuit ends";
    EXPECT_EQ(eventsOf(Server::kConvoyEscort), (std::vector<std::uint32_t>{now + 1}));
    EXPECT_TRUE(clientAgrees());

    watch(kAtSea, false);
    EXPECT_EQ(order(), Shared::kOrderNone);

    // In port no watch is taken.
    watch(kInPort, true);
    EXPECT_EQ(look([](Server::ServerData&, Database::World& w) { return convoy(w, kInPort).state(); }),
              Shared::kOrderNone);
    EXPECT_TRUE(clientAgrees());
}

// An expedition sets out for a row of the western edge within the rules' band and keeps the
// position and town it is for; a convoy that may not go stays as it is.
TEST_F(ConvoyRequestsTest, AnExpeditionSailsForTheWesternEdgeAndKeepsItsTarget)
{
    const auto explore = [this](std::size_t c) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerExpeditionConvoyRequest{
                .convoy = &convoy(w, c), .town = &RuleWorld::town(w, 2), .x = 700, .y = 90};
        });
    };
    const Bytes before = figures().saveForm;
    explore(kInPort);
    EXPECT_EQ(figures().saveForm, before) << "ships too small and no seasoned captain";

    explore(kAtSea);
    struct Seen {
        std::uint32_t order;
        std::uint8_t town;
        std::uint16_t x;
        std::uint16_t y;
        Database::SeaMapCell edge;
        std::uint16_t low;
        std::uint16_t high;
    };
    const Seen seen = look([](Server::ServerData& server, Database::World& w) {
        const Database::Convoy& c = convoy(w, kAtSea);
        Seen s{c.state(), c.townIndex(), 0, 0, c.targetCell(), server.rules().seaMapMovement.expeditionYMin,
               server.rules().seaMapMovement.expeditionYMax};
        EXPECT_TRUE(Server::DbAccess::expeditionTargetOf(c, s.x, s.y));
        return s;
    });
    EXPECT_EQ(seen.order, Shared::kOrderExpedition);
    EXPECT_EQ(seen.town, 2);
    EXPECT_EQ(seen.x, 700);
    EXPECT_EQ(seen.y, 90);
    EXPECT_EQ(seen.edge.x, 0);
    EXPECT_GE(seen.edge.y, std::min(seen.low, seen.high));
    EXPECT_LE(seen.edge.y, std::max(seen.low, seen.high));
    EXPECT_TRUE(clientAgrees());
}

// The list slots are the sender's own: a convoy of his or none; a slot past the last does nothing.
TEST_F(ConvoyRequestsTest, AConvoyGoesIntoTheSendersListSlot)
{
    const auto slot = [this](std::size_t i) {
        return look([i](Server::ServerData&, Database::World& w) { return player(w)->playerData->convoyInSlot(i); });
    };
    const auto toSlot = [this](std::optional<std::size_t> c) {
        fromHost([=](Database::World& w) {
            return Shared::PlayerConvoyToSlotRequest{
                .trader = player(w), .convoy = c ? &convoy(w, *c) : nullptr, .slot = 3};
        });
    };
    toSlot(kAtSea);
    EXPECT_TRUE(look([&](Server::ServerData&, Database::World& w) {
        return player(w)->playerData->convoyInSlot(3) == &convoy(w, kAtSea);
    }));
    toSlot(kPeerOwn);
    EXPECT_TRUE(look([&](Server::ServerData&, Database::World& w) {
        return player(w)->playerData->convoyInSlot(3) == &convoy(w, kAtSea);
    })) << "another trader's convoy";
    toSlot(std::nullopt);
    EXPECT_EQ(slot(3), nullptr);
    EXPECT_TRUE(clientAgrees());
}

} // namespace
