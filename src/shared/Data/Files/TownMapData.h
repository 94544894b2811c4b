#pragma once
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Geometry/Vector2.h"
#include "database/TownMap/RoadSpline.h"
#include "shared/Data/Files/DecoObjectData.h"
#include "shared/Data/Files/PredefPosition.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Shared {

class IniValues;

// The fixed geometry of every town's map, read from "/ini/townmap%02d.ini" per town: coast lines,
// main roads, market road, building plots, walls and outer walls, locks, quay wall as road
// splines; the town buildings' positions, market stands, cranes, piers and sites; anchor points;
// decorations. All towns share each list, town after town: lists with a fixed count per town are
// indexed by town, the others through per-town start entries that end with a closing entry.
struct TownMapData {
    static constexpr std::uint32_t kLayoutVersion = 0;

    // Spline kinds.
    static constexpr std::uint32_t kCoast0 = 0;
    static constexpr std::uint32_t kCoast1 = 1;
    static constexpr std::uint32_t kMain0 = 2;
    static constexpr std::uint32_t kMain2 = 4;
    static constexpr std::uint32_t kWall = 7;
    static constexpr std::uint32_t kOuterWall = 8;
    static constexpr std::uint32_t kQuayWall = 9;
    static constexpr std::uint32_t kPredefLot = 11;
    static constexpr std::uint32_t kMarket = 12;
    static constexpr std::uint32_t kLock = 13;

    static constexpr std::uint32_t kCoastsPerTown = 2;
    static constexpr std::uint32_t kMainsPerTown = 3;
    static constexpr std::uint32_t kWallsPerTown = 4;
    // Town building types 23 to 33 take slots 0 to 10; the trader's office (47) slot 11.
    static constexpr std::uint32_t kPredefPerTown = 12;
    static constexpr std::uint32_t kFirstTownBuilding = Database::BuildingType::kTownHall;
    static constexpr std::uint32_t kLastTownBuilding = Database::BuildingType::kLastPredefined;
    static constexpr std::uint32_t kTraderOffice = Database::BuildingType::kTraderOffice;
    static constexpr std::uint32_t kTraderOfficeSlot = 11;
    // Market stands, cranes, piers, predefined sites (building types 19 to 22).
    static constexpr std::uint32_t kSiteKinds = 4;
    static constexpr std::uint32_t kFirstSiteBuilding = Database::BuildingType::kTownMarketStand;

    static constexpr const char* kSection = "TownMap";
    static constexpr std::uint32_t kMaxSplinePoints = 1000;
    static constexpr std::uint32_t kMaxPredefLots = 255;
    static constexpr std::uint32_t kMaxPredefLotPoints = 256;
    static constexpr std::uint32_t kMaxLocks = 32767;
    static constexpr std::uint32_t kMaxAnchors = 1024;
    static constexpr std::uint32_t kDecoGroups = 250;
    // An anchor line's first value below this ends the town's anchors.
    static constexpr float kNoAnchor = -99999.0f;

    using SplineRef = Core::RefPtr<Database::RoadSpline>;
    using Splines = std::vector<SplineRef>;

    // Before the first town: room for the towns' positions, their empty site lists, and the
    // anchors down to the placeholder.
    void prepare(std::uint32_t townCount);
    // Appends one town's map; missing keys end lists, nothing fails.
    void read(const IniValues& ini, std::uint32_t town);
    // After the last town: the closing entries of the anchor and lock starts.
    void finish();

    // The town's coast line (0, 1), main road (2 to 4) or market road (12); null for any other
    // kind and beyond the lists.
    Database::RoadSpline* spline(std::uint32_t town, std::uint32_t kind) const;
    // The fixed position of a town building (types 23 to 33) or the trader's office (47); none
    // for any other type and beyond the list.
    std::optional<PredefPosition> predefPosition(std::uint32_t town, std::uint32_t buildingType) const;
    // An empty spline: no points, number none.
    static SplineRef newSpline();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.coastSplines, self.mainSplines, self.marketSplines, self.wallSplines, self.outerWallSplines,
                self.lockSplines, self.lockStart, self.quayWallSplines, self.predefPositions, self.siteObjects,
                self.decoObjects, self.predefLots, self.anchorStart, self.anchors);
    }

    Splines coastSplines;     // town x 2 + n
    Splines mainSplines;      // town x 3 + n
    Splines marketSplines;    // town
    Splines wallSplines;      // town x 4 + wall
    Splines outerWallSplines; // town x 4 + wall
    Splines lockSplines;
    std::vector<std::uint32_t> lockStart; // per town, and the count after the last
    Splines quayWallSplines;              // town
    std::vector<PredefPosition> predefPositions;          // town x 12 + slot
    std::vector<std::vector<PredefPosition>> siteObjects; // town x 4 + kind
    std::vector<std::vector<DecoObjectData>> decoObjects; // town
    std::vector<Splines> predefLots;                      // town
    std::vector<std::uint16_t> anchorStart;               // per town, and the count after the last
    std::vector<Database::Vector2> anchors = {Database::Vector2{}}; // entry 0 a placeholder
};

} // namespace Shared
