#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Route.h"
#include "database/TownMap/TownSiteSet.h"
#include "services/serialization/Fields.h"
#include "shared/Data/Files/CountrywayEntry.h"

#include <cstdint>
#include <vector>

namespace Shared {

class IniValues;

// The overland connections on which treks travel: the countryways of "/ini/townlist.ini", one
// route per direction for each with its points from "/ini/highway.ini" (route 2k runs from
// townA to townB of countryway k, 2k + 1 back), a value per route point, and the trek speed and
// daily costs. Which ways are open is state of the running world.
struct LandRouteData {
    static constexpr std::uint32_t kLayoutVersion = 3; // 0 lacks routes, 1 their values, 2 the trek values
    static constexpr std::uint32_t kMaxHighwayPoints = 255;

    // The countryways; the record is cleared first. The town table's count bounds the way towns.
    void readCountryways(const IniValues& ini, std::size_t townTableCount);
    // The route points, values and trek constants; after the countryways.
    void readHighways(const IniValues& ini);

    // Null for an index out of range.
    const CountrywayEntry* countryway(std::int32_t index) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.countryways, self.wayTownBits);
        if (version >= 1) {
            v.field(self.routes);
        }
        if (version >= 2) {
            v.field(self.routeValues);
        }
        v.since(version, 3, self.trekSpeed, 5.0f);
        v.since(version, 3, self.trekDailyCosts, std::uint32_t{10});
        v.onLoad(self, [](auto& data) { data.wayTownBits.updateEmpty(); });
    }

    Database::TownSiteSet wayTownBits; // towns named as a way town
    std::vector<CountrywayEntry> countryways;
    std::vector<Core::RefPtr<Database::Route>> routes;
    std::vector<std::vector<float>> routeValues; // one per route, in point order
    float trekSpeed = 5.0f;
    std::uint32_t trekDailyCosts = 10;
};

} // namespace Shared
