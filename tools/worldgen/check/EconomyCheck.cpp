// The economy of a committed world: the goods and who makes them, the rows the rules look up by
// key or index, what things cost, and whether the towns of a new world can live on day one. The
// ranges are the ones the generator states with its values (tools/worldgen: TradeSystemFile.cpp,
// GamePlayFile.cpp, ResearchFile.cpp, BuildingsFile.cpp, ShipDataFile.cpp).
#include "WorldFiles.h"

#include "shared/Data/Files/TradeSystemData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace WorldCheck {

namespace {

// Reads the economy's ini values through WorldFiles and gathers each finding as a line of text
// instead of stopping at the first. checkEconomy makes one EconomyCheck and calls run, which first
// loads goods, towns and new-game choices into members and then runs checks that share them. The
// order counts: the payments must be read before the town ranks are priced with them, and the
// day-one run needs goods, towns and choices in place. That last check replays how a new world
// opens its businesses, then weighs what is made against what is used.
constexpr const char* kTrade = "tradesystem.ini";
constexpr const char* kTownList = "townlist.ini";
constexpr const char* kTownPos = "townpos.ini";
constexpr const char* kGamePlay = "gameplay.ini";
constexpr const char* kResearch = "research.ini";
constexpr const char* kBuildings = "buildings.ini";
constexpr const char* kShips = "shipdata.ini";
constexpr const char* kPlayers = "playerdata.ini";

constexpr int kGoods = 20;
constexpr int kBusinesses = 19; // goods 0-18 have a business of their own
constexpr int kTownSteps = 3;   // town ranks that can be bought
constexpr int kPrivileges = 4;  // office, base production, regional production, expedition
constexpr int kMemberships = 3; // rows for 0, 1 and 2 guilds already joined
constexpr int kCitizensPerWorker = 4;
constexpr int kStartShare = 76;                  // a new world's workers per good: town size x towns / 76
constexpr std::int64_t kNoPlayerPayment = 10000; // what the rules take without a human player

// Ranges stated by the generator.
constexpr double kPriceMin = 10;
constexpr double kPriceMax = 1000;
constexpr double kCostShareMin = 0.45; // what a unit costs to make, of its standard price
constexpr double kCostShareMax = 0.85;
// Day one: what the world makes of a good / what it uses. A little short of its use, so that no
// town outgrows its workplaces and the shortages bring new businesses.
constexpr double kWorldBalanceMin = 0.8;
constexpr double kWorldBalanceMax = 1.05;
constexpr double kInputShareMax = 0.5;  // of a good's making that businesses use up
constexpr double kTownBalanceMin = 0.4; // a town's making of its own goods / its own use of them
constexpr double kTownBalanceMax = 25.0;
constexpr double kTownSizeMin = 500; // a new game's average citizens per town
constexpr double kTownSizeMax = 10000;
constexpr double kBusinessMoneyMin = 2000;
constexpr double kBusinessMoneyMax = 20000;
constexpr double kBuildingMoneyMin = 1000;
constexpr double kBuildingMoneyMax = 30000;
constexpr double kUpgradeMoneyMin = 10000;
constexpr double kUpgradeMoneyMax = 100000;
constexpr double kMaterialMax = 500;
constexpr double kTownRankCostMin = 1000; // with a human player of any standard payment
constexpr double kTownRankCostMax = 150000;
constexpr double kTownRankCostNoPlayerMin = 20000;
constexpr double kShipCostPerUnitMin = 20; // building cost at standard prices per unit of room
constexpr double kShipCostPerUnitMax = 200;
constexpr double kRentMax = 10;
constexpr double kUpkeepMax = 100;

// Whole numbers print without decimals and others with two: 12 gives "12" and 0.456 gives "0.46".
// Values of 1e15 and above, infinity included, take the second form.
std::string number(double value)
{
    char text[48];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof(text), "%.0f", value);
    } else {
        std::snprintf(text, sizeof(text), "%.2f", value);
    }
    return text;
}

// Rounding is for the text alone; the checks compare the unrounded ratio. A share of 0.853 is
// above the limit of 0.85 and is reported, yet prints as "85%".
std::string percent(double ratio) { return number(std::round(ratio * 100)) + "%"; }

std::string range(double low, double high) { return number(low) + "-" + number(high); }

std::string rangePercent(double low, double high) { return percent(low) + "-" + percent(high); }

// The zero defaults double as "not read": checkCostShares passes over a good without price,
// workers or output. Consumption and output are both in thousandths of a unit, so the day-one sums
// can divide one by the other without converting.
struct Good {
    std::string name;
    std::string kind; // "Basis", "Regional", "Veredelung" or "Import"
    double price = 0;
    double consumption = 0;                     // thousandths of a unit per citizen and day, as the rules store it
    int workers = 0;                            // per business
    double output = 0;                          // thousandths of a unit per worker and day
    std::vector<std::pair<int, double>> inputs; // good, units per unit made
};

// The goods keep the order of the town's slots, which decides ties when businesses open. readTowns
// stores only goods 0-18 here, so each can index the business data.
struct Town {
    int index = 0;
    std::vector<int> goods;
};

// Meant for one run per object: the lists of problems, towns, payments and choices are appended to
// and never cleared, so a second run would add everything again.
class EconomyCheck {
public:
    explicit EconomyCheck(const WorldFiles& files) : m_files(files) {}

