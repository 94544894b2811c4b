// The town building requests as the server reads them from a client's stream: a building put up
// on a chosen plot (a player pays first, a computer trader builds free, a tower the wall cannot
// reach costs nothing), the mayor's wall, a building torn down with its refund and its access
// road, buildings sold to the town and bought from another trader, and decorations; and the
// requests that do nothing (another trader named, another trader's building, a town under siege).
#include "database/DatabaseTypes.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "server/Engine/ServerMessages.h"
#include "server/Towns/BuildingRequests.h"
#include "server/Towns/BuildingSendActions.h"
#include "shared/Data/Files/CostRecord.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Request/BuildingRequests.h"
#include "shared/Roads/TownAreas.h"
#include "shared/Roads/WallPlanning.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

using Database::Building;
using Database::Town;
using Database::Trader;
using Database::Vector2;
using TestSupport::RuleWorld;
using Remove = Server::ServerActionPlayerTownRemoveBuilding;
using Role = RuleWorld::Role;

constexpr std::uint64_t kPeerGuid = 0xA0A0;       // plays the computer merchant (kind 1)
constexpr std::uint64_t kStrangerGuid = 0xC0C0;   // holds no slot
constexpr std::uint8_t kSentryTower = 42;
constexpr std::uint8_t kTraderOffice = 47;
constexpr std::uint8_t kMetalWorks = RuleWorld::kMetalWorks;
constexpr std::uint32_t kRefusedRoadKind = 13;    // a road the wall may not join
constexpr std::uint16_t kPlotRoadKind = 6;
constexpr std::uint8_t kGrainFarm = RuleWorld::kGrainFarm;
constexpr std::size_t kChainFarms = 9;
constexpr std::uint8_t kDecoKind = 3; // a decoration type of the rules' building table

// Buildings of the player's office in town 1 facing -y, their front 5 above a dead-end road.
constexpr float kRoadY = -500.0f;
constexpr float kFrontY = -495.0f;

TestSupport::Bytes& f32(TestSupport::Bytes& bytes, float v) { return bytes.u32(std::bit_cast<std::uint32_t>(v)); }

// A building request as a client makes it (no neighbours), by the trader of the role.
struct House {
    Role trader = Role::Player;
    std::size_t town = 0;
    Database::Pose pose = {300, -200, 0};
    std::uint8_t type = kMetalWorks;
    std::int32_t roadState = Shared::RoadPath::New;
    bool road = false; // a street of two points from road 0
};

Shared::PlayerBuildHouseRequest houseRequest(Database::World& w, const House& h)
{
    Shared::PlayerBuildHouseRequest request{.trader = &RuleWorld::trader(w, h.trader),
                                            .town = &RuleWorld::town(w, h.town),
                                            .pose = h.pose,
                                            .type = h.type,
                                            .value = 0x1234};
    if (h.road) {
        request.road.startRoad = 0;
        request.road.state = h.roadState;
        request.road.startEdge = 0;
        request.road.points = {{300, -250}, {300, -240}};
    }
    return request;
}

// Town 1's site with five build days ahead and the finished workshop beside it, both the
// player's, on the dead-end road.
Building* town1Site(Database::World& w)
{
    const Town& town = RuleWorld::town(w, 1);
    return town.buildings.at(town.buildings.size() - 2).get();
}
Building* town1Workshop(Database::World& w) { return RuleWorld::town(w, 1).buildings.back().get(); }

// The westmost farm of the player's chain in town 0.
Building* firstChainFarm(Database::World& w)
{
    Building* first = nullptr;
    for (const auto& b : RuleWorld::town(w, 0).buildings) {
        if (b->type == kGrainFarm && b->plot.getCentre().y > 50.0f && (first == nullptr || b->plot.minX() < first->plot.minX())) {
            first = b.get();
        }
    }
    return first;
}

// The newest building of the type in the town's building area (what a request just built).
Building* newest(Database::World& w, std::size_t town, std::uint8_t type)
{
    Building* found = nullptr;
    for (const auto& b : RuleWorld::town(w, town).buildings) {
        if (b->type == type && b->plot.getCentre().y > -260.0f && b->plot.getCentre().y < 0.0f) {
            found = b.get();
        }
    }
    return found;
}

Trader* merchant(Database::World& w) { return &RuleWorld::trader(w, Role::Merchant); }

