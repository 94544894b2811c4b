/*
 * Reads the map geometry of one town after another into lists that all towns share, and looks
 * entries up again by town number. The order of calls is prepare, then read for towns 0, 1, 2 and
 * so on without a gap, then finish. Most lists grow by appending, so a town's place in them
 * follows from the order of the reads, not from the number passed in. Fixed-count lists therefore
 * get an entry even where the ini has none, and lists of varying length record where each town
 * starts.
 */
#include "shared/Data/Files/TownMapData.h"

#include "shared/Data/Files/BuildingData.h"
#include "shared/Data/Files/IniValues.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace Shared {

namespace {

// A point line: x, height, y, flag, tangent x, tangent y.
using PointLine = std::array<float, 6>;

enum class PointEnd {
    MissingKey, // the first missing key ends the list
    ZeroFlag,   // a fourth value of 0 ends it (a missing key reads as zeros)
};

// The fourth value of a position line, cut towards zero into a byte.
std::uint8_t truncatedByte(float value)
{
    // Converting a float outside the int32 range is undefined, so such values give 0; the negated
    // test catches NaN too. Others wrap into the byte: 258.9 becomes 2 and -1.5 becomes 255.
    if (!(std::fabs(value) < 2147483648.0f)) {
        return 0;
    }
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

// Appends the points of "<prefix>_pos%u" 0, 1, ... to the spline.
void readPoints(const IniValues& ini, const std::string& prefix, std::uint32_t maxPoints, PointEnd end,
                Database::RoadSpline& spline)
{
    for (std::uint32_t point = 0; point < maxPoints; ++point) {
        const std::string key = prefix + "_pos" + std::to_string(point);
        PointLine line = {};
        const bool present = ini.reals(TownMapData::kSection, key.c_str(), line, 0.0f);
        // With MissingKey the fourth value has no effect, so a present line of zeros is still a
        // point. With ZeroFlag such a line ends the list.
        if (end == PointEnd::MissingKey ? !present : line[3] == 0.0f) {
            return;
        }
        // Height and flag are not passed on; the spline takes the ground position and the tangent.
        spline.appendPoint({line[0], line[2]}, {line[4], line[5]});
    }
}

// The result is never null: without a first point it is an empty spline of the given kind, which
// still fills its place in a fixed-count list.
TownMapData::SplineRef readSpline(const IniValues& ini, const std::string& prefix, std::uint32_t kind,
                                  std::uint32_t maxPoints, PointEnd end)
{
    TownMapData::SplineRef spline = TownMapData::newSpline();
    spline->reset(0, kind);
    readPoints(ini, prefix, maxPoints, end, *spline);
    return spline;
}

// Four values: the position and the byte.
std::optional<PredefPosition> readPosition(const IniValues& ini, const char* key)
{
    std::array<float, 4> values = {};
    const bool present = ini.reals(TownMapData::kSection, key, values, 0.0f);
    if (!present) {
        return std::nullopt;
    }
    return PredefPosition{values[0], values[1], values[2], truncatedByte(values[3])};
}

} // namespace

TownMapData::SplineRef TownMapData::newSpline() { return Core::makeRef<Database::RoadSpline>(); }

void TownMapData::prepare(std::uint32_t townCount)
{
    predefPositions.reserve(static_cast<std::size_t>(townCount) * kPredefPerTown);
    siteObjects.assign(static_cast<std::size_t>(townCount) * kSiteKinds, {});
    // Anchor 0 is a placeholder, so the first town's anchors start at index 1.
    anchors.assign(1, Database::Vector2{});
}

void TownMapData::read(const IniValues& ini, std::uint32_t town)
{
    coastSplines.push_back(readSpline(ini, "coast0", kCoast0, kMaxSplinePoints, PointEnd::MissingKey));
    coastSplines.push_back(readSpline(ini, "coast1", kCoast1, kMaxSplinePoints, PointEnd::MissingKey));
    for (std::uint32_t road = 0; road < kMainsPerTown; ++road) {
        mainSplines.push_back(
            readSpline(ini, "main" + std::to_string(road), kMain0 + road, kMaxSplinePoints, PointEnd::MissingKey));
    }
    marketSplines.push_back(readSpline(ini, "market0", kMarket, kMaxSplinePoints, PointEnd::MissingKey));

    Splines& lots = predefLots.emplace_back();
    for (std::uint32_t group = 0; group < kMaxPredefLots; ++group) {
        SplineRef lot = readSpline(ini, "predef" + std::to_string(group), kPredefLot, kMaxPredefLotPoints,
                                   PointEnd::MissingKey);
        // Fewer than two points make no lot, and the first such group ends the list; later groups
        // are not looked at.
        if (lot->points().size() < 2) {
            break;
        }
        lots.push_back(std::move(lot));
    }

    for (std::uint32_t wall = 0; wall < kWallsPerTown; ++wall) {
        SplineRef spline =
            readSpline(ini, "wall" + std::to_string(wall), kWall, kMaxSplinePoints, PointEnd::MissingKey);
        spline->setSlot(static_cast<std::uint16_t>(wall));
        wallSplines.push_back(std::move(spline));
    }
    for (std::uint32_t wall = 0; wall < kWallsPerTown; ++wall) {
        SplineRef spline =
            readSpline(ini, "maxwall" + std::to_string(wall), kOuterWall, kMaxSplinePoints, PointEnd::ZeroFlag);
        spline->setSlot(static_cast<std::uint16_t>(wall));
        outerWallSplines.push_back(std::move(spline));
    }

    // Notes the start before this town's locks are added. Towns with 2, 0 and 1 locks give starts
    // 0, 2, 2, and finish adds 3, so town t owns the entries from lockStart[t] up to, but not
    // including, lockStart[t + 1].
    lockStart.push_back(static_cast<std::uint32_t>(lockSplines.size()));
    for (std::uint32_t lock = 0; lock < kMaxLocks; ++lock) {
        SplineRef spline = readSpline(ini, "lock" + std::to_string(lock), kLock, kMaxSplinePoints, PointEnd::ZeroFlag);
        if (spline->points().size() < 3) {
            break;
        }
        // A lock carries its town number as slot, whereas walls carry their number within the
        // town.
        spline->setSlot(static_cast<std::uint16_t>(town));
        lockSplines.push_back(std::move(spline));
    }

    quayWallSplines.push_back(readSpline(ini, "quaywall0", kQuayWall, kMaxSplinePoints, PointEnd::ZeroFlag));

    const std::size_t sites = static_cast<std::size_t>(town) * kSiteKinds;
    // Makes room where prepare was given a smaller town count than the towns now read.
    if (siteObjects.size() < sites + kSiteKinds) {
        siteObjects.resize(sites + kSiteKinds);
    }
    for (std::uint32_t kind = 0; kind < kSiteKinds; ++kind) {
        const char* name = BuildingData::kBuildingKeys[kFirstSiteBuilding + kind];
        for (std::uint32_t index = 0;; ++index) {
            const std::optional<PredefPosition> position = readPosition(ini, IniValues::name("%s%u", name, index).c_str());
            if (!position) {
                break;
            }
            siteObjects[sites + kind].push_back(*position);
        }
    }

    for (std::uint32_t type = kFirstTownBuilding; type <= kLastTownBuilding + 1; ++type) {
        // The extra last round stands for the trader's office, which puts it in slot 11 behind the
        // eleven building types. A missing key still adds a default position, or the slots of all
        // later towns would shift.
        const std::uint32_t keyType = type <= kLastTownBuilding ? type : kTraderOffice;
        predefPositions.push_back(readPosition(ini, BuildingData::kBuildingKeys[keyType]).value_or(PredefPosition{}));
    }

    anchorStart.push_back(static_cast<std::uint16_t>(anchors.size()));
    for (std::uint32_t anchor = 0; anchor < kMaxAnchors; ++anchor) {
        std::array<float, 2> point = {};
        ini.reals(kSection, IniValues::name("Anchor_%02u", anchor).c_str(), point, -100000.0f);
        // An absent line reads as -100000, below kNoAnchor, and so ends the list; just the first
        // value is tested.
        if (point[0] < kNoAnchor) {
            break;
        }
        anchors.push_back({point[0], point[1]});
    }

    std::vector<DecoObjectData>& decorations = decoObjects.emplace_back();
    for (std::uint32_t group = 0; group < kDecoGroups; ++group) {
        for (std::uint32_t index = 0;; ++index) {
            std::array<float, 16> values = {};
            if (!ini.reals(kSection, IniValues::name("DECO_%u_%u", group, index).c_str(), values, 0.0f)) {
                break;
            }
            DecoObjectData& deco = decorations.emplace_back();
            for (std::size_t row = 0; row < 4; ++row) {
                // The fourth value of each row in the file is dropped and replaced, which fixes
                // the last column at 0, 0, 0, 1.
                deco.transform[row] = {values[row * 4], values[row * 4 + 1], values[row * 4 + 2], row == 3 ? 1.0f : 0.0f};
            }
            deco.group = group;
        }
    }
}

void TownMapData::finish()
{
    anchorStart.push_back(static_cast<std::uint16_t>(anchors.size()));
    lockStart.push_back(static_cast<std::uint32_t>(lockSplines.size()));
}

// The pointer is borrowed; the list keeps its reference to the spline. Main road kind 4 of town 3
// is entry 3 * 3 + (4 - 2) = 11. Adding the kind directly works for coasts because their kinds are
// 0 and 1.
Database::RoadSpline* TownMapData::spline(std::uint32_t town, std::uint32_t kind) const
{
    const Splines* list = nullptr;
    std::size_t index = 0;
    if (kind == kCoast0 || kind == kCoast1) {
        list = &coastSplines;
        index = static_cast<std::size_t>(town) * kCoastsPerTown + kind;
    } else if (kind >= kMain0 && kind <= kMain2) {
        list = &mainSplines;
        index = static_cast<std::size_t>(town) * kMainsPerTown + (kind - kMain0);
    } else if (kind == kMarket) {
        list = &marketSplines;
        index = town;
    }
    return list != nullptr && index < list->size() ? (*list)[index].get() : nullptr;
}

// Type 30 of town 2 is entry 2 * 12 + 7 = 31. A building whose key was absent yields the default
// position, not an empty result, so a value here does not prove that the ini had one.
std::optional<PredefPosition> TownMapData::predefPosition(std::uint32_t town, std::uint32_t buildingType) const
{
    std::uint32_t slot = 0;
    if (buildingType >= kFirstTownBuilding && buildingType <= kLastTownBuilding) {
        slot = buildingType - kFirstTownBuilding;
    } else if (buildingType == kTraderOffice) {
        slot = kTraderOfficeSlot;
    } else {
        return std::nullopt;
    }
    const std::size_t index = static_cast<std::size_t>(town) * kPredefPerTown + slot;
    if (index >= predefPositions.size()) {
        return std::nullopt;
    }
    return predefPositions[index];
}

} // namespace Shared
