#pragma once
// Four players in a game: the host's own client on seat 0 and three peers on seats 1 to 3. Each
// creates its merchant house in one of two towns (seats 0 and 2 in the first town of the world's
// list, seats 1 and 3 in the second), and each day every player trades: its office buys one good
// and sells the one bought the day before, and its first convoy, when it lies in one of the two
// towns, sells what it brought, buys and sails to the other town. Two seats do otherwise with
// their convoy: seat 3 gives it a trade route of three towns on day 1 (the two towns and a third
// harbour town), sets what each stop trades and starts it on day 2; from day 2 on, seat 2 makes
// its convoy's ships with guns battle ships, turns to piracy once at sea with one, and whenever
// its convoy follows nobody takes up the pursuit of another trader's convoy at sea, a pirate's
// first, so that the pursuit ends in a battle; whenever the game waits for a seat's battle, the
// seat has it fought out by the rules and then wound up. Besides, each seat runs its house:
// - seat 0 orders a cart at its home town's cart depot, makes the cart a train with guards and,
//   whenever the train stands in a town and a way is open, sells at the market what it brought,
//   buys the day's good and sends the train over land to another town (the ways are closed in a
//   new world: openCartWays opens those of the seat's home town);
// - seat 1 joins its home town's guild, builds a house for its workers once a member and
//   donates to the church every week;
// - seat 2 hires a store keeper for its office and sets what he buys;
// - seat 3 has the advisor look over its office and asks for research (which only a mayor may).
// Every order is a request stream as the seat's client writes it; what a player does depends only
// on the server's world, so one world makes the same orders.
//
//     TestSupport::FourPlayers players;
//     players.seat(server);                              // on the server thread
//     for (const auto& order : players.createOrders(server)) { deliver it }
//     ... each day: players.dayOrders(server, day)
//     ... whenever the game waits for a battle: players.battleOrders(server)
//     ... or, on a headless game: FourPlayers::runDays(game, days), deciding as it goes
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Hideout.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Towns/BuildingRequests.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/Highways.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Roads/RoadPlan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace TestSupport {

class FourPlayers {
public:
    static constexpr std::size_t kSeats = 4;
    // The transport GUIDs of the seats' clients; seat 0's is the host's own.
    static constexpr std::array<std::uint64_t, kSeats> kGuids = {0x0A00'0000'0000'0001ull, 0x0B00'0000'0000'0002ull,
                                                                0x0C00'0000'0000'0003ull, 0x0D00'0000'0000'0004ull};
    static constexpr std::uint32_t kOfficeAmount = 5;
    static constexpr std::uint32_t kConvoyAmount = 10;
    // The seat whose convoy runs a trade route, the day its stops are added (the next day it
    // starts) and the number of stops.
    static constexpr std::uint8_t kRouteSeat = 3;
    static constexpr std::uint32_t kRouteDay = 1;
    static constexpr std::size_t kRouteStops = 3;
    // The seat whose convoy follows seat 0's, from this day on.
    static constexpr std::uint8_t kFollowSeat = 2;
    static constexpr std::uint32_t kFollowDay = 2;
    // The seat that orders a cart at its home town's cart depot from this day on, makes it a train
    // with guards and sends the train over land to another town whenever it stands in one, with
    // kTrainLoad units of the day's good.
    static constexpr std::uint8_t kCartSeat = 0;
    static constexpr std::uint32_t kCartDay = 3;
    static constexpr std::uint16_t kTrainGuards = 2;
    static constexpr std::uint32_t kTrainLoad = 5;
    // The seat that joins its home town's guild from this day on, donates to the church every
    // kDonationEvery days and, once a member, builds a house of this type for its workers.
    static constexpr std::uint8_t kGuildSeat = 1;
    static constexpr std::uint32_t kGuildDay = 3;
    static constexpr std::uint32_t kDonationEvery = 7;
    static constexpr std::uint8_t kHouseType = 49;
    // The seat that hires a store keeper on this day; from the next day on he buys this good up
    // to the amount at this factor of its standard price.
    static constexpr std::uint8_t kKeeperSeat = 2;
    static constexpr std::uint32_t kKeeperDay = 3;
    static constexpr std::uint8_t kKeeperGood = 4;
    static constexpr std::int32_t kKeeperAmount = 40;
    static constexpr float kKeeperPrice = 1.25f;
    // The seat whose advisor looks over its office, and which asks for research, every
    // kAdvisorEvery days.
    static constexpr std::uint8_t kAdvisorSeat = 3;
    static constexpr std::uint32_t kAdvisorEvery = 5;

    using Bytes = std::vector<std::uint8_t>;
    // A request stream of one seat: from the host's own client when peer is empty.
    struct Order {
        std::uint8_t seat = 0;
        std::optional<std::uint64_t> peer;
        Bytes stream;
        std::size_t sends = 0; // convoys it sends out
    };

    // The four clients take seats 0 to 3 (server thread).
    static void seat(Server::ServerData& server)
    {
        for (std::size_t s = 0; s < kSeats; ++s) {
            Shared::ClientInfo info;
            info.peerId = kGuids[s];
            server.clients().add(info);
        }
    }

    // Each seat asks for its merchant house.
    static std::vector<Order> createOrders(Server::ServerData& server)
    {
        std::vector<Order> orders;
        const auto towns = twoTowns(server);
        if (!towns) {
            return orders;
        }
        for (std::uint8_t s = 0; s < kSeats; ++s) {
            Bytes out;
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::PlayerCreate));
            byte(out, s);
            byte(out, 0);
            wide(out, u"Hanne");
            wide(out, s % 2 == 0 ? u"Wittenborg" : u"Castorp");
            const Database::Town& home = s % 2 == 0 ? *towns->first : *towns->second;
            for (const std::uint8_t value : {static_cast<std::uint8_t>(s % 2), home.index, std::uint8_t{0}, s}) {
                byte(out, value);
            }
            orders.push_back(order(s, std::move(out)));
        }
        return orders;
    }

    // The day's orders of the seats whose players exist.
    static std::vector<Order> dayOrders(Server::ServerData& server, std::uint32_t day)
    {
        std::vector<Order> orders;
        const auto towns = twoTowns(server);
        if (!towns) {
            return orders;
        }
        const Shared::Translation& ids = server.translation();
        for (std::uint8_t s = 0; s < kSeats; ++s) {
            const Server::ClientRecord* client = server.clients().at(s);
            Database::Trader* trader = client != nullptr ? client->trader.get() : nullptr;
            if (trader == nullptr) {
                continue;
            }
            Bytes out;
            std::size_t sends = 0;
            // The office buys today's good and sells yesterday's.
            const std::uint32_t good = (day + s) % Database::kGoodCount;
            const std::uint32_t previous = (good + Database::kGoodCount - 1) %
                                           Database::kGoodCount;
            for (const auto& office : trader->offices) {
                if (office && office->town) {
                    trade(out, ids.idOf(*office->town), 0, ids.idOf(*office), good, kOfficeAmount, false);
                    trade(out, ids.idOf(*office->town), 0, ids.idOf(*office), previous, kOfficeAmount, true);
                    break;
                }
            }
            if (!trader->convoys.empty() && trader->convoys.front()) {
                Database::Convoy& convoy = *trader->convoys.front();
                if (s == kRouteSeat) {
                    routeOrders(out, server, *towns, *trader, convoy, day);
                } else if (s == kFollowSeat && day >= kFollowDay) {
                    followOrder(out, server, convoy, day);
                } else {
                    sends += voyageOrders(out, server, *towns, convoy, s);
                }
            }
            houseOrders(out, server, *towns, *trader, s, day);
            if (!out.empty()) {
                orders.push_back(order(s, std::move(out)));
                orders.back().sends = sends;
            }
        }
        return orders;
    }

    // The seats' decisions on the sea battles that wait for them: a battle not yet decided is left
    // to the rules, a decided one is wound up.
    static std::vector<Order> battleOrders(Server::ServerData& server)
    {
        std::vector<Order> orders;
        const Database::World* world = server.simulation().world();
        if (world == nullptr) {
            return orders;
        }
        const Shared::Translation& ids = server.translation();
        for (std::uint8_t s = 0; s < kSeats; ++s) {
            const Server::ClientRecord* client = server.clients().at(s);
            const Database::Trader* trader = client != nullptr ? client->trader.get() : nullptr;
            if (trader == nullptr) {
                continue;
            }
            Bytes out;
            for (const auto& battle : world->seaBattles()) {
                if (!battle || !(ownedBy(battle->firstParty(), trader) || ownedBy(battle->secondParty(), trader))) {
                    continue;
                }
                std::uint32_t next = 0;
                switch (battle->outcome()) {
                case Database::SeaBattle::kUndecided:
                    next = Database::SeaBattle::kAutomatic;
                    break;
                case Database::SeaBattle::kToWindUp:
                case Database::SeaBattle::kPlayerWon:
                case Database::SeaBattle::kPlayerLost:
                    next = Database::SeaBattle::kWindUp;
                    break;
                default:
                    continue;
                }
                byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::SeaBattleState));
                u32(out, ids.idOf(*battle));
                u32(out, next);
                byte(out, 0);
            }
            if (!out.empty()) {
                orders.push_back(order(s, std::move(out)));
            }
        }
        return orders;
    }

    // Opens every highway that leaves the cart seat's home town, as the region's sovereign opens
    // them for a player who serves him; the number opened.
    static std::size_t openCartWays(Server::ServerData& server)
    {
        const Server::ClientRecord* client = server.clients().at(kCartSeat);
        Database::Trader* trader = client != nullptr ? client->trader.get() : nullptr;
        if (trader == nullptr || !trader->homeTown) {
            return 0;
        }
        const std::vector<Shared::CountrywayEntry>& ways = server.rules().landRoutes.countryways;
        std::size_t opened = 0;
        for (std::uint32_t way = 0; way < ways.size(); ++way) {
            const std::uint32_t home = trader->homeTown->index;
            if ((ways[way].townA == home || ways[way].townB == home) &&
                Server::DbAccess::discoverRegion(server, *trader, way)) {
                ++opened;
            }
        }
        return opened;
    }

    // Runs the headless game on for the days; whenever its clock waits for a seat's sea battle,
    // the seats decide it. False when the world stands still with nothing for a seat to decide.
    static bool runDays(Server::HeadlessGame& game, std::uint32_t days)
    {
        Server::ServerData& server = game.server();
        const std::uint32_t end = game.currentStep() + days * Database::GameDate::kStepsPerDay;
        // Rounds of decisions in a row after which the clock still has not moved.
        constexpr int kMostFruitlessRounds = 4;
        int fruitless = 0;
        std::uint32_t stoodAt = game.currentStep();
        while (!game.runSteps(end - game.currentStep())) {
            if ((server.pauseReasons() & Server::ServerData::kSeaBattlePause) == 0) {
                return false;
            }
            const std::vector<Order> decisions = battleOrders(server);
            fruitless = game.currentStep() == stoodAt ? fruitless + 1 : 0;
            stoodAt = game.currentStep();
            if (decisions.empty() || fruitless > kMostFruitlessRounds) {
                return false;
            }
            deliver(server, decisions);
        }
        return true;
    }

    // More convoys for the players, each to run the trade route of three towns: perSeat new convoys
    // of one ship in each player's home town (server thread; the houses must be set up).
    static std::vector<Core::RefPtr<Database::Convoy>> addRouteConvoys(Server::ServerData& server, std::size_t perSeat)
    {
        std::vector<Core::RefPtr<Database::Convoy>> made;
        const auto towns = twoTowns(server);
        for (std::uint8_t s = 0; s < kSeats && towns; ++s) {
            const Server::ClientRecord* client = server.clients().at(s);
            Database::Trader* trader = client != nullptr ? client->trader.get() : nullptr;
            if (trader == nullptr) {
                continue;
            }
            Database::Town* home = s % 2 == 0 ? towns->first : towns->second;
            constexpr std::array<std::uint8_t, 1> kTypes = {0};
            constexpr std::array<std::uint32_t, 1> kCounts = {1};
            for (std::size_t i = 0; i < perSeat; ++i) {
                if (Database::Convoy* convoy = Server::DbAccess::createConvoyWithShips(
                        server, trader, home, static_cast<std::uint32_t>(made.size()), kTypes, kCounts, false)) {
                    made.emplace_back(convoy);
                }
            }
        }
        return made;
    }

    // The orders that give the convoys their route (phase 0) and, a day later, start it (phase 1).
    static std::vector<Order> routeSetUp(Server::ServerData& server, const std::vector<Core::RefPtr<Database::Convoy>>& convoys,
                                         int phase)
    {
        std::vector<Order> orders;
        const auto towns = twoTowns(server);
        for (std::uint8_t s = 0; s < kSeats && towns; ++s) {
            const Server::ClientRecord* client = server.clients().at(s);
            Database::Trader* trader = client != nullptr ? client->trader.get() : nullptr;
            Bytes out;
            for (const auto& convoy : convoys) {
                if (trader == nullptr || !convoy || convoy->owner() != trader) {
                    continue;
                }
                if (phase == 0) {
                    routeStops(out, server, *towns, *convoy);
                } else {
                    routeStart(out, server, *trader, *convoy);
                }
            }
            if (!out.empty()) {
                orders.push_back(order(s, std::move(out)));
            }
        }
        return orders;
    }

    // Reads the orders as the server's receive queue does for their senders (server thread).
    static void deliver(Server::ServerData& server, const std::vector<Order>& orders)
    {
        for (const Order& order : orders) {
            if (order.peer) {
                (void)server.receiveQueue().receiveFromPeer(order.stream, server.translation(), *order.peer);
            } else {
                server.receiveQueue().receiveFromHost(order.stream, server.translation());
            }
        }
    }

