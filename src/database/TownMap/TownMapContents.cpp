/*
 * Holds the contents of one town map and answers overlap questions about it. Polygon lists, plots
 * and gate splines are filled through the add and attach calls, and the queries then test a point
 * or box against them. The polygon queries share one backward search, while the building query
 * walks a linked chain and relies on its order by smallest x. Decorations are told to drop their
 * town whenever they are unlisted, so the list and the objects stay in step.
 */
#include "database/TownMap/TownMapContents.h"

#include <algorithm>

namespace Database {

namespace {

// The first polygon from the end of the list that passes the test.
template <class Test>
const ConvexPolygon* lastHit(const TownMapContents::Polygons& polygons, Test test)
{
    // Walking backwards lets the polygon added last win where several overlap. Empty entries are
    // skipped, so a list may hold null pointers.
    for (auto it = polygons.rbegin(); it != polygons.rend(); ++it) {
        if (*it && test(**it)) {
            return it->get();
        }
    }
    return nullptr;
}

const ConvexPolygon* pointIn(const TownMapContents::Polygons& polygons, Vector2 point)
{
    return lastHit(polygons, [point](const ConvexPolygon& polygon) { return polygon.containsPoint(point); });
}

bool boxHits(const TownMapContents::Polygons& polygons, const CollisionBox& box)
{
    const auto hits = [&box](const ConvexPolygon& polygon) { return box.intersectsPolygon(polygon); };
    return lastHit(polygons, hits) != nullptr;
}

bool boxHits(const std::vector<CollisionBox>& plots, const CollisionBox& box)
{
    return std::any_of(plots.begin(), plots.end(), [&box](const CollisionBox& plot) { return box.intersects(plot); });
}

} // namespace

TownMapContents::TownMapContents() = default;

TownMapContents::~TownMapContents() { clearContents(); }

void TownMapContents::clearContents()
{
    // The list is emptied into a local before the first dropTown, so a call that came back into
    // this object could not alter the vector being walked. The local references keep the
    // decorations alive until the loop is done.
    std::vector<Core::RefPtr<DecoObject>> decorations;
    decorations.swap(m_decorations);
    for (const auto& decoration : decorations) {
        if (decoration) {
            decoration->dropTown();
        }
    }
    decorations.clear();
    for (std::size_t i = 0; i < kGateSlots; ++i) {
        m_gateSplinesA[i].reset();
        m_gateSplinesB[i].reset();
    }
    for (Polygons* list : {&m_pieceListA, &m_pieceListB, &m_pieceListC, &m_pieceListD}) {
        // Swapping with a temporary also gives the vector's storage back, whereas the clear()
        // calls on the plots below keep their capacity.
        Polygons().swap(*list);
    }
    m_lotListA.clear();
    m_lotListB.clear();
}

void TownMapContents::attachGateSpline(RoadSpline* spline)
{
    if (spline == nullptr || spline->kind() != RoadSpline::kGate || spline->slot() >= 2 * kGateSlots) {
        return;
    }
    const std::size_t slot = spline->slot();
    // The slot number selects the half and the index in it: slot 2 goes to the first array at 2,
    // slot 6 to the second at 6 - 4 = 2. A spline already held there is replaced.
    if (slot < kGateSlots) {
        m_gateSplinesA[slot] = spline;
    } else {
        m_gateSplinesB[slot - kGateSlots] = spline;
    }
}

void TownMapContents::promoteGateSplines()
{
    for (std::size_t i = 0; i < kGateSlots; ++i) {
        // An empty pending slot leaves the spline in use untouched. A promoted one is renumbered,
        // for example from 6 to 2, so its own slot agrees with the place that now holds it.
        if (m_gateSplinesB[i]) {
            m_gateSplinesA[i] = std::move(m_gateSplinesB[i]);
            m_gateSplinesA[i]->setSlot(static_cast<std::uint16_t>(i));
        }
    }
}

RoadSpline* TownMapContents::gateSpline(std::size_t slot) const
{
    if (slot < kGateSlots) {
        return m_gateSplinesA[slot].get();
    }
    if (slot < 2 * kGateSlots) {
        return m_gateSplinesB[slot - kGateSlots].get();
    }
    return nullptr;
}

void TownMapContents::addBuilding(Building* building)
{
    if (building != nullptr) {
        building->insertIntoChain(m_specialBuilding);
    }
}

void TownMapContents::unlinkHead(const Building* building)
{
    // Only the head pointer moves here. The successor is read from the building itself, so this
    // must run while its chainNext is still intact.
    if (building != nullptr && m_specialBuilding.get() == building) {
        m_specialBuilding = building->chainNext;
    }
}

void TownMapContents::addDecoObject(DecoObject* decoration)
{
    if (decoration == nullptr ||
        std::find(m_decorations.begin(), m_decorations.end(), decoration) != m_decorations.end()) {
        return;
    }
    m_decorations.emplace_back(decoration);
}

void TownMapContents::removeDecoObject(DecoObject* decoration)
{
    if (decoration == nullptr) {
        return;
    }
    // Erasing may release the last other reference, so this one keeps the object alive for
    // dropTown. That call is made even when the decoration was not listed.
    const Core::RefPtr<DecoObject> held(decoration);
    std::erase(m_decorations, held);
    held->dropTown();
}

void TownMapContents::addPredefinedPlot(const Pose& pose, bool second)
{
    std::vector<CollisionBox>& plots = second ? m_lotListB : m_lotListA;
    // Only the chosen list is searched, so the same pose can stand once in each kind.
    if (std::any_of(plots.begin(), plots.end(), [&pose](const CollisionBox& plot) { return plot.matchesPose(pose); })) {
        return;
    }
    CollisionBox plot;
    plot.setFromPoseDefault(pose);
    plots.push_back(plot);
}

bool TownMapContents::removePlotsHit(const CollisionBox& box)
{
    bool removed = false;
    for (std::vector<CollisionBox>* plots : {&m_lotListA, &m_lotListB}) {
        // Counting down means an erase shifts only plots already tested. The scan goes on after a
        // hit, so all plots meeting the box go, from both lists.
        for (std::size_t i = plots->size(); i-- > 0;) {
            if (box.intersects((*plots)[i])) {
                plots->erase(plots->begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
    return removed;
}

std::vector<CollisionBox> TownMapContents::collectLotsHit(const CollisionBox& box) const
{
    std::vector<CollisionBox> hits;
    for (const std::vector<CollisionBox>* plots : {&m_lotListA, &m_lotListB}) {
        std::copy_if(plots->begin(), plots->end(), std::back_inserter(hits),
                     [&box](const CollisionBox& plot) { return box.intersects(plot); });
    }
    return hits;
}

void TownMapContents::addStreetPolygon(std::shared_ptr<ConvexPolygon> polygon)
{
    if (polygon) {
        m_pieceListB.push_back(std::move(polygon));
    }
}

void TownMapContents::addWallPolygon(std::shared_ptr<ConvexPolygon> polygon)
{
    if (polygon) {
        m_pieceListD.push_back(std::move(polygon));
    }
}

void TownMapContents::clearStreetPolygons() { Polygons().swap(m_pieceListB); }

void TownMapContents::updateCentre()
{
    // This averages vertices, not area, so a corner shared by two pieces counts twice. A single
    // square with corners (0,0), (4,0), (4,4), (0,4) sums to (8,8) over 4 points and gives (2,2).
    // With no vertices the previous centre stays.
    Vector2 sum;
    std::size_t count = 0;
    for (const auto& piece : m_pieceListA) {
        if (!piece) {
            continue;
        }
        for (const PolygonEdge& edge : piece->edges()) {
            sum.x += edge.point.x;
            sum.y += edge.point.y;
            ++count;
        }
    }
    if (count != 0) {
        m_centre = {sum.x / static_cast<float>(count), sum.y / static_cast<float>(count)};
    }
}

const ConvexPolygon* TownMapContents::findBuildingAt(Vector2 point) const { return pointIn(m_pieceListA, point); }

const ConvexPolygon* TownMapContents::findStreetAt(Vector2 point) const { return pointIn(m_pieceListB, point); }

bool TownMapContents::hitsStreet(const CollisionBox& box) const { return boxHits(m_pieceListB, box); }

bool TownMapContents::hitsWall(const CollisionBox& box) const { return boxHits(m_pieceListD, box); }

bool TownMapContents::hitsBlocked(const CollisionBox& box) const { return boxHits(m_pieceListC, box); }

bool TownMapContents::hitsBuildingArea(const CollisionBox& box) const { return boxHits(m_pieceListA, box); }

bool TownMapContents::hitsLots(const CollisionBox& box) const
{
    return boxHits(m_lotListA, box) || boxHits(m_lotListB, box);
}

bool TownMapContents::isAreaBlocked(const CollisionBox& box) const
{
    // Street pieces and the chain's buildings are not part of this test; hitsStreet and hitsNodes
    // cover those.
    return boxHits(m_pieceListA, box) || boxHits(m_pieceListD, box) || hitsLots(box) || boxHits(m_pieceListC, box);
}

bool TownMapContents::hitsNodes(const CollisionBox& box) const { return hitsNodesFrom(box, nullptr) != nullptr; }

Building* TownMapContents::hitsNodesFrom(const CollisionBox& box, Building* start) const
{
    // The start building is tested too, so continuing after a hit means passing that building's
    // successor. At the end of the chain that successor is null, which would begin again at the
    // head.
    for (Building* building = start != nullptr ? start : m_specialBuilding.get(); building != nullptr;
         building = building->chainNext.get()) {
        // The chain is ordered by smallest x, so all later plots start beyond the box as well. For
        // a box spanning x 10 to 20, a plot starting at 25 ends the walk.
        if (building->plot.minX() > box.maxX()) {
            break;
        }
        // A plot ending left of the box is only skipped, since a later one may reach further
        // right: with the same box, 2 to 8 is passed over but 3 to 12 goes on to the full test.
        if (building->plot.maxX() < box.minX()) {
            continue;
        }
        if (box.intersects(building->plot)) {
            return building;
        }
    }
    return nullptr;
}

} // namespace Database
