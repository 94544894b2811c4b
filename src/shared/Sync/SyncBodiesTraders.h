#pragma once
// The synchronised fields of traders, their offices, guilds, office balances, player data and missions (the forms: SyncFields.h).
#include "database/Traders/Trader.h"
#include "database/Traders/Office.h"
#include "database/Traders/Guild.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Mission.h"
#include "shared/Sync/SyncFields.h"

#include <cstdint>

namespace Database {

template <>
struct SyncBody<Trader> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<Office> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<Guild> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<OfficeBalance> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<PlayerData> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

template <>
struct SyncBody<Mission> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        v.changes(record);
        v.done(record);
    }
};

} // namespace Database