class BuildingRequestsTest : public ::testing::Test, protected TestSupport::RequestFixture {
protected:
    BuildingRequestsTest()
        : RequestFixture([](TestSupport::TestWorld& plan) {
              Town& town0 = plan.townAt(0);
              town0.guild = Core::makeRef<Database::Guild>();
              town0.guild->setTown(&town0);
              for (std::size_t trader : {1u, 3u}) {
                  town0.guild->getOrAddMember(&plan.traderAt(trader)).privileges = 0x7;
              }
              town0.setResidentTrader(&plan.traderAt(3), 0);
              town0.map.roads().addSegment(kRefusedRoadKind, std::vector<Vector2>{{280, -304}, {330, -304}});
              // A row of nine farms of the player in town 0, each joined to the next.
              Building* previous = nullptr;
              for (std::size_t k = 0; k < kChainFarms; ++k) {
                  const Database::Pose pose{100.0f + 12.025f * static_cast<float>(k), 100.0f, 0.0f};
                  Building& farm = TestSupport::TestWorld::addBuilding(town0, &plan.officeAt(0), kGrainFarm, pose);
                  farm.plot.setFromPoseDefault(pose);
                  if (previous != nullptr) {
                      previous->setLink(&farm, 0);
                      farm.setLink(previous, 1);
                  }
                  previous = &farm;
              }

              // Town 1: a dead-end access road and two of the player's workshops on it, the
              // first a site with five build days ahead.
              Town& town1 = plan.townAt(1);
              const std::uint16_t road =
                  town1.map.roads().addSegment(kPlotRoadKind, std::vector<Vector2>{{500, kRoadY}, {600, kRoadY}});
              for (const float x : {510.0f, 540.0f}) {
                  Building& b = TestSupport::TestWorld::addBuilding(town1, &plan.officeAt(1), kMetalWorks,
                                                                    {x, kFrontY, 0.0f});
                  b.plot.setFromPoseDefault({x, kFrontY, 0.0f});
                  b.road = static_cast<std::int16_t>(road);
              }
              Building& site = *town1.buildings.at(town1.buildings.size() - 2);
              auto construction = Database::BuildingConstruction::create();
              construction->setCounter(5);
              construction->town = &town1;
              construction->building = &site;
              site.construction = construction;
              town1.constructions.push_back(construction);
          })
    {
        seatHost();
        seatPeer(kPeerGuid, merchant);
        // A production type the first town allows.
        m_productionType = look([](Server::ServerData&, Database::World& w) {
            for (std::uint8_t type = 0; type < 19; ++type) {
                if (Shared::DbAccess::buildingTypeAllowed(type, RuleWorld::town(w, 0))) {
                    return type;
                }
            }
            return std::uint8_t{0xFF};
        });
        runPasses(1);
        EXPECT_NE(m_productionType, 0xFF);
    }

    void sendHouse(const Sender& from, const House& house)
    {
        send(from, [&](Database::World& w) { return houseRequest(w, house); });
    }

    std::int32_t money(Role role)
    {
        return look([&](Server::ServerData&, Database::World& w) { return RuleWorld::trader(w, role).money(); });
    }
    void setMoney(Role role, std::int32_t value)
    {
        run([&](Server::ServerData&, Database::World& w) {
            Trader& t = RuleWorld::trader(w, role);
            t.addMoney(value - t.money(), 0);
        });
    }
    std::size_t buildings(std::size_t town)
    {
        return look([&](Server::ServerData&, Database::World& w) { return RuleWorld::town(w, town).buildings.size(); });
    }
    std::int32_t cost(std::uint8_t type)
    {
        return look([&](Server::ServerData& server, Database::World& w) {
            return Shared::DbAccess::buildingCost(server.rules(), type, RuleWorld::town(w, 0));
        });
    }

    std::uint8_t m_productionType = 0xFF;
};

