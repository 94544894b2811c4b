/*
 * Places a ship's five-cornered hull in the battle plane and tests it against projectile steps and
 * other hulls. setShape and setHeading mark the outline stale, and projectileHit and collide
 * rebuild it through updateOutline before testing. The const tests read hull and auxPoints as they
 * stand, so the outline must be current before they are called. push marks it stale again through
 * setHeading; code that assigns position directly has to clear outlineValid itself. In a Vector2
 * the y member holds the battle's z.
 */
#include "database/Battles/ShipPose.h"

#include "database/Geometry/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Database {

namespace {

constexpr float kPi = 3.1415927f;

Vector4 lerp(const Vector4& a, const Vector4& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
}

// Where the flight from a to b reaches the height (a and b on either side of it).
Vector4 atHeight(const Vector4& a, const Vector4& b, float height)
{
    // The heights lie on opposite sides, so the divisor is not zero. From height 10 to 2, height 4
    // is reached at (4 - 10) / (2 - 10) = 0.75 of the way.
    Vector4 crossing = lerp(a, b, (height - a.y) / (b.y - a.y));
    // Set outright, so that rounding in lerp cannot leave the point slightly off the height.
    crossing.y = height;
    return crossing;
}

float length(float a, float b) { return std::sqrt(a * a + b * b); }

} // namespace

// Heading 0 gives a direction of about (0, 0, -1). The heading is stored as given, without
// wrapping it to one turn.
void ShipPose::setHeading(float h)
{
    heading = h;
    const float turned = h - kPi;
    direction = {std::sin(turned), 0.0f, std::cos(turned), 0.0f};
    outlineValid = 0;
}

void ShipPose::setShape(const ShipShape& hull, float turn, float speed)
{
    shape = hull;
    outlineValid = 0;
    collisionCounter = 0;
    // The farthest corner decides: the bow lies on the centre line, the other two need the
    // diagonal of length and half width.
    radius = std::max({std::fabs(shape.lengths[2]), length(shape.lengths[0], shape.halfWidths[0]),
                       length(shape.lengths[1], shape.halfWidths[1])});
    const float turningRadius = speed / turn;
    const float reach = 2.0f * radius + turningRadius;
    // sin(acos(x)) yields the other leg of a right triangle whose hypotenuse is reach. With radius
    // 5 and speed / turn 10, reach is 20 and reachSquared is 400 - 100 = 300.
    const float side = reach * std::sin(std::acos(turningRadius / reach));
    reachSquared = side * side;
}

void ShipPose::updateOutline()
{
    // Adding pi gives the same sine and cosine as subtracting it in setHeading, so (s, c) is the
    // ship's forward direction and (c, -s) points across it.
    const float s = std::sin(heading + kPi);
    const float c = std::cos(heading + kPi);
    const float px = position.x;
    const float pz = position.z;
    // Ship coordinates (along, across) to battle coordinates.
    const auto place = [&](float a, float b) { return Vector2{px + s * a + c * b, pz + c * a - s * b}; };
    const auto turnedNormal = [&](float a, float b) {
        const Vector2 n{s * a + c * b, c * a - s * b};
        const float size = length(n.x, n.y);
        return Vector2{n.x / size, n.y / size};
    };

    const auto& [stern, widest, bow] = shape.lengths;
    const auto& [sternHalf, widestHalf] = shape.halfWidths;
    // The corners run round the hull, and edge i joins corner i to corner i + 1, with the last
    // closing on the first. Normals and contact edge numbers rely on this order.
    hull[0].point = place(stern, sternHalf);
    hull[1].point = place(stern, -sternHalf);
    hull[2].point = place(widest, -widestHalf);
    hull[3].point = place(bow, 0.0f);
    hull[4].point = place(widest, widestHalf);
    hull[0].normal = {-s, -c};
    hull[1].normal = {-c, s};
    // In ship coordinates the edge to the bow runs (bow - widest, widestHalf). Its dot product
    // with (widestHalf, widest - bow) is 0, and the negative across part points outwards.
    hull[2].normal = turnedNormal(widestHalf, widest - bow);
    hull[3].normal = turnedNormal(widestHalf, bow - widest);
    hull[4].normal = {c, -s};

    for (std::size_t i = 0; i < kAuxPoints; ++i) {
        const float offset = shape.auxOffsets[i];
        const float width = shape.auxWidths[i];
        const Vector2 along{px + offset * s, pz + offset * c};
        if (shape.auxKinds[i] == ShipShape::kAuxAcross) {
            const float half = width / 2.0f;
            // Starts half a width to one side, so the piece is centred on the ship's axis.
            auxPoints[i].point = {along.x + half * -c, along.y + half * s};
            auxPoints[i].vector = {width * c, width * -s};
        } else if (shape.auxKinds[i] == ShipShape::kAuxAlong) {
            auxPoints[i].point = along;
            // Runs from the offset towards the stern, not centred on it.
            auxPoints[i].vector = {-width * s, -width * c};
        } else {
            // Later entries keep their old values; segmentHitsAuxPoint stops at the same kind and
            // does not read them.
            break;
        }
    }
    outlineValid = 1;
}

