/*
 * Holds control points and tangents as two parallel lists and turns them into point lists by
 * Hermite interpolation. A curve is built by reset and then appendPoint, which grows both lists in
 * step. One shared template walks the pieces and evaluates the places between control points; its
 * two callers limit the sample count and choose the output form.
 */
#include "database/TownMap/RoadSpline.h"

#include <algorithm>

namespace Database {

namespace {

constexpr float kVertexW = 4.0f;

} // namespace

void RoadSpline::reset(std::uint32_t count, std::uint32_t kind)
{
    m_slot = kNoSlot;
    m_slotHigh = kNoSlot;
    m_points.clear();
    m_tangents.clear();
    // This only makes room; both lists stay empty until points are appended.
    m_points.reserve(count);
    m_tangents.reserve(count);
    m_kind = kind;
}

void RoadSpline::appendPoint(Vector2 point, Vector2 tangent)
{
    m_points.push_back(point);
    m_tangents.push_back(tangent);
}

void RoadSpline::copyFrom(const RoadSpline& source)
{
    m_slot = source.m_slot;
    m_slotHigh = source.m_slotHigh;
    m_points = source.m_points;
    m_tangents = source.m_tangents;
}

void RoadSpline::setSlot(std::uint16_t slot)
{
    m_slot = slot;
    m_slotHigh = 0;
}

Vector2 RoadSpline::evaluate(std::size_t segment, float t) const
{
    // A tangent list shorter than the points (damaged game data) ends the curve early.
    const std::size_t count = std::min(m_points.size(), m_tangents.size());
    if (segment + 1 >= count) {
        return {};
    }
    const float u = 1.0f - t;
    const float uu = u * u;
    const float tt = t * t;
    // The weights are 1, 0, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1, so neighbouring pieces meet
    // exactly in their control point. At t = 0.5 they are 0.5, 0.125, 0.5 and -0.125.
    const float h00 = uu * (1.0f + 2.0f * t);
    const float h10 = t * uu;
    const float h01 = tt * (3.0f - 2.0f * t);
    const float h11 = tt * (t - 1.0f);
    const Vector2 p0 = m_points[segment];
    const Vector2 t0 = m_tangents[segment];
    const Vector2 p1 = m_points[segment + 1];
    const Vector2 t1 = m_tangents[segment + 1];
    return {h00 * p0.x + h10 * t0.x + h01 * p1.x + h11 * t1.x, h00 * p0.y + h10 * t0.y + h01 * p1.y + h11 * t1.y};
}

template <class Out, class Make>
std::vector<Out> RoadSpline::sample(std::uint32_t count, Make make) const
{
    std::vector<Out> out;
    if (m_points.empty()) {
        return out;
    }
    if (m_points.size() == 1) {
        out.push_back(make(m_points[0]));
        return out;
    }
    out.reserve((m_points.size() - 1) * std::max(count, 2u));
    for (std::size_t i = 0; i + 1 < m_points.size(); ++i) {
        out.push_back(make(m_points[i]));
        // Written as j + 2 because count - 2 would wrap for a count of 0 or 1. A count of 5 adds t
        // = 0.2, 0.4 and 0.6 between the two control points, five entries per piece.
        for (std::uint32_t j = 1; j + 2 <= count; ++j) {
            out.push_back(make(evaluate(i, static_cast<float>(j) / static_cast<float>(count))));
        }
        out.push_back(make(m_points[i + 1]));
    }
    return out;
}

std::vector<RoadSpline::Vertex> RoadSpline::sampleVertices(std::uint32_t count) const
{
    std::vector<Vertex> out = sample<Vertex>(std::min(count, kMaxSamples),
                                             [](Vector2 p) { return Vertex{p.x, 0.0f, p.y, kVertexW}; });
    // With at least two points the list cannot be empty, so front() is valid.
    if (m_kind == kClosed && m_points.size() > 1) {
        const Vertex first = out.front();
        out.push_back(first);
    }
    return out;
}

std::vector<Vector2> RoadSpline::samplePoints(std::uint32_t count) const
{
    return sample<Vector2>(std::clamp(count, kMinPointSamples, kMaxSamples), [](Vector2 p) { return p; });
}

} // namespace Database