TEST_F(BuildingRequestsTest, TheBuildingRequestReadsItsRoadAndNeighboursOnlyWhenTheyAreThere)
{
    Shared::Translation translation;
    Shared::RoadPath road;
    road.startRoad = 4;
    road.state = Shared::RoadPath::Planned;
    road.startEdge = 1;
    road.endRoad = 7;
    road.endEdge = 0;
    road.points = {{1, 2}, {3, 4}};
    Shared::Cl2SvActionQueue queue;
    queue.append(new Server::ServerActionPlayerBuildHouse(
        {.pose = {10, -20, 0.5f}, .type = 49, .road = road, .attachments = {{{.kind = 1, .value = 0}, {}}}}));
    std::vector<std::uint8_t> written;
    queue.serialize(translation, written);
    TestSupport::Bytes expected;
    expected.u8(27).u32(0).u32(0);
    f32(f32(f32(expected, 10), -20), 0.5f);
    expected.u8(49).u16(0).u16(4).u8(1).u16(1).u16(7).u16(0).u16(0xFFFF).u32(2);
    f32(f32(f32(f32(expected, 1), 2), 3), 4);
    expected.u8(1).u8(0).u32(0).u8(3);
    EXPECT_EQ(written, expected.get());

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes; // without the type byte
        std::size_t size;                 // the bytes the request takes
        std::string fields;
    };
    const Case cases[] = {
        {"no road: nothing of it follows; a neighbour kind above 2 reads nothing more",
         TestSupport::Bytes().u32(0).u32(0).u32(0).u32(0).u32(0).u8(8).u16(5).u16(0xFFFF).u8(7).u8(3).get(), 27,
         "ref #0, ref #0, f32 0, f32 0, f32 0, u8 8, u16 5, s16 -1, u8 7, u8 3"},
        {"a road of no points",
         TestSupport::Bytes().u32(0).u32(0).u32(0).u32(0).u32(0).u8(8).u16(5).u16(2).u8(0).u16(0).u16(1).u16(2)
             .u16(3).u32(0).u8(3).u8(3).get(),
         40, "ref #0, ref #0, f32 0, f32 0, f32 0, u8 8, u16 5, s16 2, u8 0, s16 0, s16 1, s16 2, s16 3, count 0, u8 3, u8 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = c.bytes;
        bytes.push_back(0xEE); // the next request's type
        Shared::ActionReader in(bytes, Serialization::ReadMode::Checked);
        Server::ServerActionPlayerBuildHouse request;
        request.read(translation, in);
        EXPECT_FALSE(in.failed());
        EXPECT_EQ(in.offset(), c.size);
        EXPECT_EQ(request.describe(), c.fields);
    }
    {
        SCOPED_TRACE("a point count beyond the bytes left refuses a peer's stream");
        const std::vector<std::uint8_t> bytes =
            TestSupport::Bytes().u32(0).u32(0).u32(0).u32(0).u32(0).u8(8).u16(5).u16(2).u8(0).u16(0).u16(1).u16(2)
                .u16(3).u32(1000000).get();
        Shared::ActionReader in(bytes, Serialization::ReadMode::Checked);
        Server::ServerActionPlayerBuildHouse request;
        request.read(translation, in);
        EXPECT_TRUE(in.failed());
    }
}