private:
    struct Towns {
        Database::Town* first;
        Database::Town* second;
    };

    static bool ownedBy(const Database::Convoy* convoy, const Database::Trader* trader)
    {
        return convoy != nullptr && convoy->owner() == trader;
    }

    // What each seat does with its house beside trading and sailing.
    static void houseOrders(Bytes& out, Server::ServerData& server, const Towns& towns, Database::Trader& trader,
                            std::uint8_t s, std::uint32_t day)
    {
        Database::Town* home = s % 2 == 0 ? towns.first : towns.second;
        Database::Office* office = trader.findOffice(home);
        if (office == nullptr) {
            return;
        }
        if (s == kCartSeat && day >= kCartDay) {
            cartOrders(out, server, trader, *home, day);
        } else if (s == kGuildSeat && day >= kGuildDay) {
            guildOrders(out, server, trader, *home, *office, day);
        } else if (s == kKeeperSeat && day >= kKeeperDay) {
            keeperOrders(out, server, *office);
        } else if (s == kAdvisorSeat && day % kAdvisorEvery == 0) {
            const Shared::Translation& ids = server.translation();
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::RequestAdvisor));
            u32(out, ids.idOf(trader));
            u32(out, ids.idOf(*home));
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::RequestResearch));
            u32(out, ids.idOf(trader));
            u32(out, ids.idOf(*home));
            byte(out, static_cast<std::uint8_t>(day / kAdvisorEvery % 4)); // the item
            byte(out, 1);                                                  // start it
        }
        if (s == kFollowSeat && day >= kFollowDay && !trader.convoys.empty() && trader.convoys.front()) {
            piracyOrder(out, server, *trader.convoys.front());
        }
    }

    // A building of the type on the site a player would pick: the one the town's own search finds
    // for the office, with the road the search planned to it.
    static void buildOrder(Bytes& out, Server::ServerData& server, Database::Trader& trader, Database::Town& town,
                           Database::Office& office, std::uint8_t type)
    {
        Shared::RoadPlan plan;
        if (!Server::DbAccess::findBuildingSite(server.rules(), type, &office, &town, plan)) {
            return;
        }
        Shared::RoadPath road;
        road.points = plan.points;
        road.startRoad = plan.ids[0];
        road.startEdge = plan.ids[1];
        road.endRoad = plan.ids[2];
        road.endEdge = plan.ids[3];
        road.committedId = plan.ids[4];
        road.state = plan.value;
        if (road.points.empty()) {
            road.startRoad = Shared::RoadPath::kNone;
        }
        const Database::Pose pose{plan.position[0], plan.position[1], plan.position[2]};
        Shared::Cl2SvActionQueue queue;
        queue.append(new Server::ServerActionPlayerBuildHouse(
            {.trader = &trader, .town = &town, .pose = pose, .type = type, .road = road}));
        Bytes written;
        queue.serialize(server.translation(), written);
        queue.clear();
        out.insert(out.end(), written.begin(), written.end());
    }

    // A train about to set out sells at the town's market what it brought and buys the day's good.
    static void loadTrain(Bytes& out, Server::ServerData& server, const Database::Trek& train, const Database::Town& town,
                          std::uint32_t day)
    {
        const Shared::Translation& ids = server.translation();
        if (const Database::GoodsContainer* cargo = train.cargo()) {
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                if (cargo->amount(good) > 0) {
                    trekTrade(out, ids.idOf(town), ids.idOf(train), good, cargo->amount(good), true);
                }
            }
        }
        trekTrade(out, ids.idOf(town), ids.idOf(train), day % Database::kGoodCount, kTrainLoad, false);
    }

    // At the home town's depot: a cart is ordered while none waits, none is on order and the seat
    // runs fewer trains than it keeps; a waiting cart becomes a train, which hires its guards; a train standing in a
    // town trades at its market and goes over land to the first town of the world's list it is
    // linked to.
    static void cartOrders(Bytes& out, Server::ServerData& server, Database::Trader& trader, Database::Town& home,
                           std::uint32_t day)
    {
        const Shared::Translation& ids = server.translation();
        const Database::PlayerData* player = trader.playerData.get();
        if (player == nullptr) {
            return;
        }
        const Shared::LandRouteGraph& graph = server.seaMap().landRoutes();
        // With a land way open the seat runs two trains, so that the robbers of a wearing
        // sovereign still meet one now and then; without one, a single train waits at home.
        const auto& towns = server.simulation().world()->towns();
        const bool linked = std::any_of(towns.begin(), towns.end(), [&](const auto& town) {
            return town && town.get() != &home && graph.link(home.index, town->index) >= 0;
        });
        const std::size_t trains = linked ? 2 : 1;
        const bool waiting = home.index < player->cartTownCount() && player->getCartCount(home.index) > 0;
        if (waiting && trader.treks.size() < trains) {
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::Cl2SvTrekCreate));
            u32(out, ids.idOf(trader));
            u32(out, ids.idOf(home));
            wide(out, u"Ochsen");
        } else if (!waiting && trader.treks.size() < trains && home.cartOrders.carts == 0) {
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::PlayerBuildCart));
            u32(out, ids.idOf(trader));
            u32(out, ids.idOf(home));
            u32(out, 0);
        }
        for (const auto& train : trader.treks) {
            Database::Town* here = train ? train->location() : nullptr;
            if (here == nullptr) {
                continue;
            }
            if (train->guardCount() < kTrainGuards) { // its guards
                byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::Cl2SvTrekChangeGuards));
                u32(out, ids.idOf(trader));
                u32(out, ids.idOf(*train));
                u32(out, kTrainGuards - train->guardCount());
            }
            for (const auto& town : server.simulation().world()->towns()) {
                if (town && town.get() != here && graph.link(here->index, town->index) >= 0) {
                    loadTrain(out, server, *train, *here, day);
                    byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::Cl2SvTrekSend));
                    u32(out, ids.idOf(*train));
                    u32(out, ids.idOf(trader));
                    u32(out, ids.idOf(*town));
                    break;
                }
            }
        }
    }

    static bool ownsBuildingOfType(const Database::Office& office, std::uint8_t type)
    {
        return std::any_of(office.buildings.begin(), office.buildings.end(),
                           [type](const auto& building) { return building && building->type == type; });
    }

    // The seat joins the home town's guild until it is a member, and then builds its house; every
    // kDonationEvery days it donates to the church.
    static void guildOrders(Bytes& out, Server::ServerData& server, Database::Trader& trader, Database::Town& home,
                            Database::Office& office, std::uint32_t day)
    {
        const Shared::Translation& ids = server.translation();
        if (home.guild && home.guild->findMember(&trader) == nullptr) {
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::PlayerJoinGuild));
            u32(out, ids.idOf(trader));
            u32(out, ids.idOf(*home.guild));
        } else if (home.guild && !ownsBuildingOfType(office, kHouseType)) {
            buildOrder(out, server, trader, home, office, kHouseType);
        }
        if ((day - kGuildDay) % kDonationEvery == 0) {
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::PlayerTownDonate));
            u32(out, ids.idOf(trader));
            u32(out, ids.idOf(home));
            byte(out, 0); // a donation, not the paying off of debts
        }
    }

    // The office hires a keeper while it has none; a keeper whose order of the good is not yet
    // the seat's has it set and put to use.
    static void keeperOrders(Bytes& out, Server::ServerData& server, Database::Office& office)
    {
        const Shared::Translation& ids = server.translation();
        const Database::StoreKeeper* keeper = office.storeKeeper.get();
        if (keeper == nullptr) {
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::StoreKeeperCreate));
            u32(out, ids.idOf(office));
            return;
        }
        if (keeper->order(kKeeperGood).amount0 == kKeeperAmount) {
            return;
        }
        // Put to use first: the setting then takes the amount and price given.
        const std::uint32_t id = ids.idOf(*keeper);
        byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::StoreKeeperActivateGoods));
        u32(out, id);
        byte(out, kKeeperGood);
        byte(out, 0); // order A
        byte(out, 1);
        byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::StoreKeeperUpdateGoods));
        u32(out, id);
        byte(out, kKeeperGood);
        byte(out, 0);
        u32(out, static_cast<std::uint32_t>(kKeeperAmount));
        u32(out, std::bit_cast<std::uint32_t>(kKeeperPrice));
    }

    // The convoy's ships are made battle ships (those with guns take it); at sea with one, the
    // convoy turns to piracy.
    static void piracyOrder(Bytes& out, Server::ServerData& server, Database::Convoy& convoy)
    {
        bool armed = false;
        for (const auto& ship : convoy.ships()) {
            if (ship && ship->flag()) {
                armed = true;
            } else if (ship && ship->valueByte() != 0) { // it has guns
                byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::ShipBattleShip));
                u32(out, server.translation().idOf(*ship));
                byte(out, 1);
            }
        }
        if (!armed || convoy.location() != nullptr || (convoy.flagWord() & Database::Convoy::kStateFlag) != 0) {
            return;
        }
        byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::PlayerPirateConvoy));
        u32(out, server.translation().idOf(convoy));
        byte(out, 1);
    }

    // The convoy, when it lies in one of the two towns, sells what it brought, buys the seat's
    // good and sails to the other town; answers the convoys sent.
    static std::size_t voyageOrders(Bytes& out, Server::ServerData& server, const Towns& towns,
                                    Database::Convoy& convoy, std::uint8_t s)
    {
        const Shared::Translation& ids = server.translation();
        Database::Hideout* lying = convoy.location();
        if (lying == nullptr || (lying != towns.first && lying != towns.second)) {
            return 0;
        }
        Database::Town* other = lying == towns.first ? towns.second : towns.first;
        const std::uint32_t carried = s % Database::kGoodCount;
        const std::uint32_t convoyId = ids.idOf(convoy);
        const std::uint32_t here = ids.idOf(*lying);
        if (convoy.cargo() != nullptr && convoy.cargo()->amount(carried) > 0) {
            trade(out, here, convoyId, 0, carried, convoy.cargo()->amount(carried), true);
        }
        trade(out, here, convoyId, 0, carried, kConvoyAmount, false);
        byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::PlayerSendConvoy));
        u32(out, convoyId);
        u32(out, ids.idOf(*other));
        byte(out, 0); // a town
        return 1;
    }

    // Day kRouteDay: the stops. The next day: the route's trades and its start.
    static void routeOrders(Bytes& out, Server::ServerData& server, const Towns& towns, Database::Trader& trader,
                            Database::Convoy& convoy, std::uint32_t day)
    {
        if (day == kRouteDay) {
            routeStops(out, server, towns, convoy);
        } else if (day == kRouteDay + 1) {
            routeStart(out, server, trader, convoy);
        }
    }

    // Each town added by its own request (the first makes the route).
    static void routeStops(Bytes& out, Server::ServerData& server, const Towns& towns, Database::Convoy& convoy)
    {
        const Shared::Translation& ids = server.translation();
        Database::Town* third = thirdHarbour(server, towns);
        if (third == nullptr) {
            return;
        }
        for (const Database::Town* town : {towns.first, towns.second, third}) {
            byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::AutoTradeAddTown));
            u32(out, ids.idOf(convoy));
            u32(out, 0);
            u32(out, ids.idOf(*town));
        }
    }

    // Each stop trades two goods of its own automatically, and the route starts.
    static void routeStart(Bytes& out, Server::ServerData& server, Database::Trader& trader, Database::Convoy& convoy)
    {
        const Shared::Translation& ids = server.translation();
        const Database::AutoTradeLogic* route = convoy.autoTradeLogic();
        if (route == nullptr || route->stopCount() != kRouteStops) {
            return;
        }
        constexpr std::uint8_t kAutomatic = 1;
        for (std::uint8_t stop = 0; stop < kRouteStops; ++stop) {
            for (const std::uint8_t good : {static_cast<std::uint8_t>(2 * stop), static_cast<std::uint8_t>(2 * stop + 1)}) {
                byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::AutoTradeMode));
                u32(out, ids.idOf(*route));
                u32(out, ids.idOf(trader));
                byte(out, stop);
                byte(out, kAutomatic);
                byte(out, good);
            }
        }
        constexpr std::uint8_t kStart = 6;
        byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::AutoTradeChange));
        u32(out, ids.idOf(convoy));
        u32(out, 0);
        u32(out, 0);
        byte(out, kStart);
    }

    // From day kFollowDay on, while the convoy follows nobody, it takes up the pursuit of the first
    // pirate's convoy under way at sea, else of the first other trader's (in the world's order of
    // traders).
    static void followOrder(Bytes& out, Server::ServerData& server, Database::Convoy& convoy, std::uint32_t day)
    {
        if (day < kFollowDay || convoy.state() == Shared::kOrderFollowing) {
            return;
        }
        const auto isPirate = [](const Database::Trader& trader) {
            return trader.kind >= Database::Trader::kFirstPirateKind && trader.kind < Database::Trader::kHumanPlayer;
        };
        const Database::Convoy* target = nullptr;
        for (const bool pirates : {true, false}) {
            for (const auto& trader : server.simulation().world()->traders()) {
                if (!trader || trader.get() == convoy.owner() || (pirates && !isPirate(*trader))) {
                    continue;
                }
                for (const auto& other : trader->convoys) {
                    if (other && other->location() == nullptr && other->mover().isLinked()) {
                        target = other.get();
                        break;
                    }
                }
                if (target != nullptr) {
                    break;
                }
            }
            if (target != nullptr) {
                break;
            }
        }
        if (target == nullptr) {
            return;
        }
        const Shared::Translation& ids = server.translation();
        byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::PlayerFollowConvoy));
        u32(out, ids.idOf(convoy));
        u32(out, ids.idOf(*target));
    }

    // The first town after the two in the world's list that takes every convoy.
    static Database::Town* thirdHarbour(Server::ServerData& server, const Towns& towns)
    {
        constexpr std::uint32_t kClosedToConvoys = 0x10;
        constexpr std::uint32_t kClosedToRiverBarred = 0x1;
        for (const auto& town : server.simulation().world()->towns()) {
            if (town && town.get() != towns.first && town.get() != towns.second &&
                (town->stickyFlags() & (kClosedToConvoys | kClosedToRiverBarred)) == 0) {
                return town.get();
            }
        }
        return nullptr;
    }

    static std::optional<Towns> twoTowns(Server::ServerData& server)
    {
        const Database::World* world = server.simulation().world();
        if (world == nullptr || world->towns().size() < 2) {
            return std::nullopt;
        }
        return Towns{world->towns().at(0).get(), world->towns().at(1).get()};
    }

    static Order order(std::uint8_t seat, Bytes stream)
    {
        Order made{.seat = seat, .peer = std::nullopt, .stream = std::move(stream)};
        if (seat != 0) {
            made.peer = kGuids[seat];
        }
        return made;
    }

    static void byte(Bytes& out, std::uint8_t value) { out.push_back(value); }
    static void u32(Bytes& out, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    // A wide string: a marker byte, the count with the terminating zero, then the units.
    static void wide(Bytes& out, std::u16string_view text)
    {
        byte(out, 0);
        u32(out, static_cast<std::uint32_t>(text.size() + 1));
        for (const char16_t unit : text) {
            out.push_back(static_cast<std::uint8_t>(unit));
            out.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    // The trade request of a cart train at a town's market.
    static void trekTrade(Bytes& out, std::uint32_t town, std::uint32_t train, std::uint32_t good, std::uint32_t amount,
                          bool sell)
    {
        byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::Trade));
        for (const std::uint32_t value : {town, 0u, train, 0u, 0u, good, amount, sell ? 1u : 0u}) {
            u32(out, value);
        }
    }
    // The trade request: town, convoy, cart train (none), office, second convoy (none), good,
    // amount, sell.
    static void trade(Bytes& out, std::uint32_t town, std::uint32_t convoy, std::uint32_t office, std::uint32_t good,
                      std::uint32_t amount, bool sell)
    {
        byte(out, static_cast<std::uint8_t>(Shared::Cl2SvActionType::Trade));
        for (const std::uint32_t value : {town, convoy, 0u, office, 0u, good, amount, sell ? 1u : 0u}) {
            u32(out, value);
        }
    }
};

} // namespace TestSupport
