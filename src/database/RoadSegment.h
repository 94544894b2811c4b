#pragma once
#include "database/Vector2.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Database {

// A road or wall polyline of a town map: its points and their bounds.
class RoadSegment {
public:
    enum Bound : std::uint8_t { MinX, MaxX, MinY, MaxY };

    // Bounds before a recomputation: +-3.40282e38, not the largest float.
    static constexpr std::uint32_t kBoundBits = 0x7F7FFFEE;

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

    std::vector<Vector2>& points() { return m_points; }
    const std::vector<Vector2>& points() const { return m_points; }
    const std::array<float, 4>& bounds() const { return m_bounds; }

private:
    std::vector<Vector2> m_points;
    std::array<float, 4> m_bounds; // min x, max x, min y, max y
};

} // namespace Database
