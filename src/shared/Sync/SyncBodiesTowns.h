#pragma once
// The synchronised fields of towns, their buildings, constructions, shipyards and mayor balances, the sovereigns and the world's own state (the forms: SyncFields.h).
#include "database/Towns/Town.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Fleet/ShipYard.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/World/World.h"
#include "shared/Sync/SyncFields.h"

#include <cstdint>

namespace Database {

template <>
struct SyncBody<Town> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<Building> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<BuildingConstruction> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<ShipYard> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<MayorBalance> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<Sovereign> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<World> {
    // The change words of the two parts: a part goes when its word is not 0.
    static std::uint32_t sitesWord(const World&) { return 0; }
    static std::uint32_t researchWord(const World&) { return 0; }
    // The first part: the town sites.
    template <class V>
    static void sites(World&, V& v)
    {
        v.template value<std::int32_t>(0);
    }
    // The second part: the research block.
    template <class V>
    static void research(World&, V& v)
    {
        v.template value<std::int32_t>(0);
    }
};

} // namespace Database
