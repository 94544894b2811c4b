/*
 * Keeps a polyline with its bounding box, end junctions and type, and measures, searches, splits
 * and repairs it. Methods that change the points bring the bounds up to date themselves, except
 * closeRing, whose added point equals the first and so already lies in the box. Code that edits
 * the points through the accessor has to call updateBounds afterwards. Splitting keeps the first
 * part here and returns the rest; the junctions' own lists of segments are left to the caller.
 */
#include "database/TownMap/RoadSegment.h"

#include "database/Geometry/Geometry.h"

#include <bit>
#include <cmath>

namespace Database {

namespace {

constexpr float kBoundHigh = std::bit_cast<float>(RoadSegment::kBoundBits);
// Compared with a squared distance, so it stands for about 0.000345 units.
constexpr float kOnLine = 1.1920929e-7f;
// Squared distance beyond which a ring's ends are apart.
constexpr float kRingGap = 0.0625f;

// Open intervals of the steps between neighbouring points, and of the coordinates themselves.
constexpr float kMinX = -5000.0f;
constexpr float kMaxX = 10000.0f;
constexpr float kMinY = -10000.0f;
constexpr float kMaxY = 5000.0f;

// Both limits are excluded, and a NaN fails as well because its comparisons are false.
bool inside(float value, float low, float high) { return value > low && value < high; }

} // namespace

RoadSegment::RoadSegment() : m_bounds{kBoundHigh, kBoundHigh, kBoundHigh, kBoundHigh} {}

float RoadSegment::getLength() const
{
    float length = 0.0f;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        length += std::sqrt(squaredDistance(m_points[i], m_points[i - 1]));
    }
    return length;
}

void RoadSegment::updateBounds()
{
    // The box starts inverted, lows high and highs low, so the first point replaces all four
    // values. Without points it stays inverted.
    m_bounds = {kBoundHigh, -kBoundHigh, kBoundHigh, -kBoundHigh};
    for (const Vector2 p : m_points) {
        if (p.x < m_bounds[MinX]) {
            m_bounds[MinX] = p.x;
        }
        if (p.x > m_bounds[MaxX]) {
            m_bounds[MaxX] = p.x;
        }
        if (p.y < m_bounds[MinY]) {
            m_bounds[MinY] = p.y;
        }
        if (p.y > m_bounds[MaxY]) {
            m_bounds[MaxY] = p.y;
        }
    }
}

std::optional<RoadSegment::Closest> RoadSegment::closestPoint(Vector2 point) const
{
    if (m_points.size() < 2) {
        return std::nullopt;
    }
    Closest closest;
    float best = kBoundHigh;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const Vector2 a = m_points[i];
        const Vector2 b = m_points[i - 1];
        const Vector2 piece = b - a;
        // The piece runs backwards from a, point i, to b, point i - 1, and g is the share of that
        // way. For points (0,0), (10,0) and the query (3,4), g is 70 / 100 = 0.7, the foot is
        // (3,0), the squared distance 16 and the index 0.
        const float g = dot(point - a, piece) / dot(piece, piece);
        if (g < 0.0f) {
            const float h = squaredDistance(point, a);
            if (h < best) {
                closest.point = a;
                closest.index = static_cast<std::uint16_t>(i);
                best = h;
            }
        } else if (g > 1.0f) {
            // The nearest place is point i - 1 here, and the piece before has already offered
            // something at least as near. Only the first piece has none before it, so it must take
            // point 0 itself.
            if (i == 1) {
                closest.point = m_points[0];
                closest.index = 0;
                best = squaredDistance(point, m_points[0]);
            }
        } else {
            const Vector2 foot = a + g * piece;
            const float m = squaredDistance(point, foot);
            if (m < best) {
                closest.point = foot;
                closest.index = static_cast<std::uint16_t>(i - 1);
                best = m;
                closest.onLine = m < kOnLine;
            }
        }
    }
    return closest;
}

