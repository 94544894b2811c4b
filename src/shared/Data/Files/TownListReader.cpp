/*
 * Turns ini values into the town records held by DataMgr. The town list goes first: it sizes the
 * records, publishes the town count to the town bit sets, then adds list flags, start sets,
 * production goods and finally the links between towns. The details pass walks the records that
 * exist by then and fills in positions, region, assets and three further flags. Values that name a
 * town are compared with the count before they serve as an index.
 */
#include "shared/Data/Files/TownListReader.h"

#include "core/Report.h"
#include "core/StringDatabase.h"
#include "database/TownMap/TownSiteSet.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/IniValues.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Shared {

namespace {

constexpr std::uint32_t kCountrywayValues = 5;
constexpr std::uint32_t kWayTownA = 0;
constexpr std::uint32_t kWayTownB = 1;
constexpr std::uint32_t kWayTownValue = 4;
constexpr std::uint32_t kProductionSkipped = 2; // the first two values of a "Town%u" line

// A list of the town list with one entry per town (-1 where the line ends early).
std::vector<std::uint32_t> listedTowns(const IniValues& ini, const char* section, const char* key, std::size_t count,
                                       bool* present = nullptr)
{
    std::vector<std::uint32_t> values(count);
    // A missing or short line leaves 0xFFFFFFFF in the gaps. That is above the highest allowed
    // town count, so the callers' range test drops it.
    const bool found = ini.uints(section, key, values, 0xFFFFFFFFu);
    if (present != nullptr) {
        *present = found;
    }
    return values;
}

} // namespace

void TownListReader::readTownList(DataMgr& data, const IniValues& ini)
{
    const std::uint32_t count = ini.uintValue("Data", "towns", 0);
    if (count > DataMgr::kMaxTowns) {
        CORE_ERROR(DataMgr::kRuleTableErrorCode, "Shared::TownListReader::readTownList",
                   "/ini/townlist.ini names %u towns; town indexes are bytes, at most %u towns", count,
                   DataMgr::kMaxTowns);
    }
    // The upper limit keeps a town's goods within its productionGoods array, and a negative
    // setting counts as 0.
    const auto perTown = static_cast<std::uint32_t>(
        std::clamp<std::int32_t>(ini.intValue("Data", "production_per_town", 0), 0, TownData::kMaxProductionGoods));

    // Records are replaced, not merged, so flags and neighbours of an earlier read are gone before
    // the lists below add theirs.
    data.towns.assign(count, TownData());
    data.initialTownOrder.assign(count, DataMgr::kNoTown);
    const auto isTown = [count](std::uint32_t value) { return value < count; };
    // Once per process: the town bit sets of the game-state database are sized from it.
    Database::TownSiteSet::setSiteCount(count);

    for (const std::uint32_t town : listedTowns(ini, "Townlist1", "List", count)) {
        if (isTown(town)) {
            data.towns[town].townFlags |= TownData::kFlagTownlist1;
        }
    }

    const std::vector<std::uint32_t> initial = listedTowns(ini, "Initial", "List", count);
    // Entries keep their position: with 40 towns, a line of 4, 999, 7 gives 4, kNoTown, 7 and the
    // gap stays open.
    for (std::size_t position = 0; position < initial.size(); ++position) {
        if (isTown(initial[position])) {
            data.initialTownOrder[position] = static_cast<std::uint8_t>(initial[position]);
        }
    }

    for (std::size_t set = 0; set < DataMgr::kScenarioSets; ++set) {
        bool present = false;
        const std::string key = IniValues::name("Scenario%zu", set + 1);
        const std::vector<std::uint32_t> members = listedTowns(ini, "Initial", key.c_str(), count, &present);
        // An absent scenario line keeps the set already in DataMgr; a present one replaces it,
        // even if it names no valid town.
        if (!present) {
            continue;
        }
        data.scenarioTownSets[set] = 0;
        for (const std::uint32_t town : members) {
            // Bit n of the 64-bit set stands for town n, so towns 0, 3 and 5 give 41. Shifting by
            // 64 or more would be undefined, so higher towns are left out.
            if (isTown(town) && town < 64) {
                data.scenarioTownSets[set] |= std::uint64_t{1} << town;
            }
        }
    }

    for (const std::uint32_t town : listedTowns(ini, "Importtowns", "List", count)) {
        if (isTown(town)) {
            data.towns[town].townFlags |= TownData::kFlagImport;
        }
    }

    for (std::uint32_t town = 0; town < count; ++town) {
        std::vector<std::uint32_t> line(perTown + kProductionSkipped);
        ini.uints("Data", IniValues::name("Town%u", town).c_str(), line, 0xFFFFFFFFu);
        std::size_t filled = 0;
        // Valid goods close up to the front and the rest stays kNoGood. With three goods per town,
        // a line of 9, 9, 4, 4294967295, 2 stores 4 and 2.
        for (std::size_t i = kProductionSkipped; i < line.size(); ++i) {
            if (line[i] < Database::kGoodCount) {
                data.towns[town].productionGoods[filled++] = static_cast<std::uint8_t>(line[i]);
            }
        }
    }

    readCountryways(data, ini);
}