// The player pays the full cost before the building is queued; the computer merchant, playing a
// peer's seat, builds without paying. Both start as construction sites of their offices.
TEST_F(BuildingRequestsTest, APlayerPaysBeforeTheBuildingIsQueuedAndAComputerTraderBuildsFree)
{
    const std::uint8_t type = m_productionType;
    const std::int32_t price = cost(type);
    ASSERT_GT(price, 0);
    const std::int32_t before = money(Role::Player);
    // What the player held when the new building began: it is already paid for.
    struct Started {
        Trader* player = nullptr;
        std::vector<std::int32_t> money;
        void onStarted(const Core::Message&) { money.push_back(player->money()); }
    } started;
    Core::MessageQueue::ConnectionRef connection;
    run([&](Server::ServerData& server, Database::World& w) {
        started.player = player(w);
        connection = server.messages().connect(Server::serverMessageId(Server::MessageCode::BuildingStarted),
                                               &started, &Started::onStarted);
    });
    sendHouse(kFromHost, {.pose = {300, -200, 0}, .type = type});

    EXPECT_EQ(money(Role::Player), before - price);
    run([&](Server::ServerData&, Database::World& w) {
        const Building* built = newest(w, 0, type);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->office.get(), player(w)->findOffice(&RuleWorld::town(w, 0)));
        EXPECT_TRUE(built->construction);
        EXPECT_EQ(started.money, std::vector<std::int32_t>{before - price}) << "paid before the building began";
        connection = {};
    });
    EXPECT_TRUE(clientAgrees());

    const std::int32_t merchantBefore = money(Role::Merchant);
    const std::size_t count = buildings(0);
    sendHouse(kPeerGuid, {.trader = Role::Merchant, .pose = {400, -200, 0}, .type = type});
    EXPECT_EQ(buildings(0), count + 1);
    EXPECT_EQ(money(Role::Merchant), merchantBefore);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(BuildingRequestsTest, BuildingRequestsThatDoNothing)
{
    const std::uint8_t type = m_productionType;
    struct Case {
        const char* what;
        Sender from;
        House house;
        Rule prepare;
    };
    const Case cases[] = {
        {"the host names the merchant", kFromHost, {.trader = Role::Merchant, .type = type}, {}},
        {"the merchant's seat names the player", kPeerGuid, {.type = type}, {}},
        {"a sender without a seat", kStrangerGuid, {.type = type}, {}},
        {"a second office", kFromHost, {.type = kTraderOffice}, {}},
        {"a road laid in a way no client knows", kFromHost, {.type = type, .roadState = 4, .road = true}, {}},
        {"the town under siege", kFromHost, {.type = type},
         [](Server::ServerData&, Database::World& w) {
             RuleWorld::town(w, 0).status.flagWord |= Town::kStatusBattle;
         }},
        {"money short of the cost", kFromHost, {.type = type},
         [](Server::ServerData&, Database::World& w) {
             Trader& t = *player(w);
             t.addMoney(1 - t.money(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) {
            run(c.prepare);
        }
        const std::int32_t before = money(Role::Player);
        const std::size_t count = buildings(0);
        sendHouse(c.from, c.house);
        EXPECT_EQ(buildings(0), count);
        EXPECT_EQ(money(Role::Player), before);
    }
}

// A tower whose probes meet a road the wall may not join is refused before the mayor pays; one
// with room around it is paid for and built.
TEST_F(BuildingRequestsTest, ATowerTheWallCannotReachCostsNothing)
{
    const std::int32_t price = cost(kSentryTower);
    ASSERT_GT(price, 0);
    const std::int32_t before = money(Role::Player);
    const std::size_t count = buildings(0);
    sendHouse(kFromHost, {.pose = {300, -300, 0}, .type = kSentryTower});
    EXPECT_EQ(money(Role::Player), before);
    EXPECT_EQ(buildings(0), count);

    sendHouse(kFromHost, {.pose = {300, -150, 0}, .type = kSentryTower});
    EXPECT_EQ(money(Role::Player), before - price);
    EXPECT_EQ(buildings(0), count + 1);
    EXPECT_TRUE(clientAgrees());
}

// The refund: the cost of the build days ahead less one, over the type's build days; nothing
// for a last day, a computer trader's building, or rules without build days.
TEST_F(BuildingRequestsTest, TheRefundOfASiteCountsTheDaysAheadLessOne)
{
    run([](Server::ServerData& server, Database::World& w) {
        const Town& town = RuleWorld::town(w, 1);
        Building& site = *town1Site(w);
        auto* entry = const_cast<Shared::CostRecord*>(Server::BuildingTable::entry(server.rules(), site.type));
        ASSERT_NE(entry, nullptr);
        const std::uint8_t days = entry->duration;
        ASSERT_GT(days, 0);
        const std::int32_t price = Shared::DbAccess::buildingCost(server.rules(), site.type, town);
        ASSERT_GT(price, 0);
        struct Case {
            std::uint16_t daysAhead;
            std::int32_t refund;
        };
        for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, price / days},
                             Case{5, static_cast<std::int32_t>(std::int64_t{price} * 4 / days)}}) {
            SCOPED_TRACE(c.daysAhead);
            site.construction->setCounter(c.daysAhead);
            EXPECT_EQ(Remove::refund(server.context(), site), c.refund);
        }
        site.construction->setCounter(5);
        entry->duration = 0;
        EXPECT_EQ(Remove::refund(server.context(), site), 0) << "rules without build days";
        entry->duration = days;
        Trader* owner = site.office->owner.get();
        owner->kind = Trader::kComputerMerchant;
        EXPECT_EQ(Remove::refund(server.context(), site), 0) << "a computer trader's site";
        owner->kind = Trader::kHumanPlayer;
    });
}