// A point is inside when it lies behind all five edge normals; one exactly on an edge counts as
// inside.
bool ShipPose::containsPoint(float x, float z) const
{
    return std::none_of(hull.begin(), hull.end(), [&](const PolygonEdge& edge) {
        return (x - edge.point.x) * edge.normal.x + (z - edge.point.y) * edge.normal.y > 0.0f;
    });
}

// The fraction belongs to the lowest-numbered edge crossed, which need not be the nearest
// crossing. A segment wholly inside the hull crosses no edge and gives nothing.
std::optional<float> ShipPose::segmentHitsHull(float x, float z, float dx, float dz) const
{
    for (std::size_t k = 0; k < kHullPoints; ++k) {
        const Vector2 from = hull[k].point;
        const Vector2 to = hull[(k + 1) % kHullPoints].point;
        if (const std::optional<float> t = segmentsIntersect({x, z}, {dx, dz}, from, to - from)) {
            return t;
        }
    }
    return std::nullopt;
}

std::optional<ShipPose::AuxHit> ShipPose::segmentHitsAuxPoint(const Vector4& a, const Vector4& b) const
{
    const float top = position.y + shape.topHeight;
    for (std::size_t i = 0; i < kAuxPoints; ++i) {
        if (shape.auxKinds[i] != ShipShape::kAuxAcross && shape.auxKinds[i] != ShipShape::kAuxAlong) {
            break;
        }
        const std::optional<float> t =
            segmentsIntersect({a.x, a.z}, {b.x - a.x, b.z - a.z}, auxPoints[i].point, auxPoints[i].vector);
        // The height is taken at the crossing itself: falling from 12 to 4 with t 0.5 gives 8. A
        // flight passing above one piece can still hit a later one.
        if (t && a.y + *t * (b.y - a.y) <= top) {
            return AuxHit{static_cast<std::uint8_t>(i), *t};
        }
    }
    return std::nullopt;
}

ShipPose::ProjectileHit ShipPose::projectileHit(const Vector4& a, const Vector4& b)
{
    const float deck = position.y + shape.deckHeight;
    const float top = position.y + shape.topHeight;
    const float dx = b.x - position.x;
    const float dz = b.z - position.z;
    // A ship whose top is not above height 0 cannot be hit. Only the end of the step is measured
    // against the bounding circle, and the negated comparisons also turn away NaN.
    if (!(top > 0.0f) || !(dx * dx + dz * dz < radius * radius)) {
        return {};
    }
    if (outlineValid == 0) {
        updateOutline();
    }
    const auto hullAlong = [&](const Vector4& from, const Vector4& to) -> ProjectileHit {
        if (const std::optional<float> t = segmentHitsHull(from.x, from.z, to.x - from.x, to.z - from.z)) {
            return {Hit::Hull, lerp(from, to, *t)};
        }
        return {};
    };
    const auto auxAlong = [&](const Vector4& from, const Vector4& to) -> ProjectileHit {
        if (const std::optional<AuxHit> aux = segmentHitsAuxPoint(from, to)) {
            return {Hit::Aux, lerp(from, to, aux->t)};
        }
        return {};
    };

    if (a.y > deck && b.y > deck) {
        return auxAlong(a, b);
    }
    // Coming down, the projectile meets the superstructure before the deck, so the part above the
    // deck is tested first.
    if (a.y > deck && b.y <= deck) {
        const Vector4 onDeck = atHeight(a, b, deck);
        if (const ProjectileHit aux = auxAlong(a, onDeck); aux.hit != Hit::None) {
            return aux;
        }
        if (containsPoint(onDeck.x, onDeck.z)) {
            return {Hit::Hull, onDeck};
        }
        // The side is tested along the whole flight, not only below the deck.
        return hullAlong(a, b);
    }
    // Going up, the order is reversed: the side below the deck comes first, then the
    // superstructure.
    if (a.y <= deck && b.y > deck) {
        const Vector4 onDeck = atHeight(a, b, deck);
        if (const ProjectileHit side = hullAlong(a, onDeck); side.hit != Hit::None) {
            return side;
        }
        return auxAlong(onDeck, b);
    }
    if (a.y <= deck && b.y <= deck) {
        return hullAlong(a, b);
    }
    // The four cases cover every pair of ordinary heights, so only a NaN gets here.
    return {};
}

