#pragma once
// Populated missions, clan infos and ports for the tests that save them.
#include "DatabaseSamples.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Port.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace MissionSamples {

inline Core::RefPtr<Database::Port> port(Database::World* world = nullptr)
{
    auto harbourTown = Core::makeRef<Database::Town>();
    harbourTown->setId(301);
    harbourTown->index = 9;
    auto port = Core::makeRef<Database::Port>();
    port->setId(300);
    port->initialize(world, 4, 2, {7, 11}, {3, 0xFF}, {412, 87}, 0xBEEF);
    port->setLinked(harbourTown.get());
    port->setLevel(3.7f);
    port->amountsA() = {250, 0xFFFFFFFF};
    port->pairB() = {1, 2};
    port->setVisit(0x12345);
    return port;
}

// A trader's mission watching its own home town, a port and the trader; every list filled.
inline Core::RefPtr<Database::Mission> mission()
{
    Core::RefPtr<Database::Trader> trader = DatabaseSamples::trader();
    Core::RefPtr<Database::Town> home(trader->homeTown.get());
    Database::MissionObjects objects;
    objects.listA = {Core::RefPtr<Database::Dataset>(home.get()), Core::RefPtr<Database::Dataset>(trader.get())};
    objects.listB = {Core::RefPtr<Database::Dataset>(port().get())};
    objects.listC = {Core::RefPtr<Database::Dataset>(home.get())};
    objects.listD = {1, 2, 0xFFFFFFFF};
    objects.listE = {7};
    objects.townCondition = Database::TownCondition::make(Database::TownCondition::kRegion, 2);
    objects.value = 12;
    objects.thirdValue = 99;
    auto mission = Core::makeRef<Database::Mission>();
    mission->setId(310);
    mission->assign(0xC0FFEE, trader.get(), home.get(), Database::Mission::kStateNew, objects);
    return mission;
}

// A clan gone into history, its record a town.
inline Core::RefPtr<Database::PirateInfo> closedClan()
{
    auto town = Core::makeRef<Database::Town>();
    town->setId(320);
    auto info = Core::makeRef<Database::PirateInfo>();
    info->found(5, 2048);
    info->close(town.get(), 9);
    return info;
}

} // namespace MissionSamples