// Road cuts: the farthest crossing of a front corner's ray along the road, by edge and then by
// the fraction along the edge.
TEST_F(BuildingRequestsTest, TheRoadIsCutWhereTheFarthestFrontMeetsIt)
{
    Database::RoadSegment road;
    road.setPoints(kPlotRoadKind, std::vector<Vector2>{{500, kRoadY}, {560, kRoadY}, {700, kRoadY}});
    const auto at = [](float x) {
        auto b = Core::makeRef<Building>();
        b->plot.setFromPoseDefault({x, kFrontY, 0});
        return b;
    };
    const auto near = at(505);
    const auto middle = at(530);
    const auto beyond = at(600);
    const auto away = at(800);
    struct Case {
        const char* what;
        std::vector<Building*> buildings;
        bool found;
        std::uint16_t edge;
        float x;
    };
    const Case cases[] = {
        {"one building: its far corner", {near.get()}, true, 0, 517},
        {"the farther on the same edge", {middle.get(), near.get()}, true, 0, 542},
        {"a later edge wins", {beyond.get(), middle.get()}, true, 1, 612},
        {"past the road's end", {away.get()}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Remove::RoadCut cut;
        ASSERT_EQ(Remove::findRoadCut(road, c.buildings, cut), c.found);
        if (c.found) {
            EXPECT_EQ(cut.edge, c.edge);
            EXPECT_NEAR(cut.point.x, c.x, 1e-3f);
            EXPECT_NEAR(cut.point.y, kRoadY, 1e-3f);
        }
    }
}

// The player tears down his site with five days ahead: he gets the refund, the road is cut back
// to the workshop still on it; tearing that one down too takes the road away. Another trader's
// seat cannot tear the player's building down.
TEST_F(BuildingRequestsTest, TearingDownRefundsAndCutsBackTheAccessRoad)
{
    const std::int32_t refund = look(
        [](Server::ServerData& server, Database::World& w) { return Remove::refund(server.context(), *town1Site(w)); });
    ASSERT_GT(refund, 0);
    const auto tearDown = [](Building* (*building)(Database::World&), Role trader) {
        return [=](Database::World& w) {
            return Shared::PlayerTownRemoveBuildingRequest{.building = building(w), .trader = &RuleWorld::trader(w, trader)};
        };
    };

    const std::int32_t before = money(Role::Player);
    const std::size_t count = buildings(1);
    fromPeer(kPeerGuid, tearDown(town1Site, Role::Merchant));
    fromPeer(kPeerGuid, tearDown(town1Site, Role::Player));
    EXPECT_EQ(money(Role::Player), before);
    EXPECT_EQ(buildings(1), count);

    const Figures start = figures();
    fromHost(tearDown(town1Site, Role::Player));
    EXPECT_EQ(money(Role::Player), before + refund);
    EXPECT_EQ(buildings(1), count - 1);
    EXPECT_FALSE(told(Shared::Sv2ClActionType::RoadExpand, start).empty());
    const std::int16_t roadId = look([](Server::ServerData&, Database::World& w) { return town1Workshop(w)->road; });
    run([&](Server::ServerData&, Database::World& w) {
        const Database::RoadSegment* road =
            RuleWorld::town(w, 1).map.roads().presentSegment(static_cast<std::uint16_t>(roadId));
        ASSERT_NE(road, nullptr);
        ASSERT_EQ(road->points().size(), 2u);
        EXPECT_NEAR(road->points().back().x, 552.0f, 1e-3f);
    });
    EXPECT_TRUE(clientAgrees());

    fromHost(tearDown(town1Workshop, Role::Player));
    EXPECT_EQ(money(Role::Player), before + refund) << "a finished building gives nothing back";
    EXPECT_EQ(buildings(1), count - 2);
    run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(RuleWorld::town(w, 1).map.roads().presentSegment(static_cast<std::uint16_t>(roadId)), nullptr);
    });
    EXPECT_TRUE(clientAgrees());
}

// A wall request with a wrong point count is read whole and does nothing: the decoration behind
// it in the same stream is still placed; a decoration is removed again.
TEST_F(BuildingRequestsTest, AWrongWallCountKeepsTheStreamInStepAndDecorationsComeAndGo)
{
    Bytes stream = requestBytes([](Database::World& w) {
        return Shared::PlayerBuildWallRequest{
            .town = &RuleWorld::town(w, 0), .trader = player(w), .points = {{300, 301}, {302, 303}, {304, 305}}};
    });
    const Bytes deco = requestBytes([](Database::World& w) {
        Shared::PlayerTownCreateDecoRequest request{.town = &RuleWorld::town(w, 0), .type = kDecoKind};
        for (std::size_t i = 0; i < request.transform.size(); ++i) {
            request.transform[i][i] = 1.0f;
        }
        return request;
    });
    stream.insert(stream.end(), deco.begin(), deco.end());
    const std::int32_t before = money(Role::Player);
    sendRaw(kFromHost, stream);
    EXPECT_EQ(money(Role::Player), before);

    run([&](Server::ServerData&, Database::World& w) {
        const auto& decos = RuleWorld::town(w, 0).map.decorations();
        ASSERT_EQ(decos.size(), 1u);
        EXPECT_EQ(decos.front()->decoKind(), kDecoKind);
        EXPECT_EQ(RuleWorld::town(w, 0).wallWork(), 0) << "no wall work started";
    });
    EXPECT_TRUE(clientAgrees());

    fromHost([](Database::World& w) {
        return Shared::PlayerTownRemoveDecoRequest{.decoration = RuleWorld::town(w, 0).map.decorations().front()};
    });
    run([&](Server::ServerData&, Database::World& w) {
        EXPECT_TRUE(RuleWorld::town(w, 0).map.decorations().empty());
    });
    EXPECT_TRUE(clientAgrees());
}