std::vector<ShipPose::Contact> ShipPose::collide(ShipPose& other)
{
    const float dx = other.position.x - position.x;
    const float dz = other.position.z - position.z;
    const float reach = radius + other.radius;
    // Circles that merely touch do not count as overlapping.
    if (!(reach * reach > dx * dx + dz * dz)) {
        return {};
    }
    if (outlineValid == 0) {
        updateOutline();
    }
    if (other.outlineValid == 0) {
        other.updateOutline();
    }
    std::vector<Contact> contacts;
    for (std::size_t i = 0; i < kHullPoints; ++i) {
        const Vector2 p = hull[i].point;
        const Vector2 d = hull[(i + 1) % kHullPoints].point - p;
        for (std::size_t j = 0; j < kHullPoints; ++j) {
            const Vector2 q = other.hull[j].point;
            const Vector2 e = other.hull[(j + 1) % kHullPoints].point - q;
            if (const std::optional<float> t = segmentsIntersect(p, d, q, e)) {
                contacts.push_back(
                    {p.x + *t * d.x, p.y + *t * d.y, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)});
            }
        }
    }
    return contacts;
}

// Looks only at this hull's corners inside the other; the opposite case needs a call with the
// ships exchanged. Both outlines must be current, as collide leaves them.
float ShipPose::penetration(const ShipPose& other, Vector2 point, Vector2 direction) const
{
    float deepest = 0.0f;
    for (const PolygonEdge& vertex : hull) {
        if (other.containsPoint(vertex.point.x, vertex.point.y)) {
            deepest = std::max(deepest, std::fabs(dot(direction, vertex.point - point)));
        }
    }
    return deepest;
}

float ShipPose::push(float x, float z, float nx, float nz, float factor)
{
    Vector2 normal{nx, nz};
    const Vector2 offset{x - position.x, z - position.z};
    const float distance = length(offset.x, offset.y);
    // A contact at the ship's own position gives no direction to push or turn by.
    if (distance == 0.0f) {
        return -dot(hull[0].normal, normal);
    }
    collisionCounter = kCollisionCount;
    const Vector2 unit{offset.x / distance, offset.y / distance};
    const float along = dot(unit, normal);
    float depth = -along;
    // Flips the normal to point away from the contact. For a ship at (0, 0), contact (3, 4) and
    // normal (1, 0), along is 0.6, so the normal becomes (-1, 0) and depth 0.6; factor 0.5 then
    // moves x by -0.3.
    if (along > 0.0f) {
        normal = -normal;
        depth = along;
    }
    position.x = position.x + normal.x * depth * factor;
    position.z = position.z + normal.y * depth * factor;
    // The sideways part of the push over the distance gives the turn: in that example atan2(-0.4,
    // 5), about -0.08 radians.
    setHeading(heading + std::atan2(factor * (unit.y * normal.x - unit.x * normal.y), distance));
    // The stern normal negated is the forward direction. It comes from the last built outline, so
    // the turn just made is not in it.
    return -dot(hull[0].normal, normal);
}

} // namespace Database