    // The three read steps come first because the checks work on the members they fill. Among the
    // checks, checkPayments has to precede checkTownRanks, which loops over m_payments and would
    // price nothing with an empty list.
    std::vector<std::string> run()
    {
        // The town position file is not in this list; checkProduced skips its region part when
        // that file is absent.
        for (const char* file : {kTrade, kTownList, kGamePlay, kResearch, kBuildings, kShips, kPlayers}) {
            if (!m_files.has(file)) {
                problem(file, "is missing");
            }
        }
        // Without goods or towns no later check has anything to work on. Any other missing file is
        // reported above and the run goes on.
        if (!m_files.has(kTrade) || !m_files.has(kTownList)) {
            return m_problems;
        }
        readGoods();
        readTowns();
        readNewGame();
        checkProduced();
        checkCostShares();
        checkCostRecords();
        checkTradeData();
        checkPayments();
        checkGuilds();
        checkTownRanks();
        checkResidential();
        checkShips();
        checkRanks();
        checkDayOne();
        return m_problems;
    }

private:
    void problem(const std::string& file, const std::string& text) { m_problems.push_back(file + ": " + text); }

    // Gives "good 7 (Salz)", or "good 7" while no name has been read. The number indexes m_goods
    // unchecked, so a number taken from a file must be tested against 0-19 before it comes here.
    std::string goodName(int g) const
    {
        return format("good %d", g) + (m_goods[static_cast<std::size_t>(g)].name.empty()
                                         ? std::string()
                                         : " (" + m_goods[static_cast<std::size_t>(g)].name + ")");
    }

    // A number that must be there; reports and gives nothing when it is not.
    std::optional<double> need(const char* file, const std::string& section, const std::string& key)
    {
        // An empty result has two causes, and looking the key up again as text tells them apart:
        // text that is there but does not parse is "not a number", no text is "missing".
        const auto value = m_files.number(file, section, key);
        if (!value) {
            problem(file, "[" + section + "] " + key +
                              (m_files.text(file, section, key) ? " is not a number" : " is missing"));
        }
        return value;
    }
    // The list form of need. A caller that gets a list may read the first "minimum" values without
    // testing the size again; a longer list is accepted as it is.
    std::optional<std::vector<double>> needList(const char* file, const std::string& section, const std::string& key,
                                                std::size_t minimum)
    {
        const auto values = m_files.numbers(file, section, key);
        if (!values) {
            problem(file, "[" + section + "] " + key +
                              (m_files.text(file, section, key) ? " is not a list of numbers" : " is missing"));
            return std::nullopt;
        }
        if (values->size() < minimum) {
            problem(file, "[" + section + "] " + key + " has " + number(static_cast<double>(values->size())) +
                              " values, wants " + number(static_cast<double>(minimum)));
            return std::nullopt;
        }
        return values;
    }
    // Both limits are allowed values. It only reports, so the caller goes on with the value even
    // when it is out of range.
    void within(const char* file, const std::string& what, double value, double low, double high)
    {
        if (value < low || value > high) {
            problem(file, what + " is " + number(value) + ", outside " + range(low, high));
        }
    }

