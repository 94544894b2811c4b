/*
 * Cuts a closed point ring into convex pieces and adds each to a town map as a blocked area. A
 * head list takes the ring, then the chain is walked: a concave list puts two pieces right behind
 * itself and empties, so the walk comes to the pieces next and can cut them again. Edges and
 * normals must be computed before a cut is sought or an area is built. The pieces keep the turning
 * direction of the ring, and with it the side on which their normals lie. Emptied lists stay in
 * the chain but add no area.
 */
#include "shared/Roads/PolygonPointList.h"

#include "database/Geometry/ConvexPolygon.h"
#include "database/Geometry/Geometry.h"
#include "database/TownMap/TownMapContents.h"

#include <cmath>

namespace Shared {

using Database::Vector2;

namespace {

// Below every value a cut direction can give.
constexpr float kNoValue = -100000.0f;

float dotOf(Vector2 a, Vector2 b)
{
    const float d = a.x * b.x + a.y * b.y;
    return d;
}

// Tells whether a dot product with an edge normal puts a point on the inner side of that edge:
// negative when the reflex flag is 1 (the ring turns right), not negative when it is 0.
bool matchesFlag(bool negative, std::uint8_t flag) { return negative == (flag == 1); }

} // namespace

PolygonPointList::PolygonPointList(std::size_t capacity, std::unique_ptr<PolygonPointList> next)
    : m_next(std::move(next))
{
    m_points.reserve(capacity);
}

PolygonPointList::~PolygonPointList()
{
    // Long chains are freed one list after the other, not recursively.
    while (m_next) {
        // The tail is taken out before its owner is freed, so the list destroyed next has nothing
        // behind it to recurse into.
        std::unique_ptr<PolygonPointList> after = std::move(m_next->m_next);
        m_next = std::move(after);
    }
}

void PolygonPointList::appendPoint(float x, float y)
{
    // A repeated point would make an edge of length zero, which has no unit normal.
    if (!m_points.empty() && m_points.back().x == x && m_points.back().y == y) {
        return;
    }
    PolygonPoint point;
    point.x = x;
    point.y = y;
    m_points.push_back(point);
    m_edgesComputed = false;
}

void PolygonPointList::computeEdges()
{
    m_edgesComputed = true;
    if (m_points.size() > 1 && m_points.front().x == m_points.back().x && m_points.front().y == m_points.back().y) {
        m_points.pop_back();
    }
    const std::size_t n = m_points.size();
    for (std::size_t i = 0; i < n; ++i) {
        PolygonPoint& p = m_points[i];
        const PolygonPoint& q = m_points[following(i)];
        p.edgeX = q.x - p.x;
        p.edgeY = q.y - p.y;
        const float lengthSquared = p.edgeX * p.edgeX + p.edgeY * p.edgeY;
        const float reciprocal = 1.0f / std::sqrt(lengthSquared);
        // The normal is the edge turned a quarter to the left and divided by its length: edge (4,
        // 0) gives (0, 1).
        p.normalX = -p.edgeY * reciprocal;
        p.normalY = p.edgeX * reciprocal;
    }
}

bool PolygonPointList::splitConvex()
{
    if (m_points.empty()) {
        return true;
    }
    computeEdges();
    const std::size_t n = m_points.size();
    if (n <= 1) {
        return true;
    }
    float total = 0.0f;
    std::size_t count1 = 0;
    std::size_t count0 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t prev = previous(i);
        const float cosine = dotOf(normal(i), normal(prev));
        // Rounding can put the cosine of two unit normals just beyond 1.
        const float angle = Database::clampedArcCosine(cosine);
        // A straight point gives 0 here, so it gets flag 0 and adds no angle.
        if (dotOf(edge(i), normal(prev)) > 0.0f) {
            m_points[i].turnFlag = 1;
            total += angle;
            ++count1;
        } else {
            m_points[i].turnFlag = 0;
            total -= angle;
            ++count0;
        }
    }
    // The signed angles of a simple ring sum to about one full turn, positive when it turns left.
    // Points that turn against the sum are reflex. The square (0,0), (4,0), (4,4), (0,4) has four
    // points with flag 1 and a positive sum, so flag 0 would be reflex; none has it and the square
    // stays whole.
    const std::uint8_t reflexFlag = total < 0.0f ? 1 : 0;
    const std::size_t reflexCount = reflexFlag == 1 ? count1 : count0;
    if (reflexCount == 0) {
        return true;
    }
    const bool result = reflexCount == 1 ? splitAtReflexVertex(reflexFlag) : splitAtDiagonal(reflexFlag);
    // The points go even when no cut was found, so such a ring adds no blocked area.
    m_points.clear();
    return result;
}

