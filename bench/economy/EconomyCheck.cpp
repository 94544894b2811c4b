// The economy check: the bundled world run headless, exactly as the program runs it, for game
// years on several seeds, with what keeps the world alive watched day by day. It fails (exit
// status 1) when on some seed
// - a town ends below 70 % or above 160 % of its citizens at the start,
// - no business is founded,
// - the computer traders' ships fall below 75 % of their number at the start,
// - a good is missing from every market for more than 30 days in a row,
// A whole year without a pirate clan at sea and without a sea battle is reported.
//
//     economy_check [--days N] [--seeds 1,2,3] [--table 0,125,250] [--towns]
//
// --table prints the world's figures on the days given (--towns adds each town's citizens); a
// line per seed sums up.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"

#include "BundledRules.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kGoods = 20;
constexpr std::uint32_t kDaysPerYear = 365;
// How often a day the world is looked at: sea battles may be over within a day.
constexpr std::uint32_t kLooksPerDay = 8;

constexpr std::uint32_t kLowestTownPercent = 70;
constexpr std::uint32_t kHighestTownPercent = 160;
constexpr std::uint32_t kLowestShipPercent = 75;
constexpr std::uint32_t kLongestMissingDays = 30;

bool pirate(const Database::Trader& trader)
{
    return trader.kind >= Database::Trader::kFirstPirateKind && trader.kind <= Database::Trader::kLastPirateKind;
}

bool computerTrader(const Database::Trader& trader)
{
    return trader.kind == Database::Trader::kTownTrader || trader.kind == Database::Trader::kComputerMerchant;
}

struct Figures {
    std::uint64_t citizens = 0;
    std::size_t towns = 0;
    std::size_t convoys = 0;
    std::size_t ships = 0;
    std::uint64_t cargo = 0;
    std::size_t pirateClans = 0;
    std::size_t pirateConvoys = 0;
    std::size_t hideouts = 0;
    std::size_t businesses = 0;
};

Figures figuresOf(const Database::World& world)
{
    Figures f;
    for (const auto& town : world.towns()) {
        if (!town) {
            continue;
        }
        ++f.towns;
        if (const Database::TradeContainer* market = town->market()) {
            f.citizens += market->countValue();
        }
        for (const auto& building : town->buildings) {
            f.businesses += building && building->type < 19 ? 1 : 0;
        }
    }
    for (const auto& trader : world.traders()) {
        if (!trader || !computerTrader(*trader)) {
            continue;
        }
        for (const auto& convoy : trader->convoys) {
            if (!convoy) {
                continue;
            }
            ++f.convoys;
            f.ships += convoy->ships().size();
            f.cargo += convoy->cargo() != nullptr ? convoy->cargo()->total() : 0;
        }
    }
    for (const auto& list : world.pirates().traders) {
        for (const auto& trader : list) {
            if (trader && pirate(*trader)) {
                ++f.pirateClans;
                f.pirateConvoys += trader->convoys.size();
            }
        }
    }
    f.hideouts = world.pirates().hideouts.size();
    return f;
}

// What one seed's run saw.
struct Run {
    std::uint32_t seed = 0;
    std::vector<std::uint64_t> startCitizens; // per town at the start
    std::vector<std::uint64_t> endCitizens;
    std::size_t startShips = 0;
    std::size_t fewestShips = 0;
    std::uint32_t fewestShipsDay = 0;
    std::set<const Database::Building*> startBusinesses;
    std::vector<Core::RefPtr<Database::Building>> founded; // held, so no address comes back
    std::vector<Core::RefPtr<Database::SeaBattle>> seaBattles;
    std::vector<Core::RefPtr<Database::TrekBattle>> trekBattles;
    std::size_t startTowns = 0;
    std::array<std::uint32_t, kGoods> missingRun = {};
    std::array<std::uint32_t, kGoods> longestMissing = {};
    std::vector<std::uint32_t> yearBattles;   // sea battles begun per year
    std::vector<std::uint32_t> yearPirateDays; // days per year with a pirate clan at sea
    std::size_t pirateClansEver = 0;
    std::set<const Database::Trader*> pirateTraders;
    std::vector<Core::RefPtr<Database::Trader>> heldPirates;
    Figures last;
};

