/*
 * Builds records in memory with fixed ids and mostly distinct values, so that a field lost or
 * swapped in a saved body shows. The small makers for towns, traders and buildings feed the larger
 * ones, which create an object, give it an id, link it to its neighbours and then fill its fields.
 * Sizes and links are set before the entries that depend on them. Each call makes new objects with
 * the same ids, so two results of one function are equal in content but share nothing made here.
 */
#pragma once
// Populated offices, balances, store keepers, shipyards, town battles, guilds and sovereigns,
// for the table check and the body tests. Their towns, traders and buildings are the records
// declared ahead, saved with the few members they have so far.
#include "DatabaseSamples.h"
#include "FleetSamples.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/Building.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

#include <cstdint>
#include <vector>

namespace TownRecordSamples {

// Sets the members directly and does not call initialize, so the town has no world, market or data
// part from here.
inline Core::RefPtr<Database::Town> town(std::uint32_t id, std::uint8_t index, std::uint8_t region = 0)
{
    auto town = Core::makeRef<Database::Town>();
    town->setId(id);
    town->index = index;
    town->region = region;
    return town;
}

inline Core::RefPtr<Database::Trader> trader(std::uint32_t id, std::uint32_t kind)
{
    auto trader = Core::makeRef<Database::Trader>();
    trader->setId(id);
    trader->kind = kind;
    return trader;
}

// The building is tied to no town or office; callers that need such links set them or add it to a
// list themselves.
inline Core::RefPtr<Database::Building> building(std::uint32_t id, std::uint8_t type)
{
    auto building = Core::makeRef<Database::Building>();
    building->setId(id);
    building->type = type;
    return building;
}

// The goods 7, 0 and 19 are queued out of numeric order, so a body that sorted them would differ.
// Good 0 gets no order of its own. The masks name the same goods by bit: 0x80 is bit 7, and
// 0x80001 is bits 0 and 19.
inline Core::RefPtr<Database::StoreKeeper> storeKeeper()
{
    auto keeper = Core::makeRef<Database::StoreKeeper>();
    keeper->setId(70);
    keeper->addToPriority(7);
    keeper->addToPriority(0);
    keeper->addToPriority(19);
    keeper->order(7) = {0.85f, 1.25f, 200, -1};
    keeper->order(19) = {-1.0f, 2.5f, 0x7FFFFFFF, 40};
    keeper->setKeepMasks(0x80, 0x80001);
    return keeper;
}

inline void fillBalance(Database::OfficeBalance& balance)
{
    Database::OfficeBalance::Category values = {};
    values[0] = 100;
    values[Database::OfficeBalance::kTotalSum] = 100;
    values[Database::OfficeBalance::kRecentSum] = 100;
    balance.setCategory(0, values);
    // The array is reused, so it must be cleared first, or the 100 and its sums would carry over
    // into category 6.
    values = {};
    values[29] = -7;
    balance.setCategory(6, values);
    balance.setPeriod(3);
    balance.setValueA(0xA);
    balance.setBytePair({1, 2});
    balance.setValueB(0xB);
    balance.setByteA(0x1A);
    balance.setValueC(0xC);
}

inline Database::OfficeSettings settings()
{
    Database::OfficeSettings settings;
    settings.houses = 12;
    settings.shortB = 0xB;
    settings.byteA = 0xA;
    settings.renters.values = {10, 20, 30};
    settings.slotGood = {3, 20, 7, 20, 19};
    settings.setEfficiency(2, 75);
    settings.slotValueA = {1, 2, 3, 4, 5};
    // Worker counts stay at or below the limits in workerMax, place by place: 10 of 12, 6 of 8, 1
    // of 2.
    settings.worker = {10, 0, 6, 0, 1};
    settings.workerMax = {12, 0, 8, 0, 2};
    return settings;
}

// An office in a town, with its owner, a building, storage, a store keeper and a balance that
// refer back to it.
inline Core::RefPtr<Database::Office> office()
{
    auto office = Core::makeRef<Database::Office>();
    office->setId(71);
    Core::RefPtr<Database::OfficeBalance> balance = Database::OfficeBalance::create();
    balance->setId(72);
    // The balance needs the office and the office needs the balance, so both are created first and
    // then each is initialized with the other.
    balance->initialize(office.get(), 5000);
    fillBalance(*balance);
    // The trader, town and storage are temporaries that end with this statement; what stays of
    // them is what the office holds. That is why the town is read back from the office further
    // down.
    office->initialize(trader(73, 5).get(), town(74, 2).get(), DatabaseSamples::storage().get(), balance.get());
    Core::RefPtr<Database::StoreKeeper> keeper = storeKeeper();
    keeper->initialize(office.get());
    // Replaces the masks that storeKeeper() has just set, while the priorities and orders from
    // there remain.
    keeper->setKeepMasks(1, 2);
    office->storeKeeper = keeper;
    Core::RefPtr<Database::Building> house = building(75, 49);
    house->office = office;
    house->town = office->town;
    office->buildings.push_back(house);
    // This second building goes into the list without a link back to the office or town, so both
    // forms occur in one body.
    office->buildings.push_back(building(76, 3));
    office->settings = settings();
    office->valueA = 0xDEADBEEF;
    return office;
}

inline Core::RefPtr<Database::MayorBalance> mayorBalance()
{
    auto balance = Core::makeRef<Database::MayorBalance>();
    balance->setId(77);
    balance->initialize(town(78, 6).get(), 15);
    Database::MayorBalance::Category values = {};
    values[4] = 250;
    // The sum is not worked out here but entered by hand, and has to match the single entry beside
    // it: 250 here, -30 in category 2.
    values[Database::MayorBalance::kSum] = 250;
    balance->setCategory(0, values);
    values = {};
    values[9] = -30;
    values[Database::MayorBalance::kSum] = -30;
    balance->setCategory(2, values);
    balance->setTotal(280);
    balance->setPeriod(9);
    return balance;
}

// A yard with its building, two ships on offer, three orders (one without orderer) and a build
// in progress.
inline Core::RefPtr<Database::ShipYard> shipYard()
{
    auto yard = Core::makeRef<Database::ShipYard>();
    yard->setId(80);
    Core::RefPtr<Database::Town> place = town(81, 4);
    yard->initialize(place.get());
    place->buildings.push_back(building(82, Database::BuildingType::kTownShipyard));
    // The result is dropped. The building is put into the town's list first so that the call has
    // one to find.
    yard->hasFreeYardBuilding();
    yard->addShip(FleetSamples::ship({83, 4.0f, 250, 900, 1000, 2, 7, 2}).get());
    yard->addShip(FleetSamples::ship({84, 3.0f, 150, 500, 600, 1, 3, 0}).get());
    Core::RefPtr<Database::Trader> orderer = trader(85, 5);
    // The first and third order share one orderer, so a body meets the same trader twice; the
    // order between them has none.
    yard->addOrder(orderer.get(), 3000, 1, 20);
    yard->addOrder(nullptr, 1500, 0, 12);
    yard->addOrder(orderer.get(), 700, 2, 3);
    yard->setBuildClock(0x1234);
    yard->setShortA(0xA);
    yard->setShortB(0xB);
    // 0x8005 has bits 0, 2 and 15 set, the first three indices given to setNeededGoods below.
    // Index 19 would not fit into a 16-bit mask.
    yard->setMissingGoods(0x8005);
    yard->setByteA(0x1A);
    yard->setByteB(0x1B);
    yard->setNeededGoods(0, 40);
    yard->setNeededGoods(2, 5);
    yard->setNeededGoods(15, 9);
    yard->setNeededGoods(19, 3);
    return yard;
}

// Three points with rising times: a start of 100 gives 100, 110 and 119.
inline std::vector<Database::TownBattleWalker::PathPoint> path(std::uint32_t start)
{
    return {{{0.0f, 0.0f}, start}, {{10.0f, 0.0f}, start + 10}, {{10.0f, -4.5f}, start + 19}};
}

// A running battle: two defenders, two towers, three soldiers on their way and the ram with two
// entries.
inline Core::RefPtr<Database::TownBattle> townBattle()
{
    auto battle = Core::makeRef<Database::TownBattle>();
    battle->setId(90);
    Core::RefPtr<Database::Town> place = town(91, 8);
    Core::RefPtr<Database::Building> gate = building(92, 30);
    Core::RefPtr<Database::Building> tower = building(93, 31);
    // The tower count has to be set before towers() is indexed, just as setWalkerCount must come
    // before soldiers() is.
    battle->setTowerCount(2);
    battle->setTowerOrder(1, 3, 0x33);
    battle->towers()[0].realA = 0.5f;
    battle->towers()[0].valueA = 7;
    battle->towers()[0].index = 1;
    Database::Building* const defenders[] = {gate.get(), tower.get()};
    battle->initialize(place.get(), gate.get(), defenders, 0x1234, 0x40, false);
    battle->setWalkerCount(3, 100);
    std::vector<Database::TownSoldier>& soldiers = battle->soldiers();
    soldiers[0].setPath(path(100));
    // The path runs from time 100 to 110 on its first stretch, so 105 puts this soldier halfway
    // along it.
    soldiers[0].advanceTo(105);
    soldiers[0].state = 4;
    soldiers[1].setPathReversed(path(200));
    soldiers[1].hitPoints = 0.0f;
    soldiers[1].target = 2;
    // Must follow the set-up of soldier 0, since it copies that soldier's path, moved by one in
    // both axes.
    soldiers[2].copyPathShifted(soldiers[0], {1.0f, 1.0f});
    soldiers[2].state = 5;
    soldiers[2].byteA = 0xA;
    soldiers[2].byteB = 0xB;
    soldiers[2].setDirections({0.6f, 0.8f}, {-1.0f, 0.0f});
    battle->setState(2);
    Database::TownRam& ram = battle->ram();
    ram.setPath(path(50));
    ram.ramValue2 = 3;
    ram.entries[0].set(tower.get(), 1, 12.5f);
    ram.entries[0].time = 400;
    // Entry 1 is left unset between two used ones, and this target is a town where the first is a
    // building, so a body shows an empty entry and both kinds of target.
    ram.entries[2].set(place.get(), 0, 2.0f);
    ram.entries[2].last = 9;
    battle->setValueB(0xB);
    battle->setValueC(0xC);
    // Runs last, when the soldiers, defenders and ram have their final state.
    battle->countFighters();
    return battle;
}

// A guild of two members, one of them with two privileges, and an empty entry.
inline Core::RefPtr<Database::Guild> guild()
{
    auto guild = Core::makeRef<Database::Guild>();
    guild->setId(95);
    guild->setTown(town(96, 1).get());
    Core::RefPtr<Database::Trader> first = trader(97, 5);
    Core::RefPtr<Database::Trader> second = trader(98, 1);
    guild->getOrAddMember(first.get());
    guild->getOrAddMember(second.get());
    guild->setMemberPrivilege(second.get(), Database::Guild::kPrivilegeOffice);
    guild->setMemberPrivilege(second.get(), Database::Guild::kPrivilegeExpedition);
    // A null trader makes the empty entry; it stands last, behind two real members.
    guild->getOrAddMember(nullptr);
    return guild;
}

// The sovereign of region 1 of a world of four towns, waging a battle.
inline Core::RefPtr<Database::Sovereign> sovereign()
{
    auto world = Core::makeRef<Database::World>();
    // The third argument is the region: towns 0, 2 and 3 lie in region 1, town 1 does not, so an
    // index in the world differs from a place among the region's towns.
    world->towns().push_back(town(101, 0, 1));
    world->towns().push_back(town(102, 1, 0));
    world->towns().push_back(town(103, 2, 1));
    world->towns().push_back(town(104, 3, 1));
    auto sovereign = Core::makeRef<Database::Sovereign>();
    sovereign->setId(100);
    sovereign->initialize(4, world.get(), 1);
    sovereign->addRatio(-0.25f);
    sovereign->setEntryTarget(0, 3.0f);
    sovereign->setEntryValue(2, 2, 80.0f);
    sovereign->setTownBattle(townBattle().get(), 0x5000);
    // The towns are dropped only after initialize and the other calls have had the full list. From
    // here on the world no longer holds them.
    world->towns().clear();
    return sovereign;
}

} // namespace TownRecordSamples