// With six points, a = 4 and b = 1 give the points 4, 5, 0, 1; the closing edge from the last to
// the first is the cut. The piece takes over the old tail of the chain before it becomes the next
// list, so no list is lost. An index out of range adds nothing.
void PolygonPointList::cutPiece(std::uint16_t a, std::uint16_t b)
{
    const std::size_t n = m_points.size();
    if (a >= n || b >= n) {
        return;
    }
    const std::size_t capacity = b > a ? std::size_t{b} - a + 1 : n + b - a;
    auto piece = std::make_unique<PolygonPointList>(capacity, std::move(m_next));
    for (std::size_t i = a; i != b; i = following(i)) {
        piece->appendPoint(m_points[i].x, m_points[i].y);
    }
    piece->appendPoint(m_points[b].x, m_points[b].y);
    m_next = std::move(piece);
}

// Both pieces contain the points i and j. The piece from j to i ends up directly behind this list,
// the piece from i to j after it.
void PolygonPointList::cutBothWays(std::size_t i, std::size_t j)
{
    cutPiece(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j));
    cutPiece(static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(i));
}

bool PolygonPointList::splitAtReflexVertex(std::uint8_t reflexFlag)
{
    const std::size_t n = m_points.size();
    std::size_t i = 0;
    while (i < n && m_points[i].turnFlag != reflexFlag) {
        ++i;
    }
    if (i == n) {
        return false;
    }
    const std::size_t prev = previous(i);
    // This direction points from the reflex point into the ring, and the point farthest along it
    // is the target. In (0,0), (4,0), (4,4), (2,1), (0,4) the reflex point is (2,1) and d is
    // (0,-6); (0,0) and (4,0) both give 6 and the first is kept. The piece (0,0), (4,0), (4,4),
    // (2,1) is still concave and is cut when the walk reaches it.
    const Vector2 d = edge(prev) - edge(i);
    float best = kNoValue;
    std::size_t target = n;
    for (std::size_t j = (i + 2) % n; j != prev; j = following(j)) {
        const float value = dotOf(d, point(j) - point(i));
        if (value > best) {
            best = value;
            target = j;
        }
    }
    if (target != n) {
        cutBothWays(i, target);
    }
    return true;
}

// Looks first for a cut between two reflex points. Failing that, it cuts a run of points off
// behind a reflex point. Either way the first cut found is taken.
bool PolygonPointList::splitAtDiagonal(std::uint8_t reflexFlag)
{
    const std::size_t n = m_points.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (m_points[i].turnFlag != reflexFlag) {
            continue;
        }
        const std::size_t prev = previous(i);
        for (std::size_t j = (i + 2) % n; j != prev; j = following(j)) {
            if (m_points[j].turnFlag != reflexFlag) {
                continue;
            }
            const Vector2 d = point(j) - point(i);
            const float t = dotOf(edge(i), d);
            // The diagonal has to start into the ring: one that runs forward along edge i is
            // tested against that edge, one that runs backward against the edge before it, and one
            // at a right angle against both.
            if (t >= 0.0f && !matchesFlag(dotOf(normal(i), d) < 0.0f, reflexFlag)) {
                continue;
            }
            if (t <= 0.0f && !matchesFlag(dotOf(normal(prev), d) < 0.0f, reflexFlag)) {
                continue;
            }
            if (!diagonalCrossesEdge(point(i), d, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j))) {
                cutBothWays(i, j);
                return true;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The walk needs a point after i that is not reflex, so that the piece can start with a
        // convex corner.
        if (m_points[i].turnFlag != reflexFlag || m_points[following(i)].turnFlag == reflexFlag) {
            continue;
        }
        const std::size_t prev = previous(i);
        std::size_t candidate = n;
        std::size_t j = (i + 2) % n;
        while (j != prev) {
            const Vector2 d = point(j) - point(i);
            const float s = dotOf(normal(i), d);
            // The walk stops once a point leaves the inner side of edge i or its diagonal is
            // blocked; the last point that passed is the candidate. A reflex point is accepted but
            // ends the walk.
            if (reflexFlag == 1 ? s > 0.0f : s <= 0.0f) {
                break;
            }
            if (diagonalCrossesEdge(point(i), d, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j))) {
                break;
            }
            candidate = j;
            if (m_points[j].turnFlag == reflexFlag) {
                break;
            }
            j = following(j);
        }
        if (candidate != n) {
            cutBothWays(i, candidate);
            return true;
        }
    }
    return false;
}