// A decoration request for the town as a client makes it: the identity turned by the given
// value in its first cell.
Shared::PlayerTownCreateDecoRequest decoRequest(Database::World& w, std::size_t town, float first = 1.0f)
{
    Shared::PlayerTownCreateDecoRequest request{.town = &RuleWorld::town(w, town), .type = kDecoKind};
    for (std::size_t i = 0; i < request.transform.size(); ++i) {
        request.transform[i][i] = 1.0f;
    }
    request.transform[0][0] = first;
    return request;
}

// Decorations are placed only by a seat that plays a trader, with a finite transform that puts
// them on the town's map and a type the rules know, up to a limit per town however many come in
// one frame; each is taken away only by its placer.
TEST_F(BuildingRequestsTest, DecorationsArePlacedWithinBoundsByASeatsTraderAndRemovedOnlyByHim)
{
    const auto count = [this](std::size_t town) {
        return look([town](Server::ServerData&, Database::World& w) { return RuleWorld::town(w, town).map.decorations().size(); });
    };
    // The decoration types the rules list a variant for.
    const auto types = look([](Server::ServerData& server, Database::World&) {
        const auto& starts = server.rules().buildings.variantStart;
        return static_cast<std::uint32_t>(starts[Shared::BuildingData::kTypes] - starts[Shared::BuildingData::kDecoration]);
    });
    ASSERT_GT(types, kDecoKind);
    using Change = std::function<void(Shared::PlayerTownCreateDecoRequest&)>;
    const auto cell = [](std::size_t row, std::size_t column, float value) -> Change {
        return [=](Shared::PlayerTownCreateDecoRequest& request) { request.transform[row][column] = value; };
    };
    const auto type = [](std::uint32_t kind) -> Change {
        return [=](Shared::PlayerTownCreateDecoRequest& request) { request.type = static_cast<std::uint8_t>(kind); };
    };
    constexpr float kEdge = Shared::DbAccessRoads::kTownMapSize;
    constexpr float kHuge = 3e38f;
    struct Refused {
        const char* what;
        Sender from;
        Change change;
    };
    const Refused refused[] = {
        {"a sender without a seat", kStrangerGuid, cell(0, 0, 1.0f)},
        {"a value that is not a number", kFromHost, cell(0, 0, std::numeric_limits<float>::quiet_NaN())},
        {"an infinite value", kFromHost, cell(0, 0, std::numeric_limits<float>::infinity())},
        {"a negative infinite value", kPeerGuid, cell(0, 0, -std::numeric_limits<float>::infinity())},
        {"far east of the map", kPeerGuid, cell(3, 0, kHuge)},
        {"far west of the map", kFromHost, cell(3, 0, -kHuge)},
        {"just east of the map", kFromHost, cell(3, 0, kEdge + 0.5f)},
        {"just west of the map", kFromHost, cell(3, 0, -0.5f)},
        {"just north of the map", kFromHost, cell(3, 2, 0.5f)},
        {"just south of the map", kPeerGuid, cell(3, 2, -kEdge - 0.5f)},
        {"far below the map", kFromHost, cell(3, 1, -kHuge)},
        {"far above the map", kFromHost, cell(3, 1, kHuge)},
        {"the first type the rules do not know", kFromHost, type(types)},
        {"the last type there is", kPeerGuid, type(255)},
    };
    const std::int32_t before = money(Role::Player);
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        send(r.from, [&r](Database::World& w) {
            Shared::PlayerTownCreateDecoRequest request = decoRequest(w, 0);
            r.change(request);
            return request;
        });
        EXPECT_EQ(count(0), 0u);
    }
    // On the map's edges and with the last type the rules know, a decoration is placed.
    const Change corners[] = {
        [&](Shared::PlayerTownCreateDecoRequest& request) {
            request.transform[3] = {kEdge, kEdge, -kEdge, 1.0f};
            request.type = static_cast<std::uint8_t>(types - 1);
        },
        [&](Shared::PlayerTownCreateDecoRequest& request) { request.transform[3] = {0.0f, -kEdge, 0.0f, 1.0f}; },
    };
    for (const Change& change : corners) {
        const std::size_t placed = count(0);
        send(kFromHost, [&change](Database::World& w) {
            Shared::PlayerTownCreateDecoRequest request = decoRequest(w, 0);
            change(request);
            return request;
        });
        EXPECT_EQ(count(0), placed + 1);
    }

    // Far more than the limit in one stream: the town takes as many as the limit.
    constexpr std::size_t kLimit = Server::ServerActionPlayerTownCreateDeco::kMaxDecorationsPerTown;
    const Bytes one = requestBytes([](Database::World& w) { return decoRequest(w, 0); });
    Bytes many;
    for (std::size_t i = 0; i < kLimit + 10; ++i) {
        many.insert(many.end(), one.begin(), one.end());
    }
    sendRaw(kFromHost, many);
    EXPECT_EQ(count(0), kLimit);
    sendRaw(kFromHost, one);
    sendRaw(kPeerGuid, one);
    EXPECT_EQ(count(0), kLimit) << "a full town takes none";
    EXPECT_EQ(money(Role::Player), before);
    fromPeer(kPeerGuid, [](Database::World& w) { return decoRequest(w, 1); });
    EXPECT_EQ(count(1), 1u) << "another town has room";
    EXPECT_TRUE(clientAgrees());

    // The host's decoration: the peer and a stranger cannot take it away, the host can.
    const auto hostsFirst = [](Database::World& w) {
        return Shared::PlayerTownRemoveDecoRequest{.decoration = RuleWorld::town(w, 0).map.decorations().front()};
    };
    send(kPeerGuid, hostsFirst);
    send(kStrangerGuid, hostsFirst);
    EXPECT_EQ(count(0), kLimit);
    fromHost(hostsFirst);
    EXPECT_EQ(count(0), kLimit - 1);
    // The peer's decoration is the peer's alone.
    const auto peersOwn = [](Database::World& w) {
        return Shared::PlayerTownRemoveDecoRequest{.decoration = RuleWorld::town(w, 1).map.decorations().front()};
    };
    fromHost(peersOwn);
    EXPECT_EQ(count(1), 1u);
    fromPeer(kPeerGuid, peersOwn);
    EXPECT_EQ(count(1), 0u);
    EXPECT_TRUE(clientAgrees());
}

