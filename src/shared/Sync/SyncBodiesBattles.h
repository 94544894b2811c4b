#pragma once
// The synchronised fields of sea battles, their ships, and town battles (the forms: SyncFields.h).
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TownBattle.h"
#include "shared/Sync/SyncFields.h"

#include <cstdint>

namespace Database {

template <>
struct SyncBody<SeaBattleShip> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<SeaBattle> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<TownBattle> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

} // namespace Database
