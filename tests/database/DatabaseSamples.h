#pragma once
// Populated records of the database, for the table check and the body tests.
#include "database/GoodsContainer.h"
#include "database/LimitedContainer.h"
#include "database/Route.h"
#include "database/TradeContainer.h"

#include <cstdint>

namespace DatabaseSamples {

inline Core::RefPtr<Database::GoodsContainer> cargo()
{
    auto cargo = Core::makeRef<Database::GoodsContainer>();
    cargo->setId(5);
    cargo->setCapacity(1000);
    cargo->setGoods(3, 40, 12.5f);
    cargo->setGoods(19, 7, 1.25f);
    return cargo;
}

inline Core::RefPtr<Database::TradeContainer> market()
{
    auto market = Core::makeRef<Database::TradeContainer>();
    market->setId(6);
    market->setGoods(0, 500, 30.0f);
    market->setGoods(19, 12, 90.0f);
    market->setCountValue(11);
    market->setThreeValue(0, 1);
    market->setThreeValue(2, 3);
    market->setValueA(0xA);
    market->setValueB(0xB);
    market->setSailors(44);
    market->setSmallValue(0xFFFE);
    market->setFlagByte(1);
    market->setCountA(4, 7);
    market->setCountB(5, 8);
    market->setStockThresholds(0, {100, 200, 400, 800});
    market->setConsumptionRemainder(0, 2);
    market->setValueC(19, 9);
    Database::ProductionEntry beer;
    beer.good = 7;
    beer.value = 250;
    beer.values = {1.0f, 2.0f, 0.5f, 0.25f, -1.0f};
    market->setProductionEntry(0, beer);
    return market;
}

inline Core::RefPtr<Database::LimitedContainer> storage()
{
    auto storage = Core::makeRef<Database::LimitedContainer>();
    storage->setId(7);
    storage->setCapacity(300);
    storage->setGoods(2, 60, 4.0f);
    storage->setLimit(2, 100);
    storage->setLimit(19, 0xFFFFFFFF);
    storage->setValueD(0, 0xBEEF);
    return storage;
}

inline Core::RefPtr<Database::Route> route()
{
    auto route = Core::makeRef<Database::Route>();
    route->setId(8);
    route->points() = {{0, 0}, {3, 4}, {3, 10}, {0xFFFE, 1}};
    return route;
}

} // namespace DatabaseSamples