void look(Run& run, const Database::World& world, std::uint32_t day)
{
    for (const auto& battle : world.seaBattles()) {
        if (battle && std::none_of(run.seaBattles.begin(), run.seaBattles.end(),
                                   [&](const auto& seen) { return seen.get() == battle.get(); })) {
            run.seaBattles.push_back(battle);
            run.yearBattles[std::min<std::size_t>(day / kDaysPerYear, run.yearBattles.size() - 1)] += 1;
        }
    }
    for (const auto& battle : world.trekBattles()) {
        if (battle && std::none_of(run.trekBattles.begin(), run.trekBattles.end(),
                                   [&](const auto& seen) { return seen.get() == battle.get(); })) {
            run.trekBattles.push_back(battle);
        }
    }
    for (const auto& list : world.pirates().traders) {
        for (const auto& trader : list) {
            if (trader && pirate(*trader) && run.pirateTraders.insert(trader.get()).second) {
                run.heldPirates.push_back(trader);
            }
        }
    }
}

void lookAtDay(Run& run, const Database::World& world, std::uint32_t day)
{
    const Figures f = figuresOf(world);
    if (f.ships < run.fewestShips) {
        run.fewestShips = f.ships;
        run.fewestShipsDay = day;
    }
    if (f.pirateConvoys != 0) {
        run.yearPirateDays[std::min<std::size_t>(day / kDaysPerYear, run.yearPirateDays.size() - 1)] += 1;
    }
    for (std::uint32_t good = 0; good < kGoods; ++good) {
        bool somewhere = false;
        for (const auto& town : world.towns()) {
            if (town && town->market() != nullptr && town->market()->amount(good) != 0) {
                somewhere = true;
                break;
            }
        }
        run.missingRun[good] = somewhere ? 0 : run.missingRun[good] + 1;
        run.longestMissing[good] = std::max(run.longestMissing[good], run.missingRun[good]);
    }
    for (const auto& town : world.towns()) {
        for (const auto& building : town ? town->buildings : decltype(town->buildings){}) {
            if (building && building->type < 19 && run.startBusinesses.count(building.get()) == 0 &&
                std::none_of(run.founded.begin(), run.founded.end(),
                             [&](const auto& seen) { return seen.get() == building.get(); })) {
                run.founded.push_back(building);
            }
        }
    }
    run.last = f;
}

void printRow(const Run& run, std::uint32_t day, const Figures& f)
{
    std::printf("%10u %5u %8llu %6zu %7zu/%-5zu %7llu %7zu %6zu %6zu %7zu %6zu %7zu %8zu\n", run.seed, day,
                static_cast<unsigned long long>(f.citizens), f.towns, f.convoys, f.ships,
                static_cast<unsigned long long>(f.cargo), f.pirateClans, f.pirateConvoys, f.hideouts,
                run.seaBattles.size(), run.trekBattles.size(), f.towns - run.startTowns, f.businesses);
}

std::vector<std::uint32_t> numbers(const char* text)
{
    std::vector<std::uint32_t> list;
    for (const char* at = text; *at != '\0';) {
        char* end = nullptr;
        list.push_back(static_cast<std::uint32_t>(std::strtoul(at, &end, 10)));
        at = *end == ',' ? end + 1 : end;
        if (end == at && *end != '\0') {
            break;
        }
    }
    return list;
}

