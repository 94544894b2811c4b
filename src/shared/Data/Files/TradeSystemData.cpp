/*
 * Loads the trade rules from one ini source into fixed tables and answers lookups on them. Most
 * tables are indexed by good or by business, and the key of a line is built from that same index.
 * Fractions are stored as scaled integers, and lists of goods and amounts are packed to the front
 * with kNoGood behind them. The lookups check their indexes and work straight on these tables, so
 * they give useful results only after read has run.
 */
#include "shared/Data/Files/TradeSystemData.h"

#include "shared/Data/Files/IniValues.h"
#include "shared/Truncate.h"

#include <algorithm>
#include <string>

namespace Shared {

// The order is fixed: entry n names the cost lines of building type kBusinesses + n, which
// constructionCost relies on. A key inserted in the middle would shift the types after it.
const std::array<const char*, TradeSystemData::kTownBuildings> TradeSystemData::kBuildingKeys = {
    "BLD_TOWN_MARKETSTAND",        "BLD_TOWN_CRANE",          "BLD_TOWN_PIER",
    "BLD_TOWN_PREDEF_SITE",        "BLD_TOWN_TOWNHALL",       "BLD_TOWN_CHURCH",
    "BLD_TOWN_SHIPYARD",           "BLD_TOWN_TAVERN",         "BLD_TOWN_GUILD",
    "BLD_TOWN_MARKETHALL",         "BLD_TOWN_BUILDER",        "BLD_TOWN_MONUMENT",
    "BLD_TOWN_TREK_SQUARE",        "BLD_TOWN_CART_SQUARE",    "BLD_TOWN_CART_DEPOT",
    "BLD_TOWN_CHAPEL",             "BLD_TOWN_FOUNTAIN_SMALL", "BLD_TOWN_FOUNTAIN_BIG",
    "BLD_TOWN_SQUARE",             "BLD_TOWN_HOSPITAL",       "BLD_TOWN_SCHOOL",
    "BLD_TOWN_COINAGE",            "BLD_DEFENSE_GATE",        "BLD_DEFENSE_SENTRY_TOWER",
    "BLD_DEFENSE_SENTRY_TOWER_WALL", "BLD_DEFENSE_FORTIFIED_TOWER", "BLD_DEFENSE_FORTIFIED_TOWER_WALL",
    "BLD_DEFENSE_WALL",            "BLD_TRADER_OFFICE",       "BLD_TRADER_DEPOT",
    "BLD_TRADER_HOUSING",
};

// Entry n is the key whose costs go to upgradeCosts[n].
const std::array<const char*, TradeSystemData::kUpgrades> TradeSystemData::kUpgradeKeys = {
    "Upgrade_Minster",  "Upgrade_Dome",    "Upgrade_School",   "Upgrade_Shipyard",
    "Upgrade_Repeater", "Upgrade_Longbow", "Upgrade_Fortress", "Upgrade_Cannon",
};

namespace {

constexpr std::size_t kMoney = CostRecord::kMoneyValues;
constexpr std::size_t kPairs = CostRecord::kGoodsValues;

// Money and goods come from two sections under the same key. Missing money values read as 0,
// missing goods values as goodsDefault, which differs between the callers.
CostRecord readCost(const IniValues& ini, const char* moneySection, const char* goodsSection, const char* key,
                    std::int32_t goodsDefault)
{
    std::array<std::int32_t, kMoney> money{};
    std::array<std::int32_t, kPairs> goods{};
    ini.ints(moneySection, key, money, 0);
    ini.ints(goodsSection, key, goods, goodsDefault);
    return CostRecord::fromLists(money, goods);
}

// Needs at least four texts. The second gives at most one of three flags and the fourth adds the
// farm flag independently, so "Regional" with "Hof" sets both. The match is exact, and an unknown
// word sets nothing.
std::uint8_t goodsClass(const std::vector<std::string>& texts)
{
    std::uint8_t flags = 0;
    if (texts[1] == "Regional") {
        flags |= TradeSystemData::kGoodRegional;
    } else if (texts[1] == "Veredelung") {
        flags |= TradeSystemData::kGoodRefined;
    } else if (texts[1] == "Import") {
        flags |= TradeSystemData::kGoodImport;
    }
    if (texts[3] == "Hof") {
        flags |= TradeSystemData::kGoodFarm;
    }
    return flags;
}

} // namespace

TradeSystemData::TradeSystemData()
{
    // 0 is a valid good index, so an unused slot has to be marked with kNoGood.
    for (auto& slots : rawGoods) {
        slots.fill(Database::kNoGood);
    }
}

void TradeSystemData::read(const IniValues& ini)
{
    for (std::size_t good = 0; good < Database::kGoodCount; ++good) {
        const std::string key = IniValues::name("Ware%zu", good);
        goodsFlags[good] = goodsClass(ini.texts("Warenliste", key.c_str(), 4));
    }

    ini.ints("Bauquotient_Mod", "Neubauwert", newBuildValue, 4000);
    // Raises small, zero and negative values to 10.
    for (std::int32_t& value : newBuildValue) {
        value = std::max(value, 10);
    }

    factor = ini.realValue("Data", "Faktor", 1.0f);
    for (std::size_t good = 0; good < Database::kGoodCount; ++good) {
        const float perHead = ini.realValue("Warenverbrauch", IniValues::name("Ware%zu_Verbrauch", good).c_str(), 0.0f);
        // Stored in hundredths. Adding 0.75 before cutting off rounds up from a fraction of about
        // a quarter: with factor 1, a use of 0.025 gives 3.25 and is stored as 3, while 0.022
        // gives 2.95 and is stored as 2. The factor must be read before this loop.
        consumption[good] = static_cast<std::uint16_t>(truncateToInt(factor * 100.0f * perHead + 0.75f));
    }

    for (std::size_t business = 0; business < Database::kGoodCount; ++business) {
        // The line holds the workers and the output of a whole building; the output per worker is
        // the quotient, cut towards zero. Workers 30 and output 100 give 3. No workers gives 0
        // instead of a division by zero, and an absent line counts as 1 and 1.
        std::array<std::int32_t, 2> line{};
        ini.ints("Produktion", IniValues::name("Betrieb%zu", business).c_str(), line, 1);
        workersPerBuilding[business] = static_cast<std::uint8_t>(line[0]);
        // In 64 bits: the lowest integer over -1 does not overflow.
        productionPerWorker[business] =
            line[0] == 0 ? 0 : static_cast<std::uint16_t>(std::int64_t{line[1]} / std::int64_t{line[0]});
    }

    for (std::size_t good = 0; good < Database::kGoodCount; ++good) {
        const std::string key = IniValues::name("Ware%zu_GB", good);
        basicNeedNormal[good] = static_cast<std::uint16_t>(ini.uintValue("Grundbedarf_Normal", key.c_str(), 0));
        basicNeedShipyard[good] = static_cast<std::uint16_t>(ini.uintValue("Grundbedarf_Werft", key.c_str(), 0));
        minimumAmount[good] = static_cast<std::uint8_t>(ini.uintValue("Minimalmengen", IniValues::name("Ware%zu", good).c_str(), 1));
    }

    for (std::size_t good = 0; good < Database::kGoodCount; ++good) {
        // Cleared first, so a second read leaves no pairs from the one before.
        rawGoods[good].fill(Database::kNoGood);
        rawAmounts[good].fill(0);
        const std::string key = IniValues::name("Ware%zu_Bedarf", good);
        std::array<std::int32_t, 8> goodsList{};
        std::array<float, 8> amountList{};
        // The same line is read twice because it mixes types: the even places hold goods as
        // integers, the odd places amounts as fractions. Eight values make four pairs, so
        // kRawSlots must not exceed 4 unless both arrays grow.
        ini.ints("Rohstoffbedarf", key.c_str(), goodsList, -1);
        ini.reals("Rohstoffbedarf", key.c_str(), amountList, 0.0f);
        std::size_t filled = 0;
        for (std::size_t pair = 0; pair < kRawSlots; ++pair) {
            const std::int32_t raw = goodsList[pair * 2];
            const float amount = amountList[pair * 2 + 1];
            // A missing pair reads as good -1 and is skipped, and so is an amount of zero or less.
            if (raw >= 0 && raw < Database::kNoGood && amount > 0.0f) {
                rawGoods[good][filled] = static_cast<std::uint8_t>(raw);
                // Amounts are kept in 64ths: 0.5 becomes 32 and 1.25 becomes 80. An amount has to
                // stay below 4 to fit the byte, and one below 1/64 is stored as 0.
                rawAmounts[good][filled] = static_cast<std::uint8_t>(truncateToInt(amount * 64.0f));
                ++filled;
            }
        }
    }

    for (std::size_t business = 0; business < kBusinesses; ++business) {
        const std::string key = IniValues::name("Betrieb%zu", business);
        // Missing goods values read as -1 here and for the buildings, but as 255 for the upgrades.
        businessCosts[business] = readCost(ini, "Bauplatzkosten", "Baukosten Betriebe", key.c_str(), -1);
    }
    for (std::size_t building = 0; building < kTownBuildings; ++building) {
        buildingCosts[building] = readCost(ini, "Hausbau Kosten", "Hausbau Waren", kBuildingKeys[building], -1);
    }
    for (std::size_t upgrade = 0; upgrade < kUpgrades; ++upgrade) {
        upgradeCosts[upgrade] = readCost(ini, "AusbauKosten", "AusbauWaren", kUpgradeKeys[upgrade], 255);
    }

    for (std::size_t good = 0; good < Database::kGoodCount; ++good) {
        buildQuotientMod[good] = ini.realValue("Bauquotient_Mod", IniValues::name("Ware%zu_MOD", good).c_str(), 1.0f);
    }
    ini.reals("Data", "Lagermiete", storageRent, 0.1f);
    barrelSize = static_cast<std::uint16_t>(ini.uintValue("Data", "1Fass", 1000));
    startFactories = static_cast<std::uint16_t>(ini.uintValue("Data", "StartFabriken", 20));
    // Byte fields hold 0 to 255 and the 16-bit ones up to 65535. The casts do not limit a value,
    // so the ini has to stay within these ranges.
    tenants = static_cast<std::uint8_t>(ini.uintValue("Data", "Mieter", 100));
    baseCosts = static_cast<std::uint8_t>(ini.uintValue("Data", "Grundkosten", 50));
    wage = static_cast<std::uint8_t>(ini.uintValue("Data", "Lohn", 5));
    guardWage = static_cast<std::uint8_t>(ini.uintValue("Data", "WachmannLohn", 5));
    administratorWage = static_cast<std::uint8_t>(ini.uintValue("Data", "VerwalterLohn", 50));
    stockDays = static_cast<std::uint8_t>(ini.uintValue("Data", "VorratTage", 15));
    convoyStaticTrader = static_cast<std::uint8_t>(ini.uintValue("Data", "ConvoyStaticTrader", 2));
    convoyDynamicTrader = static_cast<std::uint8_t>(ini.uintValue("Data", "ConvoyDynamicTrader", 2));
    saleTime = static_cast<std::uint16_t>(ini.uintValue("Time", "Verkaufszeit", 64));
    purchaseTime = static_cast<std::uint16_t>(ini.uintValue("Time", "Einkaufszeit", 64));
    portTime = static_cast<std::uint16_t>(ini.uintValue("Time", "Hafenzeit", 128));
    aiConvoySizeInterval = static_cast<std::uint16_t>(ini.uintValue("Time", "KiUpdateConvoySize", 7680));
    minAreaFactor = static_cast<std::uint16_t>(ini.uintValue("Data", "MinAreaFactor", 10));
    basicCapacity = static_cast<std::uint16_t>(ini.uintValue("Data", "BasicCapacity", 1000));

    cart.capacity = static_cast<std::uint16_t>(ini.uintValue("Cart", "Capacity", 100));
    cart.dailyCosts = ini.uintValue("Cart", "DailyCosts", 20);
    cart.constructionCostsWorker = ini.uintValue("Cart", "ConstructionCostsWorker", 5000);
    cart.constructionCostsMaterial = ini.uintValue("Cart", "ConstructionCostsMaterial", 3000);
    cart.constructionTime = static_cast<std::uint8_t>(ini.uintValue("Cart", "ConstructionTime", 10));
    cart.constructionGoods.fill(Database::kNoGood);
    cart.constructionAmounts.fill(0);
    // Holds two values for each cart slot, so it must grow along with constructionGoods.
    std::array<std::int32_t, 16> cartGoods{};
    ini.ints("Cart", "ConstructionGoods", cartGoods, 0);
    std::size_t filled = 0;
    for (std::size_t pair = 0; pair < cart.constructionGoods.size(); ++pair) {
        const std::int32_t good = cartGoods[pair * 2];
        const std::int32_t amount = cartGoods[pair * 2 + 1];
        // Missing values read as 0, which is a valid good, so here it is the amount test that
        // drops a missing pair. A line of 2, 50, 5, 0, 7, 10 stores goods 2 and 7 with amounts 50
        // and 10.
        if (good >= 0 && good < Database::kNoGood && amount >= 1) {
            cart.constructionGoods[filled] = static_cast<std::uint8_t>(good);
            cart.constructionAmounts[filled] = static_cast<std::uint16_t>(amount);
            ++filled;
        }
    }

    for (std::size_t region = 0; region < kRegions; ++region) {
        // Kept as a signed integer exactly as read, with no check against the number of goods.
        regionalGood[region] = ini.intValue("Regionalwaren", IniValues::name("Region%zu", region).c_str(), 18);
    }
}

// The slot comes first here, while the table is indexed by good first. Since used slots are packed
// to the front, a caller can stop at the first kNoGood.
std::uint8_t TradeSystemData::rawGood(std::uint32_t slot, std::uint32_t good) const
{
    return slot < kRawSlots && good < Database::kGoodCount ? rawGoods[good][slot] : Database::kNoGood;
}

std::uint32_t TradeSystemData::rawAmount(std::uint32_t slot, std::uint32_t good, std::uint32_t amount) const
{
    if (slot >= kRawSlots || good >= Database::kGoodCount) {
        return 0;
    }
    // Shifting by 6 undoes the scale of 64 and rounds down: a stored 80 for an amount of 10 gives
    // 800 / 64 = 12. The product is formed in 64 bits, so a large amount does not wrap before the
    // shift.
    return static_cast<std::uint32_t>((std::uint64_t{rawAmounts[good][slot]} * amount) >> 6);
}

// Businesses take the lowest type numbers and town buildings follow directly, so type kBusinesses
// + 4 is buildingCosts[4], the town hall. The pointer leads into this object and must not outlive
// it; a later read changes the record behind it. Null means the type has no cost record.
const CostRecord* TradeSystemData::constructionCost(std::uint32_t buildingType) const
{
    if (buildingType < kBusinesses) {
        return &businessCosts[buildingType];
    }
    if (buildingType < kBusinesses + kTownBuildings) {
        return &buildingCosts[buildingType - kBusinesses];
    }
    return nullptr;
}

} // namespace Shared
