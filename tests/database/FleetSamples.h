/*
 * Builds connected records through their setters and hands each back as a counted reference. The
 * small builders for ships and trade logics feed the larger ones for a convoy and a trek, which
 * add cargo, routes and storage from DatabaseSamples. The order of calls matters: initialize comes
 * first because it resets members set later, and values derived from ships or cargo are worked out
 * once those are in place. Ids are fixed, so two results of the same builder carry the same id.
 */
#pragma once
// Populated convoys, ships, captains and treks, for the table check and the body tests. Their
// owners and locations are left out: those records are not registered yet.
#include "DatabaseSamples.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"

#include <cstdint>

namespace FleetSamples {

// Filled by position, so the order of the members counts: {21, 5.0f, 300, 950, 1000, 3, 12, 2} is
// ship 21 with speed 5, capacity 300 and 950 of 1000 hit points.
struct ShipValues {
    std::uint32_t id;
    float speed;
    std::uint16_t capacity;
    std::uint32_t hitPoints;
    std::uint32_t maximum;
    std::uint8_t type;
    std::uint8_t valueByte;
    std::uint8_t flagByte;
};

inline Core::RefPtr<Database::Ship> ship(const ShipValues& values)
{
    auto ship = Core::makeRef<Database::Ship>();
    ship->setId(values.id);
    ship->setSpeed(values.speed);
    ship->setCapacity(values.capacity);
    ship->setMaximumHitPoints(values.maximum);
    ship->setHitPoints(values.hitPoints);
    ship->setType(values.type);
    ship->setValueByte(values.valueByte);
    ship->setFlagByte(values.flagByte);
    return ship;
}

// Takes the ship into the convoy, both ways.
inline void enlist(Database::Convoy& convoy, Database::Ship& ship)
{
    ship.setConvoy(&convoy);
    convoy.addShip(&ship);
}

// Makes a new record on each call, so the convoy and the trek do not share one.
inline Core::RefPtr<Database::AutoTradeLogic> logic()
{
    auto logic = Core::makeRef<Database::AutoTradeLogic>();
    logic->setId(30);
    logic->setStartTime(512);
    logic->recordStop(40, 80, 600, 1);
    logic->setByteJ(2);
    return logic;
}

// A convoy of two ships under a captain, with cargo, a trade logic, a looping route, a battle
// report and an escort it follows (which follows it back).
inline Core::RefPtr<Database::Convoy> convoy()
{
    auto convoy = Core::makeRef<Database::Convoy>();
    convoy->setId(20);
    convoy->initialize(nullptr, DatabaseSamples::cargo().get(), 7);

    Core::RefPtr<Database::Ship> cog = ship({21, 5.0f, 300, 950, 1000, 3, 12, 2});
    cog->setValueQ(0x51);
    cog->setValueR(0x52);
    cog->setValueS(0x53);
    cog->setByteT(4);
    cog->setWear(0x1234);
    cog->setFlag(true);
    enlist(*convoy, *cog);
    // The reference returned by ship ends with this statement; from then on the convoy's list
    // keeps the second ship. Its other members stay at their defaults, in contrast to the first
    // ship.
    enlist(*convoy, *ship({22, 3.5f, 200, 40, 800, 4, 9, 0}));

    auto captain = Core::makeRef<Database::Captain>();
    captain->setId(23);
    captain->initialize({{7, 8, 9}}, {1, 2, 9, 0});
    // Replaces the 2 given to initialize with a fraction, so a skill cut to a whole number would
    // show.
    captain->setSkill(1, 2.7f);
    captain->setBytes(0x56, 0x57);
    // The captain and the convoy are linked from both sides, here and by setCaptain below.
    captain->assignCommand(convoy.get());
    captain->setRecordU(DatabaseSamples::route().get());
    convoy->setCaptain(captain.get());
    convoy->recalculate();

    convoy->setAutoTradeLogic(logic().get());
    convoy->mover().setPosition(1.5f, 2.5f, {1, 2});
    convoy->mover().setRoute(DatabaseSamples::route().get(), true);
    convoy->setState(7);
    convoy->setMode(9);
    convoy->setValueK(0x4B);
    convoy->setValueL(0x4C);
    convoy->recordLoad();
    convoy->setNamedTown(5);
    convoy->setByteM(0x4D);
    convoy->setByteN(0x4E);
    // Follows both enlist calls, since the condition is taken from the ships present at this
    // moment.
    convoy->updateCondition();
    convoy->setStateFlag(true);
    convoy->setValuesOP(0x4F, 0x50);
    Database::BattleReport report;
    report.byteA = 1;
    report.shortA = 0x1234;
    report.valueA = 2;
    report.real = 1.5f;
    report.valueD = 0xDEADBEEF;
    report.byteD = 0x13;
    convoy->setBattleReport(report);

    auto escort = Core::makeRef<Database::Convoy>();
    escort->setId(24);
    escort->mover().setPosition(9.0f, 9.0f, {9, 9});
    escort->setFollowTarget(convoy.get());
    convoy->setFollowTarget(escort.get());
    return convoy;
}

inline Core::RefPtr<Database::Trek> trek()
{
    auto trek = Core::makeRef<Database::Trek>();
    trek->setId(40);
    // Must come before the setters below: it clears record X, the trade logic and both flag
    // members. In mode 1 it also fills the load history, to which recordLoad then adds.
    trek->initialize(nullptr, 1, nullptr, DatabaseSamples::cargo().get(), 12);
    trek->setRecordX(DatabaseSamples::storage().get());
    trek->setAutoTradeLogic(logic().get());
    trek->mover().setPosition(3.0f, 4.0f, {3, 4});
    trek->mover().setRoute(DatabaseSamples::route().get(), false);
    trek->recordLoad();
    trek->setNoticeFlags(0x59);
    trek->setFlags(0x5A);
    trek->setValueAA(-7);
    trek->setCounts(0xBB, 0xCC, 0xDD);
    return trek;
}

} // namespace FleetSamples