// The mayor's wall through the town's gate points is laid even when it costs more than he
// holds: he is left with 0. A trader who is not the mayor lays none.
TEST_F(BuildingRequestsTest, AWallCostingMoreThanTheMayorHoldsIsBuiltAndLeavesHimNothing)
{
    std::vector<Vector2> gates;
    std::size_t walled = RuleWorld::kTowns;
    run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t t = 0; t < RuleWorld::kTowns && walled == RuleWorld::kTowns; ++t) {
            Town& town = RuleWorld::town(w, t);
            Shared::DbActionTownCreateTown::setUpTownMap(town, server.rules().townMaps);
            Shared::DbAccessRoads::GatePoints points{};
            if (Shared::DbAccessRoads::wallGatePositions(town, server.rules().townMaps, 25, points)) {
                walled = t;
                gates.assign(points.begin(), points.end());
            }
        }
    });
    ASSERT_LT(walled, RuleWorld::kTowns);
    // The client's town map is set up the same way.
    Database::World* clientWorld = harness().client().world();
    ASSERT_NE(clientWorld, nullptr);
    for (std::size_t t = 0; t <= walled; ++t) {
        Shared::DbActionTownCreateTown::setUpTownMap(RuleWorld::town(*clientWorld, t), world().rules().townMaps);
    }
    const auto wall = [&](Role trader) {
        return [&, trader](Database::World& w) {
            return Shared::PlayerBuildWallRequest{
                .town = &RuleWorld::town(w, walled), .trader = &RuleWorld::trader(w, trader), .points = gates};
        };
    };
    run([&](Server::ServerData&, Database::World& w) { RuleWorld::town(w, walled).setResidentTrader(player(w), 0); });
    setMoney(Role::Player, 10);
    setMoney(Role::Merchant, 10);

    fromPeer(kPeerGuid, wall(Role::Merchant));
    EXPECT_EQ(money(Role::Merchant), 10);

    fromHost(wall(Role::Player));
    EXPECT_EQ(money(Role::Player), 0);
    run([&](Server::ServerData&, Database::World& w) {
        EXPECT_GT(RuleWorld::town(w, walled).wallWork(), 0) << "the wall's work runs";
    });
    EXPECT_TRUE(clientAgrees());
}

