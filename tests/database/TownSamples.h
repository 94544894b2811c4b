/*
 * Assembles one town, and separately one hideout, in which the parts refer to one another. The
 * town is initialized first with its market and data part; offices, buildings, the shipyard,
 * guild, battle and balance are then created, pointed at the town and attached to it. Buildings
 * come before the construction site, links and battle that name them. Plain values are set at the
 * end. Both functions take an optional world and use fixed ids for the objects created here.
 */
#pragma once
// A town with everything a town body holds: its data part with a convoy, a waiting captain's
// place, an election and a trek; its market, an office with its store keeper and balance, three
// linked buildings (one under construction), a shipyard, a guild, a running town battle, a mayor
// balance, a road ring, a decoration, a gate spline, shapes, plots, upgrades, cart orders and
// status.
#include "DatabaseSamples.h"
#include "EventSamples.h"
#include "FleetSamples.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/World/World.h"

#include <array>
#include <memory>
#include <vector>

namespace TownSamples {

// Ties the building to the town in both directions, by initialize and by addBuilding. The last
// argument is derived from the id to be different for each: id 83 gives 0x100 + 83 = 339.
inline Core::RefPtr<Database::Building> building(Database::Town& town, std::uint32_t id, Database::Pose pose,
                                                 std::uint8_t type)
{
    auto made = Core::makeRef<Database::Building>();
    made->setId(id);
    made->initialize(&town, nullptr, nullptr, pose, type, 0x100 + id);
    town.addBuilding(made.get());
    return made;
}

inline std::shared_ptr<Database::ConvexPolygon> square(float x, float y, float size)
{
    auto polygon = std::make_shared<Database::ConvexPolygon>();
    const std::vector<Database::Vector2> points = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    polygon->setFromPoints(points, true);
    return polygon;
}

// Without travellers the town holds no convoy, trek or trader, whose own cycles outlive it.
inline Core::RefPtr<Database::Town> town(bool travellers = true, Database::World* world = nullptr)
{
    auto town = Core::makeRef<Database::Town>();
    town->setId(80);
    auto data = Core::makeRef<Database::HideoutData>();
    data->setId(81);
    // The town is given the data part while that is still empty; the local reference is used to
    // fill it afterwards, which works because both mean the same object.
    town->initialize(world, DatabaseSamples::market().get(), 3, 2, 1, data.get());
    town->mapNode.setPosition(120.5f, 64.0f, {12, 6});
    if (travellers) {
        data->convoys.push_back(FleetSamples::convoy());
        data->treks.push_back(FleetSamples::trek());
        data->residentTrader = DatabaseSamples::trader();
        // This convoy comes from a second call, so it is a different object from the one in the
        // data part.
        town->setDefenceConvoy(FleetSamples::convoy().get(), 250);
    }
    for (const EventSamples::Sample& sample : EventSamples::samples()) {
        // Picks the elections out of the mixed samples by kind; make runs only for those that
        // match.
        if (sample.kind == Database::EventTownElection::kKind) {
            data->events.push_back(sample.make());
        }
    }

    auto office = Core::makeRef<Database::Office>();
    office->setId(82);
    Core::RefPtr<Database::OfficeBalance> balance = Database::OfficeBalance::create();
    balance->setId(89);
    balance->initialize(office.get(), 2000);
    // The owner is null even with travellers, so the office itself brings no trader into the town.
    office->initialize(nullptr, town.get(), DatabaseSamples::storage().get(), balance.get());
    auto keeper = Core::makeRef<Database::StoreKeeper>();
    keeper->setId(94);
    keeper->initialize(office.get());
    keeper->addToPriority(4);
    office->storeKeeper = keeper;
    town->addOffice(office.get());

    const std::array<Database::Vector2, 4> ring = {{{0, 0}, {200, 0}, {200, 200}, {0, 200}}};
    town->map.roads().createRing(ring);
    town->map.pieceListA().push_back(square(40, 40, 20));
    town->map.pieceListA().push_back(square(100, 60, 30));
    town->map.addStreetPolygon(square(0, 90, 200));
    // Called once both building pieces are in the list, so the centre is taken from the finished
    // shapes.
    town->map.updateCentre();
    town->map.addPredefinedPlot({150, 20, 0.5f}, false);
    town->map.addPredefinedPlot({20, 150, 0.0f}, true);

    Core::RefPtr<Database::Building> hall = building(*town, 83, {70, 70, 0.0f}, 24);
    Core::RefPtr<Database::Building> house = building(*town, 84, {30, 120, 1.5f}, Database::BuildingType::kTraderHousing);
    Core::RefPtr<Database::Building> yard = building(*town, 85, {160, 160, 3.0f}, Database::BuildingType::kTownShipyard);
    hall->moveToOffice(office.get());
    // Hall and house point at each other, through places 0 and 1, while the yard is linked from
    // the hall alone. Place 1 of the hall is left unset between two used ones.
    hall->setLink(house.get(), 0);
    hall->setLink(yard.get(), 2);
    house->setLink(hall.get(), 1);
    house->setStateBytes(2, 3);
    house->road = 4;
    house->sect = 1;
    house->setOnStreet(true);
    auto site = Database::BuildingConstruction::create();
    site->setId(86);
    site->building = yard;
    site->town = town;
    site->setCounter(3);
    site->addDemand(40, 7);
    site->addDemand(12, 2);
    // The site is reachable from its building and from the town's list, and itself names both, so
    // a body has to write it once and refer to it after that.
    yard->construction = site;
    town->constructions.push_back(site);

    auto shipYard = Core::makeRef<Database::ShipYard>();
    shipYard->setId(95);
    shipYard->initialize(town.get());
    shipYard->setNeededGoods(2, 5);
    town->attachShipYard(shipYard.get());
    auto guild = Core::makeRef<Database::Guild>();
    guild->setId(96);
    guild->setTown(town.get());
    // The empty entry is made in either case. With travellers, that same null member also gets a
    // privilege, and a real trader follows it.
    guild->getOrAddMember(nullptr);
    if (travellers) {
        guild->setMemberPrivilege(nullptr, Database::Guild::kPrivilegeExpedition);
        guild->getOrAddMember(DatabaseSamples::trader().get());
    }
    town->attachGuild(guild.get());
    auto battle = Core::makeRef<Database::TownBattle>();
    battle->setId(97);
    Database::Building* const defenders[] = {hall.get(), house.get()};
    battle->initialize(town.get(), yard.get(), defenders, 0x1234, 0x40, false);
    // Makes room for two walkers; their paths and states stay as the battle creates them.
    battle->setWalkerCount(2, 100);
    battle->ram().entries[0].set(house.get(), 1, 12.5f);
    battle->setState(2);
    town->setTownBattle(battle.get());
    auto mayorBalance = Core::makeRef<Database::MayorBalance>();
    mayorBalance->setId(98);
    mayorBalance->initialize(town.get(), 15);
    Database::MayorBalance::Category accounts = {};
    accounts[3] = 40;
    accounts[Database::MayorBalance::kSum] = 40;
    mayorBalance->setCategory(1, accounts);
    town->setMayorBalance(mayorBalance.get());

    Database::DecoObject::Transform transform = {};
    transform[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    transform[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    transform[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    // The first three rows are the identity, so the decoration is not turned or scaled; this row
    // moves it to (12.5, 0, 180).
    transform[3] = {12.5f, 0.0f, 180.0f, 1.0f};
    auto deco = Core::makeRef<Database::DecoObject>();
    deco->setId(87);
    deco->initialize(town.get(), transform, 2);
    town->map.addDecoObject(deco.get());
    auto gate = Core::makeRef<Database::RoadSpline>();
    gate->setId(88);
    gate->reset(2, Database::RoadSpline::kGate);
    gate->setSlot(1);
    // The first point lies on the ring's side at x = 0, and the second is 40 outside it.
    gate->appendPoint({0, 100}, {-5, 0});
    gate->appendPoint({-40, 100}, {-5, 1});
    town->map.attachGateSpline(gate.get());

    town->upgrades.value = 700;
    town->upgrades.entries.push_back({3, 1.5f, 0.25f, 900});
    // Zeros between the amounts 5, 7 and 1 make a shifted slot show.
    std::array<std::uint8_t, Database::CartOrders::kSlotCount> amounts = {5, 0, 7, 0, 0, 1, 0, 0};
    town->cartOrders.setAll(4, amounts);
    town->cartOrders.carts = 2;
    town->status.value = 0x11;
    town->status.blockadeValue = 30;
    // Adds bits 1 and 13 and keeps those the status already has, where the fields around it are
    // overwritten.
    town->status.flagWord |= 0x2002;
    town->status.twentyBytes[19] = 9;
    town->addFlags(0x30);
    town->playerConvoys = 0x8001;
    town->visits = 6;
    town->setMarkerCount(2);
    town->setRankValue(3);
    // The third argument hands back the byte the status holds at this point, so only the first two
    // values are new.
    town->setFireProtection(7, 8, town->status.byteC);
    town->setActElq(58.5f);
    town->setPercentValue(72);
    town->setCountdown(1);
    town->setWealth(5);
    town->setRealA(0.5f);
    town->setRealB(-2.0f);
    town->setRealPair(0, 3.0f);
    town->setRealPair(1, 4.0f);
    town->setWallWork(0x1111);
    town->setWallMaterial(0x2222);
    town->setReals({1, 2, 3, 4, 5});
    town->setFlagsB(0xF0F0);
    return town;
}

// A pirate hideout with a data part holding a laid-up ship and a waiting captain.
inline Core::RefPtr<Database::Hideout> hideout(Database::World* world = nullptr)
{
    // Uses attachData where the town uses initialize, as a hideout here has no market.
    auto hideout = Core::makeRef<Database::Hideout>();
    hideout->setId(90);
    auto data = Core::makeRef<Database::HideoutData>();
    data->setId(91);
    hideout->attachData(world, 4, data.get());
    hideout->region = 3;
    hideout->mapNode.setPosition(300.0f, 12.5f, {30, 1});
    data->laidUpShips.push_back(FleetSamples::ship({92, 2.0f, 100, 20, 500, 1, 3, 0}));
    auto captain = Core::makeRef<Database::Captain>();
    captain->setId(93);
    data->captains.push_back(captain);
    // This convoy is there in every hideout made here; there is no switch to leave it out as there
    // is for the town, which matters to callers that count what is left alive.
    data->blockade = FleetSamples::convoy();
    return hideout;
}

} // namespace TownSamples
