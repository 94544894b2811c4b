#pragma once
// The synchronised fields of the fleet: convoys, ships, captains, cart trains, their route logic and the goods containers (the forms: SyncFields.h).
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "shared/Sync/SyncFields.h"

#include <cstdint>

namespace Database {

template <>
struct SyncBody<Convoy> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<Ship> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<Captain> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<Trek> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<AutoTradeLogic> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<GoodsContainer> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<TradeContainer> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<LimitedContainer> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

} // namespace Database
