#pragma once
// Populated sea battles with their ships, obstacles and projectiles, storms, flotsam and trek
// battles, for the table check, the body tests and the fixture world, which hands in its world.
#include "DatabaseSamples.h"
#include "FleetSamples.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/ShipGuns.h"
#include "database/Battles/TrekBattle.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Storm.h"
#include "database/World/World.h"

#include <array>
#include <cstdint>
#include <vector>

namespace BattleSamples {

// A hull 42 long, 14 wide at its widest, with a cross piece, an along-ship piece and a mast.
inline Database::ShipShape cogShape()
{
    Database::ShipShape shape;
    shape.lengths = {-20.0f, 2.0f, 22.0f};
    shape.halfWidths = {5.0f, 7.0f};
    shape.deckHeight = 3.0f;
    shape.auxOffsets = {-8.0f, 2.0f, 12.0f};
    shape.auxWidths = {10.0f, 6.0f, 4.0f};
    shape.topHeight = 25.0f;
    shape.auxKinds = {0, 1, 0};
    return shape;
}

inline const std::array<Database::ShipGuns::GunEntry, 3> kGunTable = {{
    {4.0f, 3.5f, -6.0f, 1.0f},
    {4.5f, 3.5f, 2.0f, 1.0f},
    {5.0f, 4.0f, 0.0f, 2.0f},
}};

// A battle ship standing for the ship, placed at x, z with the heading.
inline Core::RefPtr<Database::SeaBattleShip> battleShip(Database::SeaBattle& battle, Database::Ship& ship,
                                                        std::uint32_t id, float x, float z, float heading)
{
    auto placed = Core::makeRef<Database::SeaBattleShip>();
    placed->setId(id);
    placed->initialize(&battle, &ship);
    placed->pose().setShape(cogShape(), 0.05f, 2.0f);
    placed->setPosition({x, 0.0f, z, 1.0f});
    placed->setHeading(heading);
    placed->pose().updateOutline();
    placed->guns().setup(1, kGunTable);
    placed->setAmmunition(2);
    placed->setCourse(heading);
    placed->setRatedValue(1.5f);
    placed->setTopSpeed(2.25f);
    placed->setDecayingValue(0.75f);
    placed->setTurnRate(0.05f);
    placed->setAcceleration(0.125f);
    placed->setBattleValue(3.0f);
    placed->setManoeuvrability(0.6f);
    placed->setTypeFigures(120, 150);
    placed->setByteA(0xA1);
    placed->setByteB(0xB2);
    placed->setSailLevel(3);
    placed->setTurnSteps(-2);
    placed->setTactic(2);
    placed->setByteC(0xC3);
    placed->setByteD(0xD4);
    placed->setManoeuvreUntil(77);
    battle.ships().push_back(placed);
    return placed;
}

// An obstacle holds no reference back to its battle.
inline Core::RefPtr<Database::SeaBattleObstacle> obstacle()
{
    auto rock = Core::makeRef<Database::SeaBattleObstacle>();
    rock->setId(76);
    rock->setValue(3);
    rock->setRecord(DatabaseSamples::cargo().get());
    rock->setVector({30.0f, 0.0f, -60.0f, 1.0f}, 0x40200000);
    return rock;
}

// A real-time battle between two sample convoys: a battle ship for each of their ships, two
// aiming at each other and one following, a shot in flight, an obstacle, three goods of booty
// and a prize ship.
inline Core::RefPtr<Database::SeaBattle> seaBattle(Database::World* world = nullptr)
{
    Core::RefPtr<Database::Convoy> first = FleetSamples::convoy();
    Core::RefPtr<Database::Convoy> second = FleetSamples::convoy();
    auto battle = Core::makeRef<Database::SeaBattle>();
    battle->setId(70);
    battle->initialize(world, first.get(), second.get(), 2, Database::SeaBattle::kUndecided);
    battle->mapNode().setPosition(12.5f, 30.25f, {12, 30});
    battle->mapNode().setHeading(1.25f);

    auto a = battleShip(*battle, *first->ships()[0], 71, 0.0f, 0.0f, 0.0f);
    auto b = battleShip(*battle, *first->ships()[1], 72, 60.0f, 0.0f, 0.0f);
    auto c = battleShip(*battle, *second->ships()[0], 73, 0.0f, -120.0f, 3.1415927f);
    battleShip(*battle, *second->ships()[1], 74, 60.0f, -120.0f, 3.0f);
    a->setTarget(c.get());
    c->setTarget(a.get());
    b->setLeader(a.get());

    auto shot = Core::makeRef<Database::Projectile>();
    shot->setId(75);
    shot->initialize({0.5f, 0.25f, -4.0f, 0.0f}, a.get(), 2, {-4.0f, 3.5f, -6.0f, 1.0f});
    shot->setSecond(c.get());
    shot->setValues(0x1234, 0x5678);
    battle->projectiles().push_back(shot);
    a->setFiring(0, c.get());

    battle->obstacles().push_back(obstacle());

    battle->setWind(0.75f);
    battle->setBattleStep(400);
    battle->setPartiesDue(600, 610);
    battle->setState(5);
    const Database::SeaBattle::BootyEntry booty[] = {{3, 40}, {19, 7}, {0, 500}};
    battle->setBooty(booty);
    Database::Ship* const prizes[] = {second->ships()[1].get()};
    battle->setShipList(prizes);
    battle->setResultSide(2);
    battle->setBootyTaken();
    return battle;
}

inline Core::RefPtr<Database::Storm> storm(Database::World* world = nullptr)
{
    auto storm = Core::makeRef<Database::Storm>();
    storm->setId(80);
    storm->attach(world, 0.5f, 4);
    storm->mover().setPosition(5.5f, 6.5f, {5, 6});
    storm->mover().setRoute(DatabaseSamples::route().get(), true);
    return storm;
}

inline Core::RefPtr<Database::Flotsam> flotsam(Database::World* world = nullptr)
{
    auto flotsam = Core::makeRef<Database::Flotsam>();
    flotsam->setId(81);
    flotsam->initialize(12, 5000, world);
    flotsam->node().setPosition(40.5f, 41.5f, {40, 41});
    flotsam->node().setHeading(-0.5f);
    return flotsam;
}

inline Core::RefPtr<Database::TrekBattle> trekBattle(Database::World* world = nullptr)
{
    auto battle = Core::makeRef<Database::TrekBattle>();
    battle->setId(82);
    battle->initialize(world, FleetSamples::trek().get(), 1.5f, 3);
    battle->mapNode().setPosition(3.0f, 4.0f, {3, 4});
    return battle;
}

} // namespace BattleSamples