// Selling a farm of a production chain sells its linked group, at most eight, to the town's own
// trader (kind 1) for the one price the server sets; a town without such a trader buys nothing.
TEST_F(BuildingRequestsTest, SellingAChainFarmSellsEightForOnePriceAndATownWithoutItsTraderBuysNothing)
{
    const std::int32_t price = look([](Server::ServerData& server, Database::World& w) {
        EXPECT_TRUE(Server::BuildingTable::inProductionChain(server.rules(), kGrainFarm));
        const Building* first = firstChainFarm(w);
        EXPECT_NE(first, nullptr);
        return first == nullptr ? -1
                                : Shared::DbAccess::buildingTakeoverPrice(server.rules(), merchant(w), first,
                                                                          *Shared::DbAccess::buildingCostRules(server.rules()));
    });
    ASSERT_GT(price, 0);
    const auto sell = [](Building* (*building)(Database::World&)) {
        return [=](Database::World& w) { return Shared::PlayerTownSellBuildingRequest{.building = building(w), .price = 1}; };
    };

    const std::int32_t before = money(Role::Player);
    fromPeer(kPeerGuid, sell(firstChainFarm));
    EXPECT_EQ(money(Role::Player), before) << "not the sender's building";

    fromHost(sell(town1Workshop));
    EXPECT_EQ(money(Role::Player), before) << "town 1 has no office of its own trader";

    fromHost(sell(firstChainFarm));
    EXPECT_EQ(money(Role::Player), before + price);
    run([&](Server::ServerData&, Database::World& w) {
        std::size_t sold = 0;
        for (const auto& b : RuleWorld::town(w, 0).buildings) {
            if (b->type == kGrainFarm && b->plot.getCentre().y > 50.0f && b->office && b->office->owner.get() == merchant(w)) {
                ++sold;
            }
        }
        EXPECT_EQ(sold, 8u);
    });
    EXPECT_TRUE(clientAgrees());
}

// The player buys the merchant's farm at the server's price for him, whatever price the request
// names; the merchant's seat cannot buy for the player.
TEST_F(BuildingRequestsTest, ABuyerPaysTheServersPriceNotTheRequests)
{
    // The merchant's farm in town 0 (until the player buys it).
    const auto merchantsFarm = [](Database::World& w) {
        Building* farm = nullptr;
        for (const auto& b : RuleWorld::town(w, 0).buildings) {
            if (b->type == kGrainFarm && b->office && b->office->owner.get() == merchant(w)) {
                farm = b.get();
            }
        }
        return farm;
    };
    const std::uint32_t farm = id(merchantsFarm);
    ASSERT_NE(farm, 0u);
    const std::int32_t price = look([&](Server::ServerData& server, Database::World& w) {
        return Shared::DbAccess::buildingTakeoverPrice(server.rules(), player(w), merchantsFarm(w),
                                                       *Shared::DbAccess::buildingCostRules(server.rules()));
    });
    ASSERT_GT(price, 1);
    const auto buy = [&](Database::World& w) {
        return Shared::PlayerTownBuyBuildingRequest{.building = merchantsFarm(w), .buyer = player(w), .price = 1};
    };
    setMoney(Role::Player, price - 1);
    fromHost(buy);
    EXPECT_EQ(money(Role::Player), price - 1) << "a buyer who cannot pay buys nothing";

    setMoney(Role::Player, price + 1000);
    const std::int32_t before = money(Role::Player);
    fromPeer(kPeerGuid, buy);
    EXPECT_EQ(money(Role::Player), before);

    fromHost(buy);
    EXPECT_EQ(money(Role::Player), before - price);
    run([&](Server::ServerData& server, Database::World& w) {
        const auto* bought = dynamic_cast<const Building*>(server.translation().find(farm));
        ASSERT_NE(bought, nullptr);
        EXPECT_EQ(bought->office->owner.get(), player(w));
    });
    EXPECT_TRUE(clientAgrees());
}

} // namespace
