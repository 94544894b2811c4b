#include "client/View/Object/Supernumerary.h"

#include "client/View/Helper/StreetState.h"
#include "client/View/Object/Protagonist.h"
#include "core/MT19937.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadJunction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"

#include <array>
#include <cmath>
#include <vector>

namespace Client {

namespace {

using Database::Vector2;

constexpr float kPi = 3.14159265358979f;
constexpr float kShortShift = 1.1920929e-7f;
// The street types walkers on foot take.
constexpr std::array<std::uint32_t, 9> kPedestrianTypes = {2, 3, 4, 5, 6, 12, 15, 16, 17};
// Fill rounds of the pigs take their places along a piece from this table.
constexpr std::array<float, 9> kPigSpread = {0.5f, 0.05f, 0.95f, 0.25f, 0.75f, 0.125f, 0.625f, 0.375f, 0.875f};

bool isPedestrian(std::uint32_t type)
{
    for (const std::uint32_t t : kPedestrianTypes) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

std::uint32_t next(StreetContext& context) { return context.random != nullptr ? context.random->nextUInt32() : 0; }
float fraction(StreetContext& context) { return static_cast<float>(next(context) * (1.0 / 4294967296.0)); }
std::uint32_t below(StreetContext& context, std::uint32_t n) { return n == 0 ? 0 : next(context) % n; }

Vector2 plotCentre(const Database::Building& building)
{
    const Vector2 a = building.plot.corner(0).point;
    const Vector2 c = building.plot.corner(2).point;
    return {(a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f};
}

// The weight of a junction slot; a junction the table does not hold is untouched.
std::uint16_t weightOf(const StreetContext& context, std::uint16_t junction, std::size_t slot)
{
    if (context.weights == nullptr || junction >= context.weights->entries().size()) {
        return JunctionWeights::kUntouched;
    }
    return context.weights->entries()[junction][slot];
}

// The hop offset: |s| at least 0.5 either way.
float hopShare(float u) { return u >= 0.5f ? u : u - 1.0f; }

} // namespace

void Supernumerary::headFor(Vector2 point, bool placing)
{
    target = point;
    velocity = {point.x - position.x, point.y - position.z};
    remaining = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    if (remaining > kNear) {
        velocity = velocity * (speed / remaining);
        heading = std::atan2(velocity.x, velocity.y) + kPi;
    } else if (placing) {
        velocity = {};
        remaining = 0.0f;
        heading = 0.0f;
    } else {
        remaining = kNear;
        heading = 0.0f;
    }
}

bool Supernumerary::advance()
{
    if (pause > 0) {
        --pause;
        return false;
    }
    remaining -= speed;
    moved = 1;
    if (remaining > 0.0f) {
        position.x += velocity.x;
        position.z += velocity.y;
        return false;
    }
    position.x = target.x;
    position.z = target.y;
    return true;
}

// --- Rats ---

void Rat::place(const Database::Building& building)
{
    const Vector2 centre = plotCentre(building);
    position = {centre.x, 0.0f, centre.y, 0.0f};
    segment = static_cast<std::uint16_t>(building.road);
    point = static_cast<std::uint16_t>(building.sect < 0 ? 0 : building.sect);
    onStreet = 0;
    hopToggle = 0;
    forward = 0;
    lateral = 0.0f;
    const Database::Town* town = building.town.get();
    const Database::RoadSegment* road = town != nullptr ? town->map.roads().segment(segment) : nullptr;
    if (road == nullptr || road->points().empty()) {
        headFor(centre, true);
        return;
    }
    const std::size_t last = road->points().size() - 1;
    headFor(road->points()[std::min<std::size_t>(point, last)], true);
}

bool Rat::waypoint(StreetContext& context)
{
    if (context.town == nullptr) {
        return true;
    }
    const Database::TownMap& roads = context.town->map.roads();
    const Database::RoadSegment* road = roads.segment(segment);
    if (onStreet != 0) {
        if (road == nullptr || road->type() >= 18) {
            return true;
        }
        return streetStep(context);
    }
    if (road == nullptr || point >= road->points().size()) {
        return true;
    }
    const std::uint16_t j0 = road->junctionA();
    const std::uint16_t j1 = road->junctionB();
    const float side = streetWidth() * 1.5f;
    if (roads.junction(j0) != nullptr && weightOf(context, j0, 0) < 2) {
        onStreet = 1;
        forward = 0;
        lateral = (fraction(context) - 0.5f) * side;
        return false;
    }
    if (roads.junction(j1) != nullptr && weightOf(context, j1, 0) < 2) {
        onStreet = 1;
        forward = 1;
        lateral = (fraction(context) - 0.5f) * side;
        return false;
    }
    const float s1 = hopShare(fraction(context));
    const float s2 = hopShare(fraction(context));
    const auto& points = road->points();
    if (hopToggle == 1) {
        hopToggle = 0;
        headFor(points[point] + Vector2{s1, s2} * side);
        return false;
    }
    hopToggle = 1;
    const std::uint16_t from = point;
    const std::size_t last = points.size() - 1;
    if (last > 0) {
        if (point == 0) {
            point = 1;
            forward = 1;
        } else if (point >= last) {
            point = static_cast<std::uint16_t>(point - 1);
            forward = 0;
        } else if (below(context, 1987) < 994) {
            point = static_cast<std::uint16_t>(point + 1);
            forward = 1;
        } else {
            point = static_cast<std::uint16_t>(point - 1);
            forward = 0;
        }
    }
    const Vector2 middle = (points[point] + points[from]) * 0.5f;
    headFor(middle + Vector2{s1, s2} * side);
    return false;
}

bool Rat::chooseExit(StreetContext& context, std::uint16_t junction, Vector2& nextPoint, Vector2& d)
{
    const Database::TownMap& roads = context.town->map.roads();
    const Database::RoadJunction* at = roads.junction(junction);
    if (at == nullptr) {
        return false;
    }
    std::array<std::uint32_t, Database::RoadJunction::kSlots> running = {};
    std::array<bool, Database::RoadJunction::kSlots> counted = {};
    std::uint32_t sum = 0;
    bool any = false;
    for (std::size_t slot = 0; slot < Database::RoadJunction::kSlots; ++slot) {
        const std::uint16_t id = at->segment(slot);
        const Database::RoadSegment* road = roads.segment(id);
        // A segment of fewer than two points has no piece to walk onto.
        if (road != nullptr && id != segment && isPedestrian(road->type()) && road->points().size() >= 2) {
            sum += weightOf(context, junction, slot);
            running[slot] = sum;
            counted[slot] = true;
            any = true;
        }
    }
    if (!any || sum == 0) {
        return false;
    }
    const std::uint32_t r = below(context, sum);
    for (std::size_t slot = 0; slot < Database::RoadJunction::kSlots; ++slot) {
        if (!counted[slot] || running[slot] <= r) {
            continue;
        }
        segment = at->segment(slot);
        const Database::RoadSegment& road = *roads.segment(segment);
        const auto& points = road.points();
        const std::size_t count = points.size();
        if (road.junctionB() == junction) {
            point = static_cast<std::uint16_t>(count - 2);
            nextPoint = points[count - 2];
            d = nextPoint - points[count - 1];
            forward = 0;
        } else {
            point = 1;
            nextPoint = points[1];
            d = nextPoint - points[0];
            forward = 1;
        }
        stopPoint = static_cast<std::uint16_t>(below(context, static_cast<std::uint32_t>(count)));
        return true;
    }
    return false;
}

bool Rat::streetStep(StreetContext& context)
{
    const Database::TownMap& roads = context.town->map.roads();
    const Database::RoadSegment* road = roads.segment(segment);
    if (road == nullptr || point >= road->points().size()) {
        relocate(roads);
        return roads.segment(segment) == nullptr;
    }
    const auto& points = road->points();
    const std::size_t count = points.size();
    Vector2 p;
    Vector2 d;
    if (forward != 0) {
        point = static_cast<std::uint16_t>(point + 1);
        if (point < count) {
            if (point == stopPoint) {
                pause = static_cast<std::uint16_t>(below(context, 150) + 50);
            }
            p = points[point];
            d = p - points[point - 1u];
        } else if (!chooseExit(context, road->junctionB(), p, d)) {
            pause = static_cast<std::uint16_t>(below(context, 30) + 20);
            point = static_cast<std::uint16_t>(count >= 2 ? count - 2 : 0);
            p = points[point];
            d = p - points[count - 1];
            forward = 0;
        }
    } else if (point > 0) {
        point = static_cast<std::uint16_t>(point - 1);
        p = points[point];
        d = p - points[point + 1u];
        if (point == stopPoint) {
            pause = static_cast<std::uint16_t>(below(context, 100) + 50);
        }
    } else if (!chooseExit(context, road->junctionA(), p, d)) {
        pause = static_cast<std::uint16_t>(below(context, 30) + 20);
        point = static_cast<std::uint16_t>(count >= 2 ? 1 : 0);
        p = points[point];
        d = p - points[0];
        forward = 1;
    }
    Vector2 shift = d;
    if (d.x * d.x + d.y * d.y > kShortShift) {
        shift = {velocity.y, -velocity.x};
    }
    headFor(p + shift * lateral);
    return false;
}

void Rat::relocate(const Database::TownMap& roads)
{
    const Vector2 here{position.x, position.z};
    if (segment < roads.segmentCount()) {
        constexpr std::size_t kSearched = 12;
        std::vector<std::uint16_t> found{segment};
        for (std::size_t i = 0; i < found.size() && found.size() < kSearched; ++i) {
            const Database::RoadSegment* road = roads.segment(found[i]);
            const Database::RoadJunction* end = road != nullptr ? roads.junction(road->junctionB()) : nullptr;
            if (end == nullptr) {
                continue;
            }
            for (std::size_t slot = 0; slot < Database::RoadJunction::kSlots && found.size() < kSearched; ++slot) {
                const Database::RoadSegment* other = roads.segment(end->segment(slot));
                if (other != nullptr && other->junctionA() == road->junctionB()) {
                    found.push_back(end->segment(slot));
                }
            }
        }
        for (std::size_t i = 1; i < found.size(); ++i) {
            const auto& points = roads.segment(found[i])->points();
            for (std::size_t k = 0; k < points.size(); ++k) {
                const Vector2 d = points[k] - here;
                if (d.x * d.x + d.y * d.y < 16.0f) {
                    segment = found[i];
                    point = static_cast<std::uint16_t>(k);
                    return;
                }
            }
        }
    }
    const std::uint32_t g = (std::uint32_t{point} + segment) % 3;
    std::uint16_t road = roads.getGateSlot(2 + g);
    for (const std::uint32_t type : {18 + g, 15 + g}) {
        const Database::RoadSegment* at = roads.segment(road);
        if (at != nullptr && !at->points().empty()) {
            break;
        }
        road = roads.getGateSlot(type);
    }
    const Database::RoadSegment* at = roads.segment(road);
    if (at == nullptr || at->points().empty()) {
        // No main road, gate road or main ring to go to: the rat has no road left.
        segment = Database::TownMap::kNone;
        return;
    }
    segment = road;
    const Vector2 start = at->points().front();
    position = {start.x, 0.0f, start.y, 0.0f};
    target = start;
    velocity = {};
    remaining = 0.0f;
    point = 0;
    forward = 0;
}

// --- Pigs ---

void Pig::place(const Database::TownMap& roads, std::uint16_t s, std::uint16_t b, std::uint32_t c)
{
    const auto& points = roads.segment(s)->points();
    const Vector2 a = points[b];
    const Vector2 before = points[b - 1u];
    const bool odd = ((s ^ b) & 1u) != 0;
    const float side = (odd ? (c & 1u) == 0 : (c & 1u) != 0) ? 1.0f : -1.0f;
    Vector2 n{-(a.y - before.y), a.x - before.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y);
    n = length > 0.0f ? n * (1.0f / length) : Vector2{};
    const float e = kPigSpread[c % 9];
    const float l = kPigSpread[(c + 5) % 9];
    const float f = 4.0f * e * side;
    const Vector2 at = a + (before - a) * l + n * f;
    position = {at.x, 0.0f, at.y, 0.0f};
    segment = s;
    point = b;
    forward = 0;
    lateral = 0.0f;
    resting = 0;
    headFor(a + (before - a) * e - n * f, true);
}

bool Pig::continueAt(const Database::TownMap& roads, std::uint16_t junction)
{
    const Database::RoadJunction* at = roads.junction(junction);
    if (at == nullptr) {
        return false;
    }
    for (std::size_t slot = 0; slot < Database::RoadJunction::kSlots; ++slot) {
        const std::uint16_t id = at->segment(slot);
        const Database::RoadSegment* road = roads.segment(id);
        if (road == nullptr || id == segment || road->points().size() <= 1 ||
            (road->type() != 6 && road->type() != 11)) {
            continue;
        }
        if (road->junctionA() == junction) {
            segment = id;
            point = 1;
            return true;
        }
        if (road->junctionB() == junction) {
            segment = id;
            point = static_cast<std::uint16_t>(road->points().size() - 2);
            return true;
        }
    }
    return false;
}

void Pig::waypoint(StreetContext& context)
{
    if (resting == 0) {
        pause = static_cast<std::uint16_t>(below(context, 250) + 100);
        resting = 1;
        return;
    }
    resting = 0;
    if (context.town == nullptr) {
        return;
    }
    const Database::TownMap& roads = context.town->map.roads();
    const Database::RoadSegment* road = roads.segment(segment);
    if (road == nullptr || point >= road->points().size()) {
        return;
    }
    const float side = streetWidth() * 1.5f;
    const float u1 = fraction(context);
    const float u2 = fraction(context);
    headFor(road->points()[point] + Vector2{u1 - 0.5f, u2 - 0.5f} * side);
    const std::size_t last = road->points().size() - 1;
    if (point == 0) {
        if (!continueAt(roads, road->junctionA())) {
            point = 1;
            forward = 1;
        }
    } else if (point >= last) {
        if (!continueAt(roads, road->junctionB())) {
            point = static_cast<std::uint16_t>(point - 1);
            forward = 0;
        }
    } else {
        if (below(context, 1987) <= 496) {
            forward = forward != 0 ? 0 : 1;
        }
        point = static_cast<std::uint16_t>(forward != 0 ? point + 1 : point - 1);
    }
}

// --- The rat catcher ---

std::int32_t RatCatcher::priority(std::uint32_t type)
{
    switch (type) {
    case 2:
    case 3:
    case 4: return 12;
    case 5: return 2;
    case 6: return 6;
    case 11: return 4;
    case 12: return 8;
    case 15:
    case 16:
    case 17: return 10;
    case 18:
    case 19:
    case 20: return 14;
    default: return 0;
    }
}

void RatCatcher::place(const Database::Building& house, std::uint32_t random)
{
    const Vector2 centre = plotCentre(house);
    position = {centre.x, 0.0f, centre.y, 0.0f};
    segment = static_cast<std::uint16_t>(house.road);
    forward = static_cast<std::uint8_t>(random & 1u);
    const std::uint16_t access = static_cast<std::uint16_t>(house.sect < 0 ? 0 : house.sect);
    point = forward != 0 ? static_cast<std::uint16_t>(access + 1) : access;
    const Database::Town* town = house.town.get();
    const Database::RoadSegment* road = town != nullptr ? town->map.roads().segment(segment) : nullptr;
    if (road == nullptr || road->points().empty()) {
        headFor(centre, true);
        return;
    }
    // The point past the road's end is the road's end: his first step then chooses an exit.
    const std::size_t last = road->points().size() - 1;
    headFor(road->points()[std::min<std::size_t>(point, last)], true);
}

bool RatCatcher::chooseExit(StreetContext& context, std::uint16_t junction)
{
    const Database::TownMap& roads = context.town->map.roads();
    const Database::RoadJunction* at = roads.junction(junction);
    if (at == nullptr) {
        return false;
    }
    constexpr std::uint16_t kUnknown = 0xFFFF;
    struct Far {
        std::uint16_t junction = kUnknown;
        std::size_t slot = Database::RoadJunction::kSlots;
    };
    std::array<Far, Database::RoadJunction::kSlots> far = {};
    std::int32_t best = 1;
    std::size_t chosen = Database::RoadJunction::kSlots;
    std::uint32_t mask = 1;
    for (std::size_t slot = 0; slot < Database::RoadJunction::kSlots; ++slot) {
        const std::uint16_t id = at->segment(slot);
        if (id >= roads.segmentCount()) {
            break;
        }
        const Database::RoadSegment* road = roads.segment(id);
        if (road == nullptr || road->type() >= Database::RoadSegment::kFree || road->points().size() < 2) {
            continue;
        }
        std::int32_t p = priority(road->type());
        if (id != segment) {
            p += 1;
        } else if (p == 14) {
            p = 0;
        }
        if (p > best) {
            chosen = slot;
            best = p;
        } else if (p == best && (context.clockTicks & mask) != 0) {
            chosen = slot;
        }
        mask <<= 1;
        const std::uint16_t other = road->junctionA() == junction ? road->junctionB() : road->junctionA();
        if (const Database::RoadJunction* end = roads.junction(other)) {
            for (std::size_t back = 0; back < Database::RoadJunction::kSlots; ++back) {
                if (end->segment(back) == id) {
                    far[slot] = {other, back};
                }
            }
        }
    }
    if (chosen == Database::RoadJunction::kSlots) {
        return false;
    }
    segment = at->segment(chosen);
    const Database::RoadSegment& road = *roads.segment(segment);
    if (road.junctionA() == junction) {
        point = 1;
        forward = 1;
    } else {
        point = static_cast<std::uint16_t>(road.points().size() - 1);
        forward = 0;
    }
    headFor(road.points()[point]);

    if (context.weights == nullptr) {
        return true;
    }
    auto& entries = context.weights->entries();
    if (junction < entries.size()) {
        entries[junction] = {0, 0, 0, 0};
        entries[junction][chosen] = 64;
    }
    for (std::size_t slot = 0; slot < Database::RoadJunction::kSlots; ++slot) {
        if (slot == chosen || far[slot].slot == Database::RoadJunction::kSlots || far[slot].junction >= entries.size()) {
            continue;
        }
        entries[far[slot].junction] = {0, 0, 0, 0};
        entries[far[slot].junction][far[slot].slot] = 64;
    }
    return true;
}

bool RatCatcher::waypoint(StreetContext& context)
{
    if (context.town == nullptr) {
        return true;
    }
    const Database::TownMap& roads = context.town->map.roads();
    const Database::RoadSegment* road = roads.segment(segment);
    if (road == nullptr || point >= road->points().size() + (forward != 0 ? 1u : 0u)) {
        return true;
    }
    const auto& points = road->points();
    if (forward != 0) {
        point = static_cast<std::uint16_t>(point + 1);
        if (point < points.size()) {
            headFor(points[point]);
            return false;
        }
        return !chooseExit(context, road->junctionB());
    }
    if (point > 0) {
        point = static_cast<std::uint16_t>(point - 1);
        headFor(points[point]);
        return false;
    }
    return !chooseExit(context, road->junctionA());
}

} // namespace Client