void RoadSegment::repairPoints()
{
    bool removed = false;
    std::size_t i = 1;
    while (i < m_points.size()) {
        Vector2& previous = m_points[i - 1];
        const Vector2 current = m_points[i];
        bool drop = false;
        if (!inside(current.x - previous.x, kMinX, kMaxX)) {
            // When the earlier coordinate is itself out of range, it takes the later one before
            // the later point is dropped. With x going from 20000 to 100, the step -19900 is out
            // of range, the earlier x becomes 100 and one point remains.
            if (!inside(previous.x, kMinX, kMaxX)) {
                previous.x = current.x;
            }
            drop = true;
        }
        if (!inside(current.y - previous.y, kMinY, kMaxY)) {
            if (!inside(previous.y, kMinY, kMaxY)) {
                previous.y = current.y;
            }
            drop = true;
        }
        if (drop) {
            // The index stays, so the next point is compared with the same earlier point.
            m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    if (!removed) {
        return;
    }
    // Dropping can leave a single point; a second one close by keeps the polyline at two points
    // with a length above 0.
    if (m_points.size() == 1) {
        m_points.push_back(m_points[0] + Vector2{0.1f, 0.1f});
    }
    updateBounds();
}

void RoadSegment::setPoints(std::uint32_t type, std::span<const Vector2> points)
{
    m_type = type;
    m_bytes = {0, 0};
    m_points.assign(points.begin(), points.end());
    updateBounds();
}

void RoadSegment::closeRing()
{
    if (m_type != kRing || m_points.size() < 2) {
        return;
    }
    // The limit is 0.25 squared: ends 0.3 apart give 0.09 and are joined, ends 0.2 apart give 0.04
    // and stay as they are.
    if (squaredDistance(m_points.front(), m_points.back()) > kRingGap) {
        const Vector2 first = m_points.front();
        m_points.push_back(first);
    }
}

std::shared_ptr<RoadSegment> RoadSegment::split(std::size_t& index, Vector2 point, std::uint16_t junction)
{
    const std::size_t count = m_points.size();
    if (index + 1 >= count) {
        return nullptr;
    }
    auto tail = std::make_shared<RoadSegment>();
    const auto at = [this](std::size_t i) { return m_points.begin() + static_cast<std::ptrdiff_t>(i); };
    if (point == m_points[index]) {
        // Both parts keep the split point, so a split at the very first point would leave this
        // part with one point only. Each refusal comes before any change to the segment.
        if (index == 0) {
            return nullptr;
        }
        tail->m_points.assign(at(index), m_points.end());
        m_points.erase(at(index + 1), m_points.end());
    } else if (point != m_points[index + 1]) {
        // A point between the two goes into both parts: (0,0), (10,0), (20,0) split at (4,0) with
        // index 0 gives (0,0), (4,0) here and (4,0), (10,0), (20,0) in the tail.
        tail->m_points.push_back(point);
        tail->m_points.insert(tail->m_points.end(), at(index + 1), m_points.end());
        m_points.erase(at(index + 1), m_points.end());
        m_points.push_back(point);
    } else {
        if (index + 2 >= count) {
            return nullptr;
        }
        tail->m_points.assign(at(index + 1), m_points.end());
        m_points.erase(at(index + 2), m_points.end());
        ++index;
    }
    tail->m_type = m_type;
    tail->m_junctionA = junction;
    // The tail must take over the old end junction before the next line overwrites it.
    tail->m_junctionB = m_junctionB;
    m_junctionB = junction;
    tail->updateBounds();
    updateBounds();
    return tail;
}

std::uint32_t RoadSegment::gateType() const
{
    // The types 2 to 4, 15 to 17 and 18 to 20 run through the same three results, so 3, 16 and 19
    // all give 3.
    switch (m_type) {
    case 2:
    case 15:
    case 18:
        return 2;
    case 3:
    case 16:
    case 19:
        return 3;
    case 4:
    case 17:
    case 20:
        return 4;
    default:
        return kFree;
    }
}

void RoadSegment::release()
{
    // 0 is also a valid junction id, so a reused segment needs its junctions set anew before
    // anything searches by them.
    m_junctionB = 0;
    m_bytes = {kFreedByte, kFreedByte};
    m_points.clear();
    m_type = kFree;
    m_junctionA = 0;
    m_bounds = {kBoundHigh, kBoundHigh, kBoundHigh, kBoundHigh};
}

void RoadSegment::truncate(std::size_t count)
{
    if (count < m_points.size()) {
        m_points.resize(count);
        updateBounds();
    }
}

} // namespace Database
