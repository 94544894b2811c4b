// The animals of town life and the rat catcher: where they are placed and when they come.
#include "client/View/Helper/CitizenMgr.h"

#include "client/ClientData.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"

namespace Client {

namespace {

// A building a rat can live at: on a street, with a road in front of it.
bool ratHome(const Database::Building& building, const Database::TownMap& roads)
{
    // The cast to unsigned lets one comparison reject both a road number past the end and a
    // negative one, since -1 becomes 65535.
    return building.onStreet() && static_cast<std::uint16_t>(building.road) < roads.segmentCount();
}

// Where pigs root: market streets, and alleys that do not start inside a building.
bool pigGround(const Database::TownMapContents& map, const Database::RoadSegment& road)
{
    const auto& points = road.points();
    // A road that passes has at least two points, so fillPigs can put a pig on it at piece 1, the
    // first piece it tries. The lookup of points[1] below relies on this too.
    if (points.size() <= 1) {
        return false;
    }
    if (road.type() == 12) {
        return true;
    }
    return road.type() == 6 && (points.size() == 2 || map.findBuildingAt(points[1]) == nullptr);
}

} // namespace

// Walks the buildings in list order and places at most one rat per building and call. With fewer
// homes than the target asks for, the group stays short until a later call, which starts at the
// first building again.
void CitizenMgr::fillRats(Objects* registry)
{
    if (!m_town) {
        return;
    }
    const Database::TownMap& roads = m_town->map.roads();
    for (const auto& building : m_town->buildings) {
        if (m_rats.size() >= m_targets.rats) {
            return;
        }
        if (!building || !ratHome(*building, roads)) {
            continue;
        }
        auto rat = Core::makeRef<Rat>();
        rat->place(*building);
        m_rats.push_back(rat);
        registerWalker(registry, *rat);
    }
}

Rat* CitizenMgr::spawnRat()
{
    // At least two buildings are needed: the draw below divides by count - 1, which must not be
    // zero.
    if (m_client == nullptr || !m_town || m_town->buildings.size() <= 1) {
        return nullptr;
    }
    const Database::TownMap& roads = m_town->map.roads();
    const auto count = static_cast<std::uint32_t>(m_town->buildings.size());
    // With 5 buildings r is 0 to 3, so the search starts at index 1 to 4 and walks down to 1
    // without wrapping. A start at 3 tries 3, 2 and 1, never 4, so the result can be null although
    // a home exists further up.
    const std::uint32_t r = random() % (count - 1);
    // The town's first building is left to the fill.
    for (std::uint32_t i = r + 1; i >= 1; --i) {
        const auto& building = m_town->buildings[i];
        if (!building || !ratHome(*building, roads)) {
            continue;
        }
        auto rat = Core::makeRef<Rat>();
        rat->place(*building);
        m_rats.push_back(rat);
        if (!m_junctionWeights.bound()) {
            m_junctionWeights.bindJunctionWeights(m_town.get());
        }
        return rat.get();
    }
    return nullptr;
}

// Returns true only when a new rat catcher was made, which needs the rats bit in the town's flags
// and no rat catcher yet. He starts at the first church in the building list; if that one has no
// valid road, no other church is tried.
bool CitizenMgr::createRatCatcher()
{
    if (!m_town || (m_town->status.flagWord & StreetState::kRatsBit) == 0 || m_ratCatcher) {
        return false;
    }
    Database::Building* house = nullptr;
    for (const auto& building : m_town->buildings) {
        if (building && building->type == Database::BuildingType::kTownChurch) {
            house = building.get();
            break;
        }
    }
    if (house == nullptr || static_cast<std::uint16_t>(house->road) >= m_town->map.roads().segmentCount()) {
        return false;
    }
    m_ratCatcher = Core::makeRef<RatCatcher>();
    m_ratCatcher->place(*house, random());
    return true;
}

void CitizenMgr::fillPigs(Objects* registry)
{
    if (!m_town || m_pigs.size() >= m_targets.pigs) {
        return;
    }
    const Database::TownMap& roads = m_town->map.roads();
    std::vector<std::uint16_t> eligible;
    for (std::size_t s = 0; s < roads.segmentCount(); ++s) {
        const Database::RoadSegment* road = roads.segment(static_cast<std::uint16_t>(s));
        if (road != nullptr && pigGround(m_town->map, *road)) {
            eligible.push_back(static_cast<std::uint16_t>(s));
        }
    }
    // Without ground to root on no pig comes, whatever the target.
    if (eligible.empty()) {
        return;
    }
    // Each round goes through the pieces from 1 up and offers every piece to all eligible roads
    // before the next, which spreads the pigs out. With roads of 2 and 4 points and a target of 5,
    // round 0 places pigs on both at piece 1, then on the longer road at pieces 2 and 3. Round 1
    // puts the fifth on the shorter road, and the round number passed to place tells it from the
    // first pig there.
    for (std::uint32_t round = 0;; ++round) {
        bool placedInRound = false;
        for (std::uint16_t piece = 1;; ++piece) {
            bool placed = false;
            for (const std::uint16_t s : eligible) {
                if (roads.segment(s)->points().size() <= piece) {
                    continue;
                }
                auto pig = Core::makeRef<Pig>();
                pig->place(roads, s, piece, round);
                m_pigs.push_back(pig);
                registerWalker(registry, *pig);
                placed = true;
                if (m_pigs.size() >= m_targets.pigs) {
                    return;
                }
            }
            if (!placed) {
                break;
            }
            placedInRound = true;
        }
        if (!placedInRound) {
            return;
        }
    }
}

} // namespace Client