// Reads countryway01, countryway02 and so on up to the first missing key, so a gap in the
// numbering ends the list. Each link is entered in both towns, and this must run after the town
// count is published.
void TownListReader::readCountryways(DataMgr& data, const IniValues& ini)
{
    const std::size_t count = data.towns.size();
    for (std::uint32_t way = 1;; ++way) {
        std::vector<std::uint32_t> values(kCountrywayValues);
        if (!ini.uints("Countrytowns", IniValues::name("countryway%02u", way).c_str(), values, 0xFFFFFFFFu)) {
            break;
        }
        const std::uint32_t a = values[kWayTownA];
        const std::uint32_t b = values[kWayTownB];
        if (a < count && b < count) {
            // The sets take only towns below the published town count.
            data.towns[a].landNeighbours.set(b);
            data.towns[b].landNeighbours.set(a);
        }
        // Tested apart from the two ends, so this town gets its flag even where an end is out of
        // range.
        if (values[kWayTownValue] < count) {
            data.towns[values[kWayTownValue]].townFlags |= TownData::kFlagWayTown;
        }
    }
}

void TownListReader::readTownDetails(DataMgr& data, const IniValues& ini)
{
    Core::StringDatabase& strings = *Core::StringDatabase::instance();
    for (std::size_t index = 0; index < data.towns.size(); ++index) {
        TownData& town = data.towns[index];
        const std::string section = IniValues::name("Stadt%zu", index);
        const char* s = section.c_str();

        town.approachX = static_cast<std::int16_t>(ini.uintValue(s, "AnfahrtXPos", 0));
        town.approachY = static_cast<std::int16_t>(ini.uintValue(s, "AnfahrtYPos", 0));
        std::array<float, 3> symbol{};
        ini.reals(s, "StadtSymbolPos", symbol, 0.0f);
        town.symbolPosition = {symbol[0], symbol[1], symbol[2], 0.0f};
        town.minimapX = static_cast<std::int16_t>(ini.uintValue(s, "MinimapSymbolXPos", 0));
        town.minimapY = static_cast<std::int16_t>(ini.uintValue(s, "MinimapSymbolYPos", 0));
        town.region = ini.uintValue(s, "Region", 0);
        town.townType = ini.uintValue(s, "TownType", 0);
        town.seaDirection = static_cast<std::uint8_t>(ini.uintValue(s, "AusrichtungDesMeeres", 0) & 7);
        town.climate = static_cast<std::uint8_t>(ini.uintValue(s, "Klima", 0));
        town.symbolAsset = strings.intern(ini.text(s, "SymbolAsset", "invalid").c_str());
        town.terrainAsset = strings.intern(ini.text(s, "TerrainAsset", "defaultlevel").c_str());
        ini.reals(s, "TerrainOffset", town.terrainOffset, 0.0f);
        town.parameterSet = strings.intern(ini.text(s, "ParameterSet", "set_default_town").c_str());

        // Changes one bit and leaves the others, so the flags set by the town list survive this
        // pass.
        const auto setFlag = [&town](std::uint32_t flag, bool on) {
            town.townFlags = on ? town.townFlags | flag : town.townFlags & ~flag;
        };
        // Just the value 1 means a river, while the next two keys accept any nonzero value.
        setFlag(TownData::kFlagRiver, ini.uintValue(s, "AmFluss", 0) == 1);
        setFlag(TownData::kFlagClosedWall, ini.uintValue(s, "ClosedWall", 0) != 0);
        setFlag(TownData::kFlagNoHarbour, ini.uintValue(s, "NoHarbour", 0) != 0);
    }
}

} // namespace Shared