// Runs the seed's world; answers the failures found.
std::vector<std::string> runSeed(BenchSupport::BundledRules& bundled, std::uint32_t seed, std::uint32_t days,
                                 const std::vector<std::uint32_t>& table, bool townRows)
{
    Run run;
    run.seed = seed;
    const std::size_t years = std::max<std::size_t>((days + kDaysPerYear - 1) / kDaysPerYear, 1);
    run.yearBattles.assign(years, 0);
    run.yearPirateDays.assign(years, 0);
    std::vector<std::string> failures;

    Server::ServerData server(*bundled.rules);
    bundled.handTo(server);
    Server::HeadlessGame game(server);
    if (!game.start(seed)) {
        return {"the world did not start"};
    }
    const Database::World& world = *server.simulation().world();
    const Figures start = figuresOf(world);
    run.startShips = start.ships;
    run.fewestShips = start.ships;
    run.startTowns = start.towns;
    for (const auto& town : world.towns()) {
        run.startCitizens.push_back(town && town->market() ? town->market()->countValue() : 0);
        for (const auto& building : town ? town->buildings : decltype(town->buildings){}) {
            if (building && building->type < 19) {
                run.startBusinesses.insert(building.get());
            }
        }
    }
    look(run, world, 0);
    lookAtDay(run, world, 0);
    auto wanted = [&](std::uint32_t day) { return std::find(table.begin(), table.end(), day) != table.end(); };
    if (wanted(0)) {
        printRow(run, 0, start);
    }
    for (std::uint32_t day = 1; day <= days; ++day) {
        for (std::uint32_t i = 0; i < kLooksPerDay; ++i) {
            if (!game.runSteps(Database::GameDate::kStepsPerDay / kLooksPerDay)) {
                return {"the world stood still on day " + std::to_string(day)};
            }
            look(run, world, day - 1);
        }
        lookAtDay(run, world, day);
        if (wanted(day)) {
            printRow(run, day, run.last);
            if (townRows) {
                std::printf("%16s", "towns:");
                for (const auto& town : world.towns()) {
                    std::printf(" %5u", town && town->market() ? town->market()->countValue() : 0);
                }
                std::printf("\n");
            }
            std::fflush(stdout);
        }
    }

    for (std::size_t t = 0; t < run.startCitizens.size() && t < world.towns().size(); ++t) {
        const auto& town = world.towns()[t];
        const std::uint64_t now = town && town->market() ? town->market()->countValue() : 0;
        const std::uint64_t was = run.startCitizens[t];
        if (now * 100 < was * kLowestTownPercent || now * 100 > was * kHighestTownPercent) {
            failures.push_back("town " + std::to_string(t) + " has " + std::to_string(now) + " citizens of its " +
                               std::to_string(was));
        }
    }
    if (run.founded.empty()) {
        failures.push_back("no business was founded");
    }
    if (run.fewestShips * 100 < run.startShips * kLowestShipPercent) {
        failures.push_back("the computer traders had " + std::to_string(run.fewestShips) + " ships on day " +
                           std::to_string(run.fewestShipsDay) + " of their " + std::to_string(run.startShips));
    }
    for (std::uint32_t good = 0; good < kGoods; ++good) {
        if (run.longestMissing[good] > kLongestMissingDays) {
            failures.push_back("good " + std::to_string(good) + " was missing from every market for " +
                               std::to_string(run.longestMissing[good]) + " days");
        }
    }
    for (std::size_t year = 0; year < years; ++year) {
        // Only whole years are judged. The pirate clans and the wars follow the players' ranks and
        // the unattended world seats no player yet, so a quiet year is reported, not failed.
        if ((year + 1) * kDaysPerYear <= days && run.yearBattles[year] == 0 && run.yearPirateDays[year] == 0) {
            std::printf("economy check: seed %u: year %zu had no pirates at sea and no sea battle\n", seed, year + 1);
        }
    }
    std::printf("seed %u: %u days, citizens %llu -> %llu, ships %zu -> %zu (fewest %zu), %zu businesses founded, "
                "%zu pirate clans, %zu sea battles, %zu trek battles, %zu towns founded\n",
                seed, days, static_cast<unsigned long long>(start.citizens),
                static_cast<unsigned long long>(run.last.citizens), run.startShips, run.last.ships, run.fewestShips,
                run.founded.size(), run.pirateTraders.size(), run.seaBattles.size(), run.trekBattles.size(),
                run.last.towns - run.startTowns);
    std::fflush(stdout);
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint32_t days = 3 * kDaysPerYear;
    std::vector<std::uint32_t> seeds = {1, 2, 3};
    std::vector<std::uint32_t> table;
    bool townRows = false;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--days") == 0 && more) {
            days = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--seeds") == 0 && more) {
            seeds = numbers(argv[++i]);
        } else if (std::strcmp(argv[i], "--table") == 0 && more) {
            table = numbers(argv[++i]);
        } else if (std::strcmp(argv[i], "--towns") == 0) {
            townRows = true;
        } else {
            std::fprintf(stderr, "usage: economy_check [--days N] [--seeds 1,2,3] [--table 0,125,...] [--towns]\n");
            return 2;
        }
    }
    if (!table.empty()) {
        std::printf("%10s %5s %8s %6s %13s %7s %7s %6s %6s %7s %6s %7s %8s\n", "seed", "day", "citizens", "towns",
                    "convoys/ships", "cargo", "pirates", "pconv", "hideo", "seabat", "trekb", "founded", "business");
    }
    const auto began = std::chrono::steady_clock::now();
    BenchSupport::BundledRules bundled;
    int failed = 0;
    for (const std::uint32_t seed : seeds) {
        for (const std::string& failure : runSeed(bundled, seed, days, table, townRows)) {
            std::printf("economy check failed: seed %u: %s\n", seed, failure.c_str());
            failed = 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("economy check: %zu seeds, %u days, %.0f s: %s\n", seeds.size(), days, seconds,
                failed != 0 ? "failed" : "passed");
    return failed;
}
