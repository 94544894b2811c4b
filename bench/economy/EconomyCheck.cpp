// The economy check: the bundled world run headless, exactly as the program runs it, for game
// years on several seeds, with what keeps the world alive watched day by day. Each seed's world
// runs twice: unattended, as the program's -days run leaves it, and with a player seated.
// It fails (exit status 1) when
// - on some seed the world, unattended or with its player seated, ends a town below 70 % or above
//   160 % of its citizens at the start,
// - in no unattended world a business is founded (a seed that founds none is reported),
// - on some seed the unattended world's computer traders' ships fall below 75 % of their number
//   at the start,
// - on some seed the unattended world has a good missing from every market for more than 30
//   days in a row,
// - on some seed the world with its player seated passes a whole year without a pirate clan at
//   sea, without a sea battle or without a trek battle.
// The pirate clans follow the rank of the players' company, so only a world with a player has
// them: the seated player is the first seat of the four players' game, whose house trades every
// day, and sends its convoy between the two first towns and its loaded cart train over land; its
// house starts at the lowest rank whose player the clans follow (as a later chapter seats its
// player at a rank), and the land ways from its home town are open from the first day (as a
// sovereign opens them for the player who serves him). A battle waiting for the player is fought
// out by the rules. What the world with its player seated does to its ships and goods is
// reported, not judged: the scripted house plays no part in the world's balance. Its towns are
// judged as the unattended world's are: a player's trade, convoys and battles must not starve a
// town.
//
//     economy_check [--days N] [--seeds 1,2,3] [--table 0,125,250] [--towns] [--players 0|1]
//
// --players 0 runs each seed unattended only, --players 1 only with its player seated, and then
// judges every rule on it. --table prints the world's figures on the days given (--towns adds
// each town's citizens); a line per run sums up.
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
#include "server/Trade/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/FourPlayers.h"

#include "BundledRules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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

// The seats of the four players' game that play in the running world, and the rank their houses
// start at: the first that brings a pirate clan.
std::size_t seatedPlayers = 0;
std::size_t foundedOnAllSeeds = 0;
constexpr std::size_t kSeatedRank = 3;
// Rounds of decisions on the player's sea battles within one run of steps before the world
// counts as standing still.
constexpr int kMostDecisionRounds = 64;

using Players = TestSupport::FourPlayers;

// The steps run on; whenever the world waits for a seated player's sea battle, the seats'
// decisions go in first. False when the world stands still.
bool runOn(Server::HeadlessGame& game, Server::ServerData& server, std::uint32_t steps)
{
    const std::uint32_t end = game.currentStep() + steps;
    for (int round = 0; round <= kMostDecisionRounds; ++round) {
        if ((server.pauseReasons() & Server::ServerData::kSeaBattlePause) != 0) {
            Players::deliver(server, Players::battleOrders(server));
        }
        if (game.runSteps(end - game.currentStep())) {
            return true;
        }
        if ((server.pauseReasons() & Server::ServerData::kSeaBattlePause) == 0) {
            return false;
        }
    }
    return false;
}

// The seated players' traders in seat order (those created so far).
std::vector<Database::Trader*> seatedTraders(Server::ServerData& server)
{
    std::vector<Database::Trader*> traders;
    for (std::uint8_t seat = 0; seat < seatedPlayers; ++seat) {
        const Server::ClientRecord* client = server.clients().at(seat);
        if (client != nullptr && client->trader) {
            traders.push_back(client->trader.get());
        }
    }
    return traders;
}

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
    std::vector<Core::RefPtr<Database::Building>> startHeld; // so that no closed one's address comes back
    std::vector<Core::RefPtr<Database::Building>> founded; // held, so no address comes back
    std::uint64_t seaBattles = 0; // begun since the start
    std::vector<Core::RefPtr<Database::TrekBattle>> trekBattles;
    std::size_t startTowns = 0;
    std::array<std::uint32_t, kGoods> missingRun = {};
    std::array<std::uint32_t, kGoods> longestMissing = {};
    std::vector<std::uint32_t> yearBattles;   // sea battles begun per year
    std::vector<std::uint32_t> yearTrekBattles;
    std::vector<std::uint32_t> yearPirateDays; // days per year with a pirate clan at sea
    std::size_t pirateClansEver = 0;
    std::set<const Database::Trader*> pirateTraders;
    std::vector<Core::RefPtr<Database::Trader>> heldPirates;
    Figures last;
};

