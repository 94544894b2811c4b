/*
 * Builds filled records for tests that save them and compare or reload the bytes. Each call makes
 * new objects, so a test may change its sample without touching another's. The functions return a
 * RefPtr that owns the record, and trader builds on player to get a larger graph. Some tests spell
 * out the expected bytes of these samples by hand, so a changed value here must be changed there
 * too. The functions are inline because several source files may include the header.
 */
#pragma once
// Populated records of the database, for the table check and the body tests.
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Route.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "support/RuleValuesDouble.h"

#include <cstdint>

namespace DatabaseSamples {

inline Core::RefPtr<Database::GoodsContainer> cargo()
{
    auto cargo = Core::makeRef<Database::GoodsContainer>();
    cargo->setId(5);
    cargo->setCapacity(1000);
    // Good 3 and the last good, 19, are filled, with amounts that add up to the total of 47 the
    // body test expects.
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
    // The middle one of the three values stays unset and the outer two differ, so values stored in
    // the wrong order would show.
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
    // Only entry 0 gets a good. The other two keep good 20, which stands for none, so one sample
    // covers both the long and the short stored form.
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
    // The limits cover an ordinary value and the highest 32-bit value, which sits on the last
    // good.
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

// A player of a world with six towns, a few days into its statistics; no candidacies and no
// quick slots (their records are not saved yet).
inline Core::RefPtr<Database::PlayerData> player()
{
    // No call below takes the double as an argument, yet it stays alive until the function ends.
    // With six towns the indexes run from 0 to 5, and the town flags are set for 1 and for the
    // last, 5.
    TestSupport::RuleValuesDouble rules;
    rules.towns = 6;
    auto player = Core::makeRef<Database::PlayerData>();
    player->setId(9);
    player->initialize(3, 4, u"Hinrich", u"Castorp", 5);
    // The value needs more than 32 bits, so a field cut to 32 would come back as 0x3456789A.
    player->setValueA(0x123456789AULL);
    player->setValueB(0xB);
    player->setValueC(0xC);
    player->setValueD(0xD);
    player->setByteC(0xC);
    player->setByteD(0xD);
    player->setByteE(0xE);
    player->setElderManCandidate(1);
    player->addCompletedMission(0);
    player->addCompletedMission(5);
    player->setCustomName(0, u"Seeadler");
    // Name 1 is skipped on purpose of position: the names sit at 0 and 2, so a reader that closes
    // gaps would put the second name in the wrong place.
    player->setCustomName(2, u"Wappen von Hamburg");
    player->setTownFlags(1, 0x80000001);
    player->setTownFlags(5, 2);
    Database::PlayerStatistics& statistics = player->statistics();
    // The reset comes before the samples, since it sets the starting point of the statistics they
    // are added to.
    statistics.reset(40 * 256);
    Database::PlayerDayValues day;
    // Each word gets its own value, counting up from 100, so two swapped words cannot go
    // unnoticed.
    for (std::uint32_t word = 0; word < Database::PlayerDayValues::kCount; ++word) {
        day.words[word] = 100 + word;
    }
    Database::PlayerSample sample;
    // The low 32 bits are zero, so a value cut to 32 bits would read as 0.
    sample.value = 0x100000000ULL;
    sample.words = {1, 2, 3, 4, 5, 6};
    Database::Statistics::addPlayerSample(statistics, sample, day);
    Database::Statistics::addPlayerSample(statistics, sample, day);
    player->logbook().addEntry({256, 1, 0x1234, 7, 1});
    player->logbook().addEntry({512, 2, 0, 0, 3});
    player->setStatusBlock({0xFFFFFFFF00000001ULL, 3, 4, 5, 1.5f});
    player->setPriceFactor(0, 3, 0.9f);
    player->setPriceFactor(1, 19, 1.25f);
    player->family().value = 77;
    player->family().triple = {{1, 2, 3}};
    player->family().addChild({{4, 5, 6}}, 1, 1000);
    player->family().addChild({{7, 8, 9}}, 0, 2000);
    player->family().further = 0xF;
    player->setMenaceCounter(2, 80);
    player->updateMenaceCounter(3, true);
    player->setRegionShare(7, 45);
    player->setCartCount(12, 39);
    return player;
}

// A human player's house: home town, two offices (one in the home town), convoys, a trek,
// guilds, reputations in three towns (the home town's entry among them, one entry without a
// town), player data and every figure set.
inline Core::RefPtr<Database::Trader> trader()
{
    auto home = Core::makeRef<Database::Town>();
    home->setId(20);
    home->index = 3;
    home->region = 2;
    auto bergen = Core::makeRef<Database::Town>();
    bergen->setId(21);
    bergen->index = 9;
    auto trader = Core::makeRef<Database::Trader>();
    trader->setId(10);
    // The RefPtr returned by player() ends with this statement. The player data lives on only
    // through a reference taken inside initialize, so the call must not merely keep the pointer.
    trader->initialize(home.get(), Database::Trader::kHumanPlayer, {1, 17, 40}, player().get());
    for (Database::Town* town : {home.get(), bergen.get()}) {
        auto office = Core::makeRef<Database::Office>();
        office->setId(30 + town->id());
        office->town = town;
        // The local reference ends with each pass, and the one in the array keeps the office. The
        // convoys, treks and guilds below are handed over in the same way. The office ids come out
        // as 50 and 51.
        trader->offices.emplace_back(office.get());
    }
    for (std::uint32_t id : {40u, 41u}) {
        auto convoy = Core::makeRef<Database::Convoy>();
        convoy->setId(id);
        trader->convoys.emplace_back(convoy.get());
    }
    auto trek = Core::makeRef<Database::Trek>();
    trek->setId(45);
    trader->treks.emplace_back(trek.get());
    for (std::uint32_t id : {50u, 51u}) {
        auto guild = Core::makeRef<Database::Guild>();
        guild->setId(id);
        trader->addGuild(guild.get());
    }
    trader->setReputation(home.get(), 250);
    // This changes the reputation from where it stands, while the home town's is set outright, so
    // both ways of making an entry are used.
    trader->changeReputation(bergen.get(), -3000);
    trader->setReputationFactor(bergen.get(), -0.5f);
    // The null town makes the third entry, the one without a town, beside those of the two towns
    // above.
    trader->setOfficeStanding(nullptr, 7);
    trader->addMoney(-125000, 1);
    trader->setRank(0x48);
    trader->setByteI(0x49);
    trader->setOverallReputation(2.5f);
    trader->changeStanding(0.625f);
    return trader;
}

// Pirates in their hideout with their clan's info and points.
inline Core::RefPtr<Database::Trader> pirates()
{
    auto trader = Core::makeRef<Database::Trader>();
    trader->setId(11);
    auto info = Core::makeRef<Database::PirateInfo>();
    info->found(2, 4096);
    trader->initializePirate(nullptr, 3, {2, 5, 6}, info.get());
    // The points must be added before the steps are taken, since the steps are worked out from the
    // points held at that moment.
    trader->addPoints(1700);
    trader->takePointSteps();
    trader->setStanding(0.75f);
    return trader;
}

} // namespace DatabaseSamples
