/*
 * Collects references to the road splines that belong to the observed town, some from the town's
 * own map and some from the static rules, and offers two colour conversions. bind starts from an
 * empty set and stops at the first source that is absent, so whatever it could not reach stays
 * null.
 */
#include "client/View/Helper/TownSplines.h"
#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/State/StateMgr.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cmath>

namespace Client {

TownSplines::TownSplines() = default;
TownSplines::~TownSplines() = default;

void TownSplines::clear()
{
    coast0.reset();
    coast1.reset();
    gateSplinesA.fill({});
    gateSplinesB.fill({});
    quaySpline.reset();
    others.clear();
}

void TownSplines::bind(ClientData* client)
{
    StateMgr* state = client != nullptr ? client->getStateMgr() : nullptr;
    Database::Town* town = state != nullptr ? state->observation().town() : nullptr;
    // Cleared before the early returns, so no spline of the previous town survives when there is
    // no town or no rules.
    clear();
    if (town == nullptr) {
        return;
    }
    for (std::size_t slot = 0; slot < kGateSlots; ++slot) {
        gateSplinesA[slot] = SplineRef(town->map.gateSpline(slot));
        // The town numbers its gate splines 0 to 7: 0 to 3 go to the first array, 4 to 7 to the
        // second.
        gateSplinesB[slot] = SplineRef(town->map.gateSpline(kGateSlots + slot));
    }
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(client);
    if (rules == nullptr) {
        return;
    }
    // The static lists are indexed by the town's index, which the host sends: each lookup is
    // bound-checked and an index beyond the lists gives no spline.
    const Shared::TownMapData& maps = rules->townMaps;
    coast0 = SplineRef(maps.spline(town->index, Shared::TownMapData::kCoast0));
    coast1 = SplineRef(maps.spline(town->index, Shared::TownMapData::kCoast1));
    if (town->index < maps.quayWallSplines.size()) {
        quaySpline = maps.quayWallSplines[town->index];
    }
    for (const std::uint32_t kind : {Shared::TownMapData::kMarket, Shared::TownMapData::kMain0,
                                     Shared::TownMapData::kMain0 + 1, Shared::TownMapData::kMain2}) {
        if (Database::RoadSpline* spline = maps.spline(town->index, kind)) {
            others.emplace_back(spline);
        }
    }
}

void reorderColour(float* destination, const float* source, bool keep)
{
    if (keep) {
        std::copy_n(source, 4, destination);
        return;
    }
    // All four are read before the first write, so this reordering also works in place: (0.1, 0.2,
    // 0.3, 0.4) becomes (0.4, 0.1, 0.2, 0.3).
    const float last = source[3];
    const float first = source[0];
    const float second = source[1];
    const float third = source[2];
    destination[0] = last;
    destination[1] = first;
    destination[2] = second;
    destination[3] = third;
}

std::uint32_t packColour(const float* colour)
{
    std::uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        // A NaN would pass through clamp, and converting it to an integer is undefined, so it
        // counts as 0. The fraction is cut off: (1, 0.5, 0, 1) gives 0xFF7F00FF.
        const float value = std::isnan(colour[i]) ? 0.0f : std::clamp(colour[i], 0.0f, 1.0f);
        packed = (packed << 8) | static_cast<std::uint32_t>(value * 255.0f);
    }
    return packed;
}

} // namespace Client