void look(Run& run, const Database::World& world, std::uint32_t day)
{
    for (const auto& battle : world.trekBattles()) {
        if (battle && std::none_of(run.trekBattles.begin(), run.trekBattles.end(),
                                   [&](const auto& seen) { return seen.get() == battle.get(); })) {
            run.trekBattles.push_back(battle);
            run.yearTrekBattles[std::min<std::size_t>(day / kDaysPerYear, run.yearTrekBattles.size() - 1)] += 1;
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

void lookAtDay(Run& run, const Database::World& world, std::uint32_t day, std::uint64_t seaBattles)
{
    if (day > 0) {
        run.yearBattles[std::min<std::size_t>((day - 1) / kDaysPerYear, run.yearBattles.size() - 1)] +=
            static_cast<std::uint32_t>(seaBattles - run.seaBattles);
    }
    run.seaBattles = seaBattles;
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
    std::printf("%10u %7zu %5u %8llu %6zu %7zu/%-5zu %7llu %7zu %6zu %6zu %7zu %6zu %7zu %8zu\n", run.seed,
                seatedPlayers, day, static_cast<unsigned long long>(f.citizens), f.towns, f.convoys, f.ships,
                static_cast<unsigned long long>(f.cargo), f.pirateClans, f.pirateConvoys, f.hideouts,
                static_cast<std::size_t>(run.seaBattles), run.trekBattles.size(), f.towns - run.startTowns, f.businesses);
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

// What a run judges: the world's balance (ships, goods, foundings), its towns, the pirates and
// battles of a world with a player. What it does not judge is reported.
struct Judged {
    bool balance = true;
    bool towns = true;
    bool pirates = true;
};

// Runs the seed's world with the seats playing; answers the failures found.
std::vector<std::string> runSeed(BenchSupport::BundledRules& bundled, std::uint32_t seed, std::uint32_t days,
                                 const std::vector<std::uint32_t>& table, bool townRows, std::size_t seats,
                                 Judged judged)
{
    seatedPlayers = seats;
    Run run;
    run.seed = seed;
    const std::size_t years = std::max<std::size_t>((days + kDaysPerYear - 1) / kDaysPerYear, 1);
    run.yearBattles.assign(years, 0);
    run.yearTrekBattles.assign(years, 0);
    run.yearPirateDays.assign(years, 0);
    std::vector<std::string> failures;

    Server::ServerData server(*bundled.rules);
    bundled.handTo(server);
    Server::HeadlessGame game(server);
    if (!game.start(seed)) {
        return {"the world did not start"};
    }
    const Database::World& world = *server.simulation().world();
    // The world as it started, before the players' houses take their towns' offices and ships.
    const Figures start = figuresOf(world);
    if (seatedPlayers != 0) {
        Players::seat(server);
        std::vector<Players::Order> creations = Players::createOrders(server);
        creations.resize(std::min(creations.size(), seatedPlayers));
        Players::deliver(server, creations);
    }
    bool ranked = false;
    run.startShips = start.ships;
    run.fewestShips = start.ships;
    run.startTowns = start.towns;
    for (const auto& town : world.towns()) {
        run.startCitizens.push_back(town && town->market() ? town->market()->countValue() : 0);
        for (const auto& building : town ? town->buildings : decltype(town->buildings){}) {
            if (building && building->type < 19) {
                run.startBusinesses.insert(building.get());
                run.startHeld.push_back(building);
            }
        }
    }
    const std::uint64_t battlesBefore = server.tally().seaBattles;
    look(run, world, 0);
    lookAtDay(run, world, 0, 0);
    auto wanted = [&](std::uint32_t day) { return std::find(table.begin(), table.end(), day) != table.end(); };
    if (wanted(0)) {
        printRow(run, 0, start);
    }
    for (std::uint32_t day = 1; day <= days; ++day) {
        if (!ranked) {
            const auto& rows = server.rules().rankRequirements.rows;
            for (Database::Trader* trader : seatedTraders(server)) {
                if (kSeatedRank < rows.size()) {
                    Server::DbAccess::updateTraderRank(&rows[kSeatedRank], server, *trader);
                }
                ranked = true;
            }
            if (ranked) {
                Players::openCartWays(server);
            }
        }
        Players::deliver(server, Players::dayOrders(server, day));
        for (std::uint32_t i = 0; i < kLooksPerDay; ++i) {
            if (!runOn(game, server, Database::GameDate::kStepsPerDay / kLooksPerDay)) {
                return {"the world stood still on day " + std::to_string(day)};
            }
            look(run, world, day - 1);
        }
        lookAtDay(run, world, day, server.tally().seaBattles - battlesBefore);
        if (wanted(day)) {
            printRow(run, day, run.last);
            if (townRows) {
                std::printf("%24s", "towns:");
                for (const auto& town : world.towns()) {
                    std::printf(" %5u", town && town->market() ? town->market()->countValue() : 0);
                }
                std::printf("\n");
            }
            std::fflush(stdout);
        }
    }

    std::vector<std::string> notes;
    std::vector<std::string> towns;
    for (std::size_t t = 0; t < run.startCitizens.size() && t < world.towns().size(); ++t) {
        const auto& town = world.towns()[t];
        const std::uint64_t now = town && town->market() ? town->market()->countValue() : 0;
        const std::uint64_t was = run.startCitizens[t];
        if (now * 100 < was * kLowestTownPercent || now * 100 > was * kHighestTownPercent) {
            towns.push_back("town " + std::to_string(t) + " has " + std::to_string(now) + " citizens of its " +
                            std::to_string(was));
        }
    }
    if (judged.balance) {
        foundedOnAllSeeds += run.founded.size();
    }
    if (run.founded.empty()) {
        std::printf("economy check: seed %u%s: no business was founded\n", seed, seats != 0 ? " (seated)" : "");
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
    if (!judged.balance) {
        notes = std::move(failures);
        failures.clear();
    }
    std::vector<std::string>& townsTo = judged.towns ? failures : notes;
    townsTo.insert(townsTo.begin(), towns.begin(), towns.end());
    // Without a player no pirate clan comes: there is nothing to say about them.
    for (std::size_t year = 0; year < years && (seats != 0 || judged.pirates); ++year) {
        // Only whole years are judged.
        if ((year + 1) * kDaysPerYear > days) {
            continue;
        }
        std::vector<std::string>& pirates = judged.pirates ? failures : notes;
        if (run.yearPirateDays[year] == 0) {
            pirates.push_back("year " + std::to_string(year + 1) + " had no pirate clan at sea");
        }
        if (run.yearBattles[year] == 0) {
            pirates.push_back("year " + std::to_string(year + 1) + " had no sea battle");
        }
        if (run.yearTrekBattles[year] == 0) {
            pirates.push_back("year " + std::to_string(year + 1) + " had no trek battle");
        }
    }
    for (const std::string& note : notes) {
        std::printf("economy check: seed %u%s: %s\n", seed, seats != 0 ? " (seated)" : "", note.c_str());
    }
    std::printf("seed %u%s: %u days, citizens %llu -> %llu, ships %zu -> %zu (fewest %zu), %zu businesses founded, "
                "%zu pirate clans, %zu sea battles, %zu trek battles, %zu towns founded\n",
                seed, seats != 0 ? " (seated)" : "", days, static_cast<unsigned long long>(start.citizens),
                static_cast<unsigned long long>(run.last.citizens), run.startShips, run.last.ships, run.fewestShips,
                run.founded.size(), run.pirateTraders.size(), static_cast<std::size_t>(run.seaBattles),
                run.trekBattles.size(),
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
    std::optional<std::size_t> onlyPlayers; // --players
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--days") == 0 && more) {
            days = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--seeds") == 0 && more) {
            seeds = numbers(argv[++i]);
        } else if (std::strcmp(argv[i], "--table") == 0 && more) {
            table = numbers(argv[++i]);
        } else if (std::strcmp(argv[i], "--players") == 0 && more) {
            onlyPlayers = std::min<std::size_t>(std::strtoul(argv[++i], nullptr, 10), 1);
        } else if (std::strcmp(argv[i], "--towns") == 0) {
            townRows = true;
        } else {
            std::fprintf(stderr, "usage: economy_check [--days N] [--seeds 1,2,3] [--table 0,125,...] [--towns] "
                                 "[--players 0|1]\n");
            return 2;
        }
    }
    if (!table.empty()) {
        std::printf("%10s %7s %5s %8s %6s %13s %7s %7s %6s %6s %7s %6s %7s %8s\n", "seed", "players", "day",
                    "citizens", "towns", "convoys/ships", "cargo", "pirates", "pconv", "hideo", "seabat", "trekb",
                    "founded", "business");
    }
    const auto began = std::chrono::steady_clock::now();
    BenchSupport::BundledRules bundled;
    int failed = 0;
    // The runs of a seed: unattended and seated by default, or the one asked for judged whole.
    struct Kind {
        std::size_t seats;
        Judged judged;
    };
    std::vector<Kind> kinds;
    if (!onlyPlayers) {
        kinds = {{0, {true, true, false}}, {1, {false, true, true}}};
    } else {
        kinds = {{*onlyPlayers, {true, true, *onlyPlayers != 0}}};
    }
    for (const std::uint32_t seed : seeds) {
        for (const Kind& kind : kinds) {
            for (const std::string& failure :
                 runSeed(bundled, seed, days, table, townRows, kind.seats, kind.judged)) {
                std::printf("economy check failed: seed %u%s: %s\n", seed, kind.seats != 0 ? " (seated)" : "",
                            failure.c_str());
                failed = 1;
            }
        }
    }
    if (foundedOnAllSeeds == 0) {
        std::printf("economy check failed: no business was founded on any seed\n");
        failed = 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("economy check: %zu seeds, %u days, %.0f s: %s\n", seeds.size(), days, seconds,
                failed != 0 ? "failed" : "passed");
    return failed;
}
