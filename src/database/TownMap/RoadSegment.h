#pragma once
#include "database/Geometry/Vector2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Database {

// A road or wall polyline of a town map: its points and their bounds, the junctions at its two
// ends and its road type. Owned by the town map, which numbers it by its place.
class RoadSegment {
public:
    enum Bound : std::uint8_t { MinX, MaxX, MinY, MaxY };

    // Bounds before a recomputation: +-3.40282e38, not the largest float.
    static constexpr std::uint32_t kBoundBits = 0x7F7FFFEE;
    static constexpr std::uint16_t kNoJunction = 0xFFFF;
    // The type of a freed segment, also what gateType gives for a type without a gate.
    static constexpr std::uint32_t kFree = 21;
    // The closing ring of a town (a wall ring): closeRing applies only to it.
    static constexpr std::uint32_t kRing = 12;
    // The two bytes of a freed segment.
    static constexpr std::uint8_t kFreedByte = 255;

    // The point of a polyline nearest to another point.
    struct Closest {
        Vector2 point;
        std::uint16_t index = 0; // of the point taken, or of the first point of the piece
        bool onLine = false;     // the point lies on a piece of the polyline
    };

    RoadSegment();

    // Sum of the lengths between consecutive points; 0 for fewer than two.
    float getLength() const;
    void updateBounds();
    // None for fewer than two points.
    std::optional<Closest> closestPoint(Vector2 point) const;
    // Removes points whose coordinates jumped out of range (damaged road data).
    void repairPoints();

    // Type stored, the two bytes 0, the points copied, bounds updated.
    void setPoints(std::uint32_t type, std::span<const Vector2> points);
    // A ring whose ends lie apart (squared distance above 0.0625) gets its first point again.
    void closeRing();
    // Splits at the piece from point `index` to the next one, at `point`: the second part as a
    // new segment from the new junction to this one's end, or none. When the point is the next
    // point itself, index moves on to it.
    std::shared_ptr<RoadSegment> split(std::size_t& index, Vector2 point, std::uint16_t junction);
    // 2, 3 or 4 for the gate types of those levels; kFree for every other type.
    std::uint32_t gateType() const;
    // Back to a freed segment: no points, junctions 0, bytes 255, type kFree, bounds reset.
    void release();
    // Keeps the first `count` points; their bounds.
    void truncate(std::size_t count);

    std::vector<Vector2>& points() { return m_points; }
    const std::vector<Vector2>& points() const { return m_points; }
    const std::array<float, 4>& bounds() const { return m_bounds; }
    std::uint16_t junctionA() const { return m_junctionA; }
    std::uint16_t junctionB() const { return m_junctionB; }
    void setJunctionA(std::uint16_t junction) { m_junctionA = junction; }
    void setJunctionB(std::uint16_t junction) { m_junctionB = junction; }
    const std::array<std::uint8_t, 2>& bytes() const { return m_bytes; }
    // The server's building-site search keeps in these two bytes, one per road side, the point
    // from which that side is still open.
    void setSideMarker(std::size_t side, std::uint8_t value) { m_bytes[side % 2] = value; }
    std::uint32_t type() const { return m_type; }
    void setType(std::uint32_t type) { m_type = type; }
    bool isFree() const { return m_type == kFree; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_points, self.m_bounds, self.m_junctionA, self.m_junctionB, self.m_bytes, self.m_type);
        v.onLoad(self, [](auto& segment) { segment.repairPoints(); });
    }

private:
    std::vector<Vector2> m_points;
    std::array<float, 4> m_bounds; // min x, max x, min y, max y
    std::uint16_t m_junctionA = kNoJunction; // at the first point
    std::uint16_t m_junctionB = kNoJunction; // at the last point
    std::array<std::uint8_t, 2> m_bytes = {};
    std::uint32_t m_type = kFree;
};

} // namespace Database
