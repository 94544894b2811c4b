#pragma once
#include "database/Battles/ShipShape.h"
#include "database/Geometry/PolygonEdge.h"
#include "database/Geometry/Vector2.h"
#include "database/Geometry/Vector4.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Database {

// Where a ship of a sea battle stands and the hull it has there: position, heading, the hull
// outline in battle coordinates and the tests of hulls against shots and each other. Plane
// coordinates are (x, z); the outline is computed on demand and marked stale whenever the
// position or the heading changes. Single precision throughout.
struct ShipPose {
    // A short segment of the superstructure: a point and the vector to its other end.
    struct AuxPoint {
        Vector2 point;
        Vector2 vector;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.point, self.vector);
        }
    };

    // Where two hulls cross: the point, the edge of the first hull and that of the second.
    struct Contact {
        float x = 0.0f;
        float z = 0.0f;
        std::uint8_t edge = 0;
        std::uint8_t otherEdge = 0;
    };

    struct AuxHit {
        std::uint8_t index = 0; // of the auxiliary point
        float t = 0.0f;         // along the tested segment, 0..1
    };

    enum class Hit : std::uint8_t {
        None = 0,
        Hull = 1, // hull side or deck
        Aux = 2,  // an auxiliary point
    };

    struct ProjectileHit {
        Hit hit = Hit::None;
        Vector4 point; // on the flight segment
    };

    static constexpr std::size_t kHullPoints = 5;
    static constexpr std::size_t kAuxPoints = 3;
    static constexpr std::uint8_t kCollisionCount = 10;

    // heading = h, direction = (sin(h - pi), 0, cos(h - pi), 0).
    void setHeading(float h);
    // Takes the ship type's hull; the bounding radius and the squared reach follow from it and
    // from the turning radius speed / turn.
    void setShape(const ShipShape& hull, float turn, float speed);
    void updateOutline();
    // True unless some hull edge has the point strictly outside.
    bool containsPoint(float x, float z) const;
    // The first hull edge (in edge order) that the segment from (x, z) along (dx, dz) crosses.
    std::optional<float> segmentHitsHull(float x, float z, float dx, float dz) const;
    // The first auxiliary point whose segment the flight from a to b crosses in the plane at a
    // height no greater than the top of the auxiliary points.
    std::optional<AuxHit> segmentHitsAuxPoint(const Vector4& a, const Vector4& b) const;
    // The flight step of a projectile from a to b against this hull.
    ProjectileHit projectileHit(const Vector4& a, const Vector4& b);
    // Every crossing of the two outlines, once the bounding circles overlap.
    std::vector<Contact> collide(ShipPose& other);
    // The largest distance along direction from point of a vertex of this hull inside the
    // other hull; 0 when none is.
    float penetration(const ShipPose& other, Vector2 point, Vector2 direction) const;
    // Pushes the ship off a contact point along the normal (turned to point away from the
    // ship) and turns it; returns the component of the ship's direction along that normal.
    float push(float x, float z, float nx, float nz, float factor);

    Vector4 position;
    Vector4 direction;
    float heading = 0.0f;      // radians
    float radius = 0.0f;       // largest distance of a hull point from the position
    float reachSquared = 0.0f;
    std::array<PolygonEdge, kHullPoints> hull = {}; // vertices with the normals of their edges
    std::array<AuxPoint, kAuxPoints> auxPoints = {};
    ShipShape shape;
    std::uint8_t collisionCounter = 0; // battle steps since a push, counted down from 10
    std::uint8_t outlineValid = 0;     // hull and auxPoints fit position and heading

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.position, self.direction, self.heading, self.radius, self.reachSquared, self.hull,
                self.auxPoints, self.shape, self.collisionCounter, self.outlineValid);
    }
};

} // namespace Database
