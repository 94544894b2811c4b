#pragma once
#include "database/Geometry/Vector2.h"
#include "database/Record.h"

#include <cstdint>
#include <vector>

namespace Database {

// A smooth curve of a town (gate roads, walls, curved streets): control points, each with its
// tangent, joined by cubic Hermite pieces. Turned into point lists for the roads and the renderer.
class RoadSpline : public Record<RoadSpline> {
public:
    static constexpr const char* kTypeName = "RoadSpline";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::uint16_t kNoSlot = 0xFFFF;
    static constexpr std::uint32_t kGate = 7;
    static constexpr std::uint32_t kClosed = 12;
    // Samples per piece, at most; samplePoints also takes at least kMinPointSamples.
    static constexpr std::uint32_t kMaxSamples = 20;
    static constexpr std::uint32_t kMinPointSamples = 5;

    // A sampled vertex for drawing: (x, 0, y, 4).
    struct Vertex {
        float x = 0.0f;
        float height = 0.0f;
        float y = 0.0f;
        float w = 0.0f;

        bool operator==(const Vertex&) const = default;
    };

    // Slot none, no points, room for `count` of them, the kind given.
    void reset(std::uint32_t count, std::uint32_t kind);
    void appendPoint(Vector2 point, Vector2 tangent);
    // Slot and control points with their tangents; the kind stays.
    void copyFrom(const RoadSpline& source);
    // Piece `segment` (from control point i to i + 1) at t in [0, 1]; (0, 0) for a piece that
    // does not exist.
    Vector2 evaluate(std::size_t segment, float t) const;
    // `count` steps per piece (at most 20); each joint stands twice, a closed curve ends with
    // its first vertex again.
    std::vector<Vertex> sampleVertices(std::uint32_t count) const;
    // The same as points, with 5 to 20 steps per piece; never closed.
    std::vector<Vector2> samplePoints(std::uint32_t count) const;

    std::uint16_t slot() const { return m_slot; }
    std::uint16_t slotHigh() const { return m_slotHigh; }
    void setSlot(std::uint16_t slot);
    const std::vector<Vector2>& points() const { return m_points; }
    const std::vector<Vector2>& tangents() const { return m_tangents; }
    std::uint32_t kind() const { return m_kind; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_slot, self.m_points, self.m_tangents);
        v.require(self, [](const auto& spline) { return spline.m_points.size() == spline.m_tangents.size(); });
        v.field(self.m_kind);
    }

private:
    template <class Out, class Make>
    std::vector<Out> sample(std::uint32_t count, Make make) const;

    std::uint16_t m_slot = kNoSlot; // a gate spline's gate slot 0..7
    std::uint16_t m_slotHigh = kNoSlot; // not saved
    std::vector<Vector2> m_points;
    std::vector<Vector2> m_tangents; // one per control point
    std::uint32_t m_kind = 0;
};

} // namespace Database