    void readGoods()
    {
        // Scales the consumption of all goods; without the key the figures count as written.
        const double factor = m_files.number(kTrade, "Data", "Faktor").value_or(1.0);
        for (int g = 0; g < kGoods; ++g) {
            Good& good = m_goods[static_cast<std::size_t>(g)];
            const std::string key = format("Ware%d", g);
            if (const auto line = m_files.text(kTrade, "Warenliste", key)) {
                // Starts with one empty part so that back() is valid from the first character.
                // Blanks are dropped wherever they stand, and every comma opens a new part, so a
                // comma at the end of the line adds an empty one and breaks the count of four.
                std::vector<std::string> parts(1);
                for (const char c : *line) {
                    if (c == ',') {
                        parts.emplace_back();
                    } else if (c != ' ') {
                        parts.back() += c;
                    }
                }
                // Names are Windows-1252; the report keeps to plain letters.
                good.name = parts[0];
                // The cast matters where char is signed: byte 0xE4 would be negative there and
                // pass the test. "K\xE4se" becomes "K?se".
                for (char& c : good.name) {
                    c = static_cast<unsigned char>(c) < 0x80 ? c : '?';
                }
                // A line without a class gets an empty kind, which the next test reports and which
                // later checks treat as neither imported, regional nor refined.
                good.kind = parts.size() > 1 ? parts[1] : "";
                if (parts.size() != 4 || (good.kind != "Basis" && good.kind != "Regional" &&
                                          good.kind != "Veredelung" && good.kind != "Import")) {
                    problem(kTrade, "[Warenliste] " + key + " is not name, class, unit, farm: " + *line);
                }
            } else {
                problem(kTrade, "[Warenliste] " + key + " is missing");
            }
            // The price is stored before its range is tested, so the cost and ship checks still
            // work with a price that was reported.
            if (const auto price = need(kTrade, "Standardpreise", format("Ware%d_SWP", g))) {
                good.price = *price;
                within(kTrade, "the standard price of " + goodName(g), *price, kPriceMin, kPriceMax);
            }
            // Adding 0.75 before cutting rounds up from a quarter of a hundredth. With Faktor 1, a
            // value of 2.503 becomes 250.3 + 0.75 = 251.05, cut to 251 and stored as 2.51; 2.502
            // becomes 250.95 and is stored as 2.50.
            if (const auto consumption = need(kTrade, "Warenverbrauch", format("Ware%d_Verbrauch", g))) {
                // Stored as hundredths, rounded as the rules round it.
                good.consumption = std::trunc(factor * 100.0 * *consumption + 0.75) / 100.0;
            }
            const auto normal = need(kTrade, "Grundbedarf_Normal", format("Ware%d_GB", g));
            const auto shipyard = need(kTrade, "Grundbedarf_Werft", format("Ware%d_GB", g));
            // Compared only when both values were read; equal amounts pass.
            if (normal && shipyard && *shipyard < *normal) {
                problem(kTrade, "[Grundbedarf_Werft] " + format("Ware%d_GB", g) + " keeps back less of " + goodName(g) +
                                    " than a town without a shipyard");
            }
            // Just the presence of a number is wanted, so the result is dropped.
            need(kTrade, "Minimalmengen", key);
            if (g < kBusinesses) {
                // The first value is the workers of one business, the second what the whole
                // business makes a day. Goods from 19 up have no such line and keep zero workers
                // and output.
                if (const auto business = needList(kTrade, "Produktion", format("Betrieb%d", g), 2)) {
                    good.workers = static_cast<int>((*business)[0]);
                    if (good.workers < 1 || good.workers > 255) {
                        problem(kTrade, "[Produktion] " + format("Betrieb%d", g) + " has " + number((*business)[0]) +
                                            " workers, wants 1-255");
                        // Zero marks the business as unusable: the cost check skips it and the
                        // day-one run opens none, where a bad count would spoil both sums.
                        good.workers = 0;
                    } else {
                        // The output per worker is cut to a whole number, and the sums use the cut
                        // figure: 30 workers making 1000 give 33 each, so the business counts as
                        // making 990.
                        good.output = std::trunc((*business)[1] / good.workers);
                        if (good.output < 1) {
                            problem(kTrade, "[Produktion] " + format("Betrieb%d", g) + " makes nothing per worker");
                        }
                    }
                }
            }
            if (const auto pairs = m_files.numbers(kTrade, "Rohstoffbedarf", format("Ware%d_Bedarf", g))) {
                // The list is pairs of good and amount. Testing i + 1 keeps the loop from reading
                // past the end when a last good has no amount; that odd value is ignored.
                for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
                    const int input = static_cast<int>((*pairs)[i]);
                    // Amounts are cut to 64ths: 0.3 x 64 = 19.2 becomes 19, so 0.296875 is used.
                    // Anything under 1/64 turns into 0 and is reported below.
                    const double amount = std::trunc((*pairs)[i + 1] * 64.0) / 64.0;
                    if (input < 0 || input >= kGoods || amount <= 0) {
                        problem(kTrade, "[Rohstoffbedarf] " + format("Ware%d_Bedarf", g) + " names good " +
                                            number((*pairs)[i]) + " with amount " + number((*pairs)[i + 1]));
                    } else {
                        good.inputs.emplace_back(input, amount);
                    }
                }
            } else if (good.kind == "Veredelung") {
                // Goods of the other classes may do without inputs, so a missing list counts as a
                // problem for refined goods alone.
                problem(kTrade, "[Rohstoffbedarf] " + format("Ware%d_Bedarf", g) + " is missing: refined " + goodName(g) +
                                    " is made of nothing");
            }
        }
    }

    // Fills m_towns and m_doubled. When either count is missing it stops at once and leaves both
    // empty, and checkProduced then reports every good that is not imported as made by no town.
    void readTowns()
    {
        const auto count = need(kTownList, "Data", "towns");
        const auto perTown = need(kTownList, "Data", "production_per_town");
        if (!count || !perTown) {
            return;
        }
        // Clamping before the cast keeps a negative count from becoming a huge unsigned number.
        // The result is also the number of values read per town line.
        const std::size_t goods = static_cast<std::size_t>(std::clamp(*perTown, 0.0, 5.0));
        for (int t = 0; t < static_cast<int>(*count); ++t) {
            Town town;
            town.index = t;
            // The first two values of the line are not goods, so with 4 goods per town the line
            // needs at least 6 values and positions 2 to 5 are read.
            if (const auto line = needList(kTownList, "Data", format("Town%d", t), 2 + goods)) {
                for (std::size_t i = 2; i < 2 + goods; ++i) {
                    const int good = static_cast<int>((*line)[i]);
                    if (good < 0 || good >= kGoods) {
                        problem(kTownList, "[Data] " + format("Town%d", t) + " names good " + number((*line)[i]));
                    } else if (good >= kBusinesses) {
                        // A good such as 19 is a known good but has no Betrieb line, so it is
                        // reported and left out of the town.
                        problem(kTownList,
                                "[Data] " + format("Town%d", t) + " makes " + goodName(good) + ", which has no business");
                    } else {
                        town.goods.push_back(good);
                    }
                }
            }
            // The town is stored even when its line was bad. That keeps its position in m_towns
            // equal to its index, which the lookups by town number rely on.
            m_towns.push_back(town);
        }
        // The list is optional. Its numbers are not tested against the town count because they
        // serve only for membership tests, never as an index.
        if (const auto listed = m_files.numbers(kTownList, "Townlist1", "List")) {
            for (const double t : *listed) {
                m_doubled.insert(static_cast<int>(t));
            }
        }
    }

    // The union of the goods of the given towns. The numbers index m_towns unchecked, so they must
    // come from m_towns itself or from startTowns, which drops the ones out of range.
    std::set<int> madeBy(const std::vector<int>& towns) const
    {
        std::set<int> made;
        for (const int t : towns) {
            made.insert(m_towns[static_cast<std::size_t>(t)].goods.begin(),
                        m_towns[static_cast<std::size_t>(t)].goods.end());
        }
        return made;
    }

    // The towns of a free game of n towns: the first n of the "Initial" list.
    std::vector<int> startTowns(int n) const
    {
        // Entries out of range are skipped and take up no place: with 24 towns, n = 3 and a list
        // of 5, 99, 0, 7, the result is 5, 0, 7. A short list gives fewer than n towns and a
        // missing one gives none.
        std::vector<int> towns;
        if (const auto order = m_files.numbers(kTownList, "Initial", "List")) {
            for (const double t : *order) {
                if (static_cast<int>(towns.size()) < n && t >= 0 && t < static_cast<double>(m_towns.size())) {
                    towns.push_back(static_cast<int>(t));
                }
            }
        }
        return towns;
    }

    // The choices of a new game: town counts of a free game and average citizens per town.
    void readNewGame()
    {
        // The rows end at the first number that is missing or below 1, so rows after a gap are not
        // read.
        for (int n = 0;; ++n) {
            const auto count = m_files.number(kGamePlay, "NewGame", format("TownSet%d", n));
            if (!count || *count < 1) {
                break;
            }
            // Too large a count is reported and then cut to the number of towns, so the later
            // checks still cover that choice.
            within(kGamePlay, format("[NewGame] TownSet%d", n), *count, 1, static_cast<double>(m_towns.size()));
            m_townCounts.push_back(static_cast<int>(std::min(*count, static_cast<double>(m_towns.size()))));
        }
        if (m_townCounts.empty()) {
            problem(kGamePlay, "[NewGame] TownSet0 is missing: a free game has no town count to choose");
        }
        for (int n = 0;; ++n) {
            const auto size = m_files.number(kGamePlay, "NewGame", format("TownSize%d", n));
            if (!size || *size < 1) {
                break;
            }
            // Unlike a town count, a size out of range is not corrected but left out, so the
            // day-one run works only with sizes from 500 to 10000.
            if (*size < kTownSizeMin || *size > kTownSizeMax) {
                within(kGamePlay, format("[NewGame] TownSize%d", n), *size, kTownSizeMin, kTownSizeMax);
            } else {
                m_townSizes.push_back(*size);
            }
        }
        if (m_townSizes.empty()) {
            problem(kGamePlay, "[NewGame] TownSize0 is missing: a new world has no start production");
        }
    }

    void checkProduced()
    {
        // Made and imported must exclude each other: the loop below reports a good that is
        // neither, and also one that is both.
        std::vector<int> all;
        for (const Town& town : m_towns) {
            all.push_back(town.index);
        }
        const std::set<int> made = madeBy(all);
        for (int g = 0; g < kGoods; ++g) {
            const bool imported = m_goods[static_cast<std::size_t>(g)].kind == "Import";
            if (!made.contains(g) && !imported) {
                problem(kTownList,
                        goodName(g) + " is made by no town and is not an import good of " + std::string(kTrade));
            }
            if (made.contains(g) && imported) {
                problem(kTownList,
                        goodName(g) + " is an import good of " + std::string(kTrade) + " but a town makes it");
            }
        }
        // A good that some town site makes is never imported, so every free game must make it.
        for (const int n : m_townCounts) {
            // Tests the towns a game of this size really starts with. A small game may lack the
            // one town that makes a good, even though the full town list has it.
            const std::vector<int> towns = startTowns(n);
            const std::set<int> startMade = madeBy(towns);
            for (const int g : made) {
                if (!startMade.contains(g)) {
                    problem(kTownList, "a free game of " + number(n) + " towns (" + kGamePlay + " TownSet) makes no " +
                                           goodName(g) + " and never imports it");
                }
            }
        }
        // The regional good of every region with towns is a regional good made there.
        if (!m_files.has(kTownPos)) {
            return;
        }
        // Collects the goods region by region, so a region without any town never asks for a
        // regional good. A town whose Region is missing is passed over here.
        std::map<int, std::set<int>> regions;
        for (const Town& town : m_towns) {
            if (const auto region = m_files.number(kTownPos, format("Stadt%d", town.index), "Region")) {
                regions[static_cast<int>(*region)].insert(town.goods.begin(), town.goods.end());
            }
        }
        for (const auto& [region, goods] : regions) {
            const std::string key = format("Region%d", region);
            const auto good = need(kTrade, "Regionalwaren", key);
            if (!good) {
                continue;
            }
            const int g = static_cast<int>(*good);
            // The range test has to stand first, as the class is read with g as the index.
            if (g < 0 || g >= kGoods || m_goods[static_cast<std::size_t>(g)].kind != "Regional") {
                problem(kTrade, "[Regionalwaren] " + key + " is good " + number(*good) + ", not a regional good");
            } else if (!goods.contains(g)) {
                problem(kTrade, "[Regionalwaren] the regional good of region " + number(region) + ", " + goodName(g) +
                                    ", is made by no town of the region");
            }
        }
    }

    // Coins of base cost and wages that fall on one unit. A business with base cost 50, wage 5 and
    // 20 workers costs 150 a day; at 150 thousandths per worker it makes 3000, so with m_barrel at
    // 1000 a unit carries 150 x 1000 / 3000 = 50 coins. Workers and output must not be zero, which
    // checkCostShares tests before calling.
    double labourPerUnit(const Good& good) const
    {
        return (m_baseCost + m_wage * good.workers) * m_barrel / (good.workers * good.output);
    }

    void checkCostShares()
    {
        // These three are set here, before the first call of labourPerUnit. A missing key is
        // reported once, and the fallback lets the shares be worked out all the same.
        m_barrel = need(kTrade, "Data", "1Fass").value_or(1000);
        m_wage = need(kTrade, "Data", "Lohn").value_or(5);
        m_baseCost = need(kTrade, "Data", "Grundkosten").value_or(50);
        for (int g = 0; g < kBusinesses; ++g) {
            const Good& good = m_goods[static_cast<std::size_t>(g)];
            if (good.workers == 0 || good.output < 1 || good.price <= 0) {
                continue;
            }
            // Labour and inputs at standard prices. With 50 coins of labour and half a unit of an
            // input priced 60, the cost is 80; at a price of 110 the share is 0.73, inside the
            // wanted range.
            double cost = labourPerUnit(good);
            for (const auto& [input, amount] : good.inputs) {
                cost += amount * m_goods[static_cast<std::size_t>(input)].price;
            }
            const double share = cost / good.price;
            if (share < kCostShareMin || share > kCostShareMax) {
                problem(kTrade, "a unit of " + goodName(g) + " costs " + number(std::round(cost)) + " coins to make, " +
                                    percent(share) + " of its standard price (wanted " +
                                    rangePercent(kCostShareMin, kCostShareMax) + ")");
            }
        }
    }

    // A cost record: five money values and up to four material pairs.
    void checkCostRecord(const std::string& moneySection, const std::string& goodsSection, const std::string& key,
                         double low, double high)
    {
        if (const auto money = needList(kTrade, moneySection, key, 5)) {
            // Only the first money value is held to the range; the others are bound to it by the
            // rising order tested next.
            within(kTrade, "[" + moneySection + "] " + key + " money", (*money)[0], low, high);
            // Position 3 holds the duration, so the order is tested over positions 0, 1, 2 and 4.
            // Equal costs pass: 3000, 3000, 4000, 20, 5000 is accepted.
            if ((*money)[1] < (*money)[0] || (*money)[2] < (*money)[1] || (*money)[4] < (*money)[2]) {
                problem(kTrade, "[" + moneySection + "] " + key + " costs less at a harder difficulty");
            }
            within(kTrade, "[" + moneySection + "] " + key + " duration", (*money)[3], 1, 255);
        }
        if (const auto goods = needList(kTrade, goodsSection, key, 2)) {
            for (std::size_t i = 0; i + 1 < goods->size(); i += 2) {
                // The good is tested first because goodName, used for the amount, indexes with it.
                if ((*goods)[i] < 0 || (*goods)[i] >= kGoods) {
                    problem(kTrade, "[" + goodsSection + "] " + key + " names good " + number((*goods)[i]));
                } else {
                    within(kTrade,
                           "[" + goodsSection + "] " + key + " amount of " + goodName(static_cast<int>((*goods)[i])),
                           (*goods)[i + 1], 1, kMaterialMax);
                }
            }
        }
    }

    void checkCostRecords()
    {
        for (int b = 0; b < kBusinesses; ++b) {
            checkCostRecord("Bauplatzkosten", "Baukosten Betriebe", format("Betrieb%d", b), kBusinessMoneyMin,
                            kBusinessMoneyMax);
        }
        // The keys the rule tables read the costs by.
        for (const char* key : Shared::TradeSystemData::kBuildingKeys) {
            checkCostRecord("Hausbau Kosten", "Hausbau Waren", key, kBuildingMoneyMin, kBuildingMoneyMax);
        }
        for (const char* key : Shared::TradeSystemData::kUpgradeKeys) {
            checkCostRecord("AusbauKosten", "AusbauWaren", key, kUpgradeMoneyMin, kUpgradeMoneyMax);
        }
    }

    void checkTradeData()
    {
        // A missing key is already reported by need, so the comparison is made only when there is
        // a value.
        for (const char* key : {"Mieter", "StartFabriken"}) {
            if (const auto value = need(kTrade, "Data", key); value && *value < 1) {
                problem(kTrade, std::string("[Data] ") + key + " is below 1");
            }
        }
    }

    void checkPayments()
    {
        // Below zero on purpose: each row must have more wealth than the one before, and the first
        // row is to start at wealth 0.
        double lastWealth = -1;
        double lastPayment = 0;
        for (int n = 0;; ++n) {
            const auto row = m_files.numbers(kGamePlay, "StandardPaymentValue", format("spv%d", n));
            // A missing or short row ends the list, and so does a negative wealth, which is
            // therefore not reported as a fault of that row.
            if (!row || row->size() < 2 || (*row)[0] < 0) {
                break;
            }
            if (n == 0 && (*row)[0] != 0) {
                problem(kGamePlay, "[StandardPaymentValue] spv0 starts at wealth " + number((*row)[0]) +
                                       ", so a poor trader has no standard payment");
            }
            // Wealth must rise strictly, while the payment may stay level but not fall, and must
            // be at least 1.
            if ((*row)[0] <= lastWealth || (*row)[1] < lastPayment || (*row)[1] < 1) {
                problem(kGamePlay, "[StandardPaymentValue] " + format("spv%d", n) +
                                       " does not rise in wealth and payment over the row before it");
            }
            lastWealth = (*row)[0];
            lastPayment = (*row)[1];
            // Rows that were reported are kept too, so checkTownRanks prices the ranks with every
            // payment read.
            m_payments.push_back((*row)[1]);
        }
        if (m_payments.empty()) {
            problem(kGamePlay, "[StandardPaymentValue] spv0 is missing");
        }
    }

    // Rows read in order until one is missing; row n must be keyed n.
    void checkGuildRows(const char* section, const char* pattern, int wanted)
    {
        // Zero lets the first row ask for no standing at all. Later rows may ask the same as the
        // row before, but not less.
        double lastStanding = 0;
        for (int n = 0; n < wanted; ++n) {
            const std::string key = format(pattern, n);
            const auto row = needList(kGamePlay, section, key, 3);
            if (!row) {
                return;
            }
            // The first value repeats the row's own number. The row priv2 has to begin with 2, or
            // a lookup by key would miss it.
            if ((*row)[0] != n) {
                problem(kGamePlay, std::string("[") + section + "] " + key + " is keyed " + number((*row)[0]) +
                                       ", but the rules look it up as " + number(n));
            }
            const double standing = (*row)[1];
            within(kGamePlay, std::string("[") + section + "] " + key + " standing", standing, 0, 1);
            if (standing < lastStanding) {
                problem(kGamePlay, std::string("[") + section + "] " + key + " asks less standing than the row before");
            }
            lastStanding = standing;
            within(kGamePlay, std::string("[") + section + "] " + key + " rank", (*row)[2], 0, 255);
        }
    }

    void checkGuilds()
    {
        checkGuildRows("GuildPrivilege", "priv%d", kPrivileges);
        checkGuildRows("GuildMembership", "gms%d", kMemberships);
    }

    void checkTownRanks()
    {
        // The first rank must ask for more than 0 citizens, and each later one for more than the
        // last rank that could be read.
        double lastCitizens = 0;
        for (int level = 0; level < kTownSteps; ++level) {
            if (const auto citizens = need(kResearch, "TownUpgrades", format("Citizen%d", level))) {
                if (*citizens <= lastCitizens) {
                    problem(kResearch, "[TownUpgrades] " + format("Citizen%d", level) +
                                           " asks no more citizens than the rank before");
                }
                lastCitizens = *citizens;
            }
            const auto factor = need(kResearch, "TownUpgrades", format("Factor*10_%d", level));
            if (!factor) {
                continue;
            }
            // A factor outside the byte range is not priced, since costs worked out from it would
            // mean nothing. The next rank is still checked.
            if (*factor < 1 || *factor > 255) {
                problem(kResearch, "[TownUpgrades] " + format("Factor*10_%d", level) + " is " + number(*factor) +
                                       ", the rules keep it in a byte (1-255)");
                continue;
            }
            // The rules compute the cost in 32 bits: factor x payment / 10.
            for (std::size_t row = 0; row < m_payments.size(); ++row) {
                // The factor is in tenths, hence the division: factor 25 with a payment of 10000
                // costs 25000 coins.
                const double cost = std::trunc(*factor * m_payments[row] / 10);
                // The product is tested before the division, because that is where 32 bits run
                // out: 255 x 10,000,000 is 2,550,000,000, above 2,147,483,647, though a tenth of
                // it would fit.
                if (*factor * m_payments[row] > std::numeric_limits<std::int32_t>::max()) {
                    problem(kResearch, "the rank-" + number(level + 1) +
                                           " cost of a town overflows 32 bits with the payment " +
                                           number(m_payments[row]) + " of " + kGamePlay);
                } else if (cost < kTownRankCostMin || cost > kTownRankCostMax) {
                    problem(kResearch, "a town's rank " + number(level + 1) + " costs " + number(cost) +
                                           " coins with a player of standard payment " + number(m_payments[row]) +
                                           " of " + kGamePlay + " (wanted " +
                                           range(kTownRankCostMin, kTownRankCostMax) + ")");
                }
            }
            // With the fixed payment of 10000 a factor of 20 gives 20000 coins, just the least
            // wanted, and a factor of 19 is reported.
            const double alone = *factor * static_cast<double>(kNoPlayerPayment);
            if (alone > std::numeric_limits<std::int32_t>::max()) {
                problem(kResearch,
                        "the rank-" + number(level + 1) + " cost of a town without players overflows 32 bits");
            } else if (alone / 10 < kTownRankCostNoPlayerMin) {
                problem(kResearch, "a town's rank " + number(level + 1) + " costs only " + number(alone / 10) +
                                       " coins without a human player (wanted at least " +
                                       number(kTownRankCostNoPlayerMin) + ")");
            }
        }
    }

    void checkResidential()
    {
        // Three rents, ten upkeeps and the fill rate must all be there; need reports a missing
        // one, and only values that were read are held to a range.
        for (int i = 0; i < 3; ++i) {
            if (const auto rent = need(kBuildings, "Residential", format("Rent%d", i))) {
                within(kBuildings, format("[Residential] Rent%d", i), *rent, 1, kRentMax);
            }
        }
        for (int i = 0; i < 10; ++i) {
            if (const auto upkeep = need(kBuildings, "Residential", format("Unterhalt%d", i))) {
                within(kBuildings, format("[Residential] Unterhalt%d", i), *upkeep, 1, kUpkeepMax);
            }
        }
        if (const auto fill = need(kBuildings, "Residential", "FillRate")) {
            within(kBuildings, "[Residential] FillRate", *fill, 1, 100);
        }
    }

    void checkShips()
    {
        int types = 0;
        for (int n = 0; n < 100; ++n) {
            const std::string section = format("Ship%02d", n);
            // The first section without Costs ends the list, so ships must be numbered from Ship00
            // without a gap. The test is on the text, so a Costs entry that is no number still
            // counts as a ship and is reported by need.
            if (!m_files.text(kShips, section, "Costs")) {
                break;
            }
            ++types;
            const auto costs = need(kShips, section, "Costs");
            const auto capacity = need(kShips, section, "Capacity");
            need(kShips, section, "DailyCosts");
            const auto goods = needList(kShips, section, "Goods", 2);
            // Stops here when a value is missing, and keeps the division below from meeting a
            // capacity of zero.
            if (!costs || !capacity || !goods || *capacity <= 0) {
                continue;
            }
            double total = *costs;
            for (std::size_t i = 0; i + 1 < goods->size(); i += 2) {
                // The good is tested before it is used as an index; an unknown one adds nothing to
                // the total.
                if ((*goods)[i] >= 0 && (*goods)[i] < kGoods) {
                    total += (*goods)[i + 1] * m_goods[static_cast<std::size_t>((*goods)[i])].price;
                }
            }
            // Ships of different size are compared by cost for each unit of room. Costs of 5000
            // with 20 units of a good priced 50 make 6000; a capacity of 100 gives 60, inside
            // 20-200.
            const double perUnit = total / *capacity;
            if (perUnit < kShipCostPerUnitMin || perUnit > kShipCostPerUnitMax) {
                problem(kShips, "[" + section + "] costs " + number(std::round(total)) + " coins with its materials, " +
                                    number(std::round(perUnit)) + " a unit of room (wanted " +
                                    range(kShipCostPerUnitMin, kShipCostPerUnitMax) + ")");
            }
        }
        if (types == 0) {
            problem(kShips, "[Ship00] is missing: no ship type");
        }
    }

    void checkRanks()
    {
        double last = 0;
        for (int n = 0;; ++n) {
            const auto row = m_files.numbers(kPlayers, "Rank", format("Requirements%d", n));
            // A first value of 0 ends the ranks just as a missing row does. Only when that happens
            // at row 0 is it a problem.
            if (!row || row->empty() || (*row)[0] == 0) {
                if (n == 0) {
                    problem(kPlayers, "[Rank] Requirements0 is missing");
                }
                break;
            }
            // Just the first requirement of a row is compared, and it must rise strictly.
            if ((*row)[0] <= last) {
                problem(kPlayers, "[Rank] " + format("Requirements%d", n) + " asks no more than the rank before");
            }
            last = (*row)[0];
        }
    }

    // Day one of a new world, as its start economy builds it: every good 0-18 is to get town
    // size x towns / 76 workers. The region's merchant first opens in each town one business of
    // each of its goods (two in the towns of "Townlist1"); then, pass after pass over the towns
    // from the last to the first, each town opens one more business of its good that still wants
    // the most workers (the smaller slot on a tie) until no good wants any. Every worker keeps 4
    // citizens.
    void checkDayOne()
    {
        // Tries every town count with every size. Without a count or a size there is nothing to
        // try, and readNewGame has already reported that.
        for (const int count : m_townCounts) {
            for (const double size : m_townSizes) {
                if (!dayOne(startTowns(count), size)) {
                    return; // one world's report is enough
                }
            }
        }
    }

    // The workers of each town (by position in the list) and good at the start.
    std::vector<std::map<int, double>> startWorkers(const std::vector<int>& towns, double townSize) const
    {
        // Good 19 has no business, so its entry stays 0. For the others, 24 towns of 2000 citizens
        // give 48000 / 76 = 631.58, cut to 631 workers for each good.
        std::array<double, kGoods> wanted{};
        for (int g = 0; g < kBusinesses; ++g) {
            wanted[static_cast<std::size_t>(g)] =
                std::floor(townSize * static_cast<double>(towns.size()) / kStartShare);
        }
        std::vector<std::map<int, double>> workers(towns.size());
        for (std::size_t i = 0; i < towns.size(); ++i) {
            for (const int g : m_towns[static_cast<std::size_t>(towns[i])].goods) {
                const Good& good = m_goods[static_cast<std::size_t>(g)];
                // The first businesses open whether or not the workers are still wanted, so a
                // small world can get more than its share; the want is then held at 0. Adding with
                // += also creates an entry for each good of the town, so later passes find one.
                const double opened = (m_doubled.contains(towns[i]) ? 2 : 1) * good.workers;
                workers[i][g] += opened;
                wanted[static_cast<std::size_t>(g)] = std::max(0.0, wanted[static_cast<std::size_t>(g)] - opened);
            }
        }
        // Passes repeat until one opens nothing. The end is certain because each opening lowers a
        // want above 0 by at least one worker.
        for (bool opened = true; opened;) {
            opened = false;
            // Counts down from the last town. The test comes before the decrement, so the unsigned
            // index stops at 0 without wrapping round.
            for (std::size_t i = towns.size(); i-- > 0;) {
                int best = -1;
                for (const int g : m_towns[static_cast<std::size_t>(towns[i])].goods) {
                    const double want = wanted[static_cast<std::size_t>(g)];
                    // The first slot is taken unseen. Another replaces it with a larger want, or
                    // with an equal want and fewer workers in this town; if both are equal, the
                    // earlier slot stays.
                    if (best < 0 || want > wanted[static_cast<std::size_t>(best)] ||
                        (want == wanted[static_cast<std::size_t>(best)] && workers[i][g] < workers[i][best])) {
                        best = g;
                    }
                }
                // A town without goods leaves best at -1, so the pointer is empty and must be
                // tested before it is used.
                const Good* good = best >= 0 ? &m_goods[static_cast<std::size_t>(best)] : nullptr;
                if (good == nullptr || good->workers == 0 || wanted[static_cast<std::size_t>(best)] <= 0) {
                    continue;
                }
                workers[i][best] += good->workers;
                // A business opens whole, so the want may end below 0. From 591 wanted with 20
                // workers each, 30 openings make 600 and leave -9, which counts as met.
                wanted[static_cast<std::size_t>(best)] -= good->workers;
                opened = true;
            }
        }
        return workers;
    }

    // Works out one world and reports all its problems before it returns, so the caller sees them
    // together. All amounts are in thousandths of a unit a day.
    bool dayOne(const std::vector<int>& towns, double townSize)
    {
        const std::vector<std::map<int, double>> workers = startWorkers(towns, townSize);
        const std::string world =
            " with " + number(static_cast<double>(towns.size())) + " towns of " + number(townSize) + " citizens";
        std::array<double, kGoods> made{};
        std::array<double, kGoods> used{};
        std::array<double, kGoods> usedByBusinesses{};
        bool sound = true;
        for (std::size_t i = 0; i < towns.size(); ++i) {
            // Citizens follow from the workers placed, not from townSize, which only set how many
            // workers were wanted. A town with 200 workers has 800 citizens.
            double citizens = 0;
            for (const auto& [g, w] : workers[i]) {
                citizens += kCitizensPerWorker * w;
            }
            std::array<double, kGoods> townMade{};
            std::array<double, kGoods> townUsed{};
            for (int g = 0; g < kGoods; ++g) {
                townUsed[static_cast<std::size_t>(g)] = citizens * m_goods[static_cast<std::size_t>(g)].consumption;
            }
            for (const auto& [g, w] : workers[i]) {
                const Good& good = m_goods[static_cast<std::size_t>(g)];
                townMade[static_cast<std::size_t>(g)] += w * good.output;
                for (const auto& [input, amount] : good.inputs) {
                    // Inputs count as use in the town where the business stands. With 20 workers,
                    // an output of 150 and 0.5 units of input, 20 x 150 x 0.5 = 1500 thousandths
                    // are used a day. The same amount goes into a world sum of its own for the
                    // input limit below.
                    townUsed[static_cast<std::size_t>(input)] += w * good.output * amount;
                    usedByBusinesses[static_cast<std::size_t>(input)] += w * good.output * amount;
                }
            }
            for (int g = 0; g < kGoods; ++g) {
                made[static_cast<std::size_t>(g)] += townMade[static_cast<std::size_t>(g)];
                used[static_cast<std::size_t>(g)] += townUsed[static_cast<std::size_t>(g)];
            }
            // Only the town's own goods are judged. Goods it does not make would give 0 percent by
            // nature and are covered by the world balance.
            for (const auto& [g, w] : workers[i]) {
                const double need = townUsed[static_cast<std::size_t>(g)];
                // A good the town makes but does not use has no ratio. One above the maximum
                // stands in for it, so it is reported as too much instead of dividing by zero.
                const double ratio = need > 0 ? townMade[static_cast<std::size_t>(g)] / need : kTownBalanceMax + 1;
                if (ratio < kTownBalanceMin || ratio > kTownBalanceMax) {
                    problem(kTrade, "on day one town " + number(towns[i]) + " (" + number(citizens) +
                                        " citizens) makes " + percent(ratio) + " of its own use of " + goodName(g) +
                                        world + " (wanted " + rangePercent(kTownBalanceMin, kTownBalanceMax) + ")");
                    sound = false;
                }
            }
        }
        for (int g = 0; g < kBusinesses; ++g) {
            const std::size_t i = static_cast<std::size_t>(g);
            // A good nobody makes is left to checkProduced. The test also keeps made above 0 for
            // the share printed below.
            if (made[i] <= 0) {
                continue;
            }
            // Made without any use gets 2.05, one above the limit, and is reported like any
            // surplus.
            const double ratio = used[i] > 0 ? made[i] / used[i] : kWorldBalanceMax + 1;
            if (ratio < kWorldBalanceMin || ratio > kWorldBalanceMax) {
                problem(kTrade, "on day one the world makes " + percent(ratio) + " of the " + goodName(g) + " it uses" +
                                    world + " (wanted " + rangePercent(kWorldBalanceMin, kWorldBalanceMax) + ")");
                sound = false;
            }
            // Citizens' use is left out of this sum. When 1000 are made, businesses may take up to
            // 500, so that at least half is left over from their use.
            if (usedByBusinesses[i] > kInputShareMax * made[i]) {
                problem(kTrade, "on day one businesses use up " + percent(usedByBusinesses[i] / made[i]) + " of the " +
                                    goodName(g) + " made" + world + " (wanted at most " + percent(kInputShareMax) +
                                    ")");
                sound = false;
            }
        }
        return sound;
    }

    // Held by reference, so the files must outlive the checker. checkEconomy meets this, as its
    // checker ends within the call.
    const WorldFiles& m_files;
    std::vector<std::string> m_problems;
    // Indexed by good number, as m_towns is by town number; both are filled once and then only
    // read.
    std::array<Good, kGoods> m_goods;
    std::vector<Town> m_towns;
    std::set<int> m_doubled;
    // Payments in row order, written by checkPayments and used by checkTownRanks.
    std::vector<double> m_payments;
    std::vector<int> m_townCounts;
    std::vector<double> m_townSizes;
    // These three equal the fallbacks in checkCostShares, which overwrites them before they are
    // used.
    double m_barrel = 1000;
    double m_wage = 5;
    double m_baseCost = 50;
};

} // namespace

// The checker is a temporary and the problems are returned by value, so the list does not depend
// on it. An empty list means that no check found anything.
std::vector<std::string> checkEconomy(const WorldFiles& files) { return EconomyCheck(files).run(); }

} // namespace WorldCheck