bool PolygonPointList::diagonalCrossesEdge(Vector2 start, Vector2 direction, std::uint16_t a, std::uint16_t b) const
{
    const std::size_t n = m_points.size();
    if (n == 0) {
        return false;
    }
    const std::size_t beforeA = a == 0 ? n - 1 : (a - 1) % n;
    const std::size_t beforeB = b == 0 ? n - 1 : (b - 1) % n;
    for (std::size_t e = 0; e < n; ++e) {
        // The four edges that meet a or b touch the diagonal at its own ends, and segmentsCross
        // would count that as a crossing.
        if (e == a || e == beforeA || e == b || e == beforeB) {
            continue;
        }
        if (segmentsCross(start, direction, point(e), edge(e))) {
            return true;
        }
    }
    return false;
}

void PolygonPointList::addBlockedAreas(Database::TownMapContents& map, std::uint32_t kind)
{
    for (PolygonPointList* list = this; list != nullptr; list = list->m_next.get()) {
        // Lists behind a failed split were not reached by the walk and have no normals yet.
        if (!list->m_edgesComputed) {
            list->computeEdges();
        }
        if (list->m_points.size() <= 2) {
            continue;
        }
        auto area = std::make_shared<Database::ConvexPolygon>();
        for (const PolygonPoint& p : list->m_points) {
            area->addEdge({{p.x, p.y}, {p.normalX, p.normalY}});
        }
        area->close();
        switch (kind) {
        case Market:
            map.pieceListA().push_back(std::move(area));
            break;
        case Locks:
            map.pieceListC().push_back(std::move(area));
            break;
        case Sea:
            map.addWallPolygon(std::move(area));
            break;
        // Streets and unknown kinds both end here.
        default:
            map.addStreetPolygon(std::move(area));
            break;
        }
    }
}

void PolygonPointList::clearChain()
{
    m_points.clear();
    m_next.reset();
    m_points.shrink_to_fit();
}

void PolygonPointList::blockRing(std::span<const Vector2> ring, Database::TownMapContents& map, std::uint32_t kind)
{
    PolygonPointList head(ring.size());
    for (const Vector2 p : ring) {
        head.appendPoint(p.x, p.y);
    }
    if (head.points().size() < 3) {
        return;
    }
    // The split inserts its pieces behind the current list, so stepping to the next list visits
    // them as well.
    for (PolygonPointList* list = &head; list->splitConvex() && list->next() != nullptr; list = list->next()) {
    }
    head.addBlockedAreas(map, kind);
    head.clearChain();
}

bool segmentsCross(Vector2 p, Vector2 r, Vector2 q, Vector2 s)
{
    const Vector2 w = q - p;
    // Both parameters are kept as fractions and made positive below, so range tests need no
    // division. For p (0,0), r (4,0), q (1,-1), s (0,4) each becomes 4 of 16, a crossing at (1,0).
    // For parallel segments the denominator is 0 and the last test fails.
    float den = r.y * s.x - r.x * s.y;
    float num = r.x * w.y - r.y * w.x;
    if (den < 0.0f) {
        den = -den;
        num = -num;
    }
    if (!(num >= 0.0f && num <= den)) {
        return false;
    }
    float den2 = r.x * s.y - r.y * s.x;
    float num2 = w.x * s.y - w.y * s.x;
    if (den2 < 0.0f) {
        den2 = -den2;
        num2 = -num2;
    }
    return den2 > 0.0f && num2 >= 0.0f && num2 <= den2;
}

} // namespace Shared
