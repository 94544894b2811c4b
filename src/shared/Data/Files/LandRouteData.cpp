/*
 * Loads the overland network in two passes over two ini files. The first creates one entry and two
 * empty routes for each countryway line; the second fills the routes with points and gives each
 * point a value. The passes are tied together by position only: way k owns routes 2k and 2k + 1,
 * so the three lists must keep their order and sizes in step.
 */
#include "shared/Data/Files/LandRouteData.h"

#include "shared/Data/Files/IniValues.h"
#include "shared/Truncate.h"

#include <array>

namespace Shared {

namespace {

// The nine values of a countryway line.
enum WayValue : std::size_t { TownA, TownB, RegionA, RegionB, WayTown, TownC, TownD, KindA, KindB, kWayValues };

// The bound is the town count stated by the file itself, not the size of the town table.
std::uint8_t townIndex(std::int32_t value, std::int32_t fileTowns)
{
    return value < 0 || value >= fileTowns ? CountrywayEntry::kNoTown : static_cast<std::uint8_t>(value);
}

std::uint8_t region(std::int32_t value)
{
    return value < 0 || value > 7 ? CountrywayEntry::kNoRegion : static_cast<std::uint8_t>(value);
}

// Out-of-range kinds become the ordinary kind 0, whereas towns and regions have a marker for none.
std::uint8_t kind(std::int32_t value) { return value < 0 || value > 2 ? 0 : static_cast<std::uint8_t>(value); }

// A point coordinate: truncated to 32 bits (beyond them the nearest end, NaN 0), then its low 16.
std::uint16_t coordinate(float value) { return static_cast<std::uint16_t>(truncateToInt(value)); }

} // namespace

void LandRouteData::readCountryways(const IniValues& ini, std::size_t townTableCount)
{
    countryways.clear();
    routes.clear();
    routeValues.clear();
    wayTownBits.clearAllWords();
    wayTownBits.updateEmpty();
    wayTownBits.clearChangedWords();

    // Without a town count every index is out of range, so all towns of all ways become kNoTown.
    const auto fileTowns = static_cast<std::int32_t>(ini.intValue("Data", "towns", 0));
    for (std::uint32_t key = 1;; ++key) {
        std::array<std::int32_t, kWayValues> values{};
        // Entries missing from a short line read as -1, which the helpers below turn into no town,
        // no region or kind 0. The first absent key ends the list.
        if (!ini.ints("Countrytowns", IniValues::name("countryway%02u", key).c_str(), values, -1)) {
            break;
        }
        CountrywayEntry entry;
        entry.townA = townIndex(values[TownA], fileTowns);
        entry.townB = townIndex(values[TownB], fileTowns);
        entry.kindA = kind(values[KindA]);
        entry.kindB = kind(values[KindB]);
        entry.regionA = region(values[RegionA]);
        entry.regionB = region(values[RegionB]);
        entry.townC = townIndex(values[TownC], fileTowns);
        entry.townD = townIndex(values[TownD], fileTowns);
        entry.wayTown = townIndex(values[WayTown], fileTowns);
        // The town table may be smaller than the file's town count, so the index is tested again
        // before the unchecked set. The entry keeps its way town even when no bit is set.
        if (entry.wayTown != CountrywayEntry::kNoTown && entry.wayTown < townTableCount) {
            wayTownBits.setUnchecked(entry.wayTown);
            wayTownBits.updateEmpty();
        }
        countryways.push_back(entry);
        // Both directions are added with the entry, which keeps the route count at twice the
        // countryway count.
        routes.push_back(Core::makeRef<Database::Route>());
        routes.push_back(Core::makeRef<Database::Route>());
    }
}

void LandRouteData::readHighways(const IniValues& ini)
{
    // Sized to match the routes and emptied, so that a skipped way still has its two value lists.
    routeValues.assign(routes.size(), {});
    for (std::size_t way = 0; 2 * way + 1 < routes.size(); ++way) {
        Database::Route* forward = routes[2 * way].get();
        Database::Route* backward = routes[2 * way + 1].get();
        if (forward == nullptr || backward == nullptr) {
            continue;
        }
        // Highway sections count from 0 but countryway keys from 1: "countryway01" is entry 0 and
        // takes its points from "highway00".
        const std::string section = IniValues::name("highway%02zu", way);
        std::vector<float>& values = routeValues[2 * way];
        for (std::uint32_t p = 0; p < kMaxHighwayPoints; ++p) {
            std::array<float, 3> point{};
            if (!ini.reals(section.c_str(), IniValues::name("pos%02u", p).c_str(), point, 0.0f)) {
                break;
            }
            // Points are appended, which is why the new routes of readCountryways are needed
            // first. The third number of the line goes to the value list; a coordinate of 70000.9
            // is stored as 4464.
            forward->points().push_back({coordinate(point[0]), coordinate(point[1])});
            values.push_back(point[2]);
        }
        // The way back is the same points and values reversed, so point i of one direction is
        // point n - 1 - i of the other.
        backward->points().assign(forward->points().rbegin(), forward->points().rend());
        routeValues[2 * way + 1].assign(values.rbegin(), values.rend());
    }
    trekSpeed = ini.realValue("SeaMapData", "TrekSpeed", 5.0f);
    trekDailyCosts = ini.uintValue("SeaMapData", "TrekDailyCosts", 10);
}

const CountrywayEntry* LandRouteData::countryway(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= countryways.size()) {
        return nullptr;
    }
    return &countryways[static_cast<std::size_t>(index)];
}

} // namespace Shared
