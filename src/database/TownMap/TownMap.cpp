/*
 * Edits a town's network of road and wall segments, which name their end junctions by index while
 * junctions name their segments the same way. Removing an entry therefore leaves it in place and
 * puts its id on a free list, m_indexListA for segments and m_indexListB for junctions; new
 * entries take ids from there first. Adding, extending, retyping and removing also adjust the
 * running lengths, walls in m_lengthTotalA and streets in m_lengthTotalB. Lookups give null for an
 * id outside the lists, and kNone stands for no id.
 */
#include "database/TownMap/TownMap.h"

#include "database/Geometry/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Database {

namespace {

// What a freed junction holds until it is reused.
constexpr std::uint16_t kFreedMarker = 0;
// Squared distance within which two segment ends meet.
constexpr float kEndsMeet = 0.0001f;
constexpr std::size_t kRingRoom = 32;

// Swapping with an empty vector gives the memory back, while clear() would keep the capacity.
template <class T>
void freeStorage(std::vector<T>& array)
{
    std::vector<T>().swap(array);
}

} // namespace

TownMap::TownMap()
{
    // The tables start with kNone because 0 would name the first segment.
    for (auto& row : m_slotTableA) {
        row.fill(kNone);
    }
    for (auto& row : m_slotTableB) {
        row.fill(kNone);
    }
}

// Decides which total a type's length belongs to and with what weight. The answer depends on the
// operation too: type 8 counts as street when added and not at all otherwise.
TownMap::Share TownMap::shareOf(Operation operation, std::uint32_t type)
{
    using enum Operation;
    constexpr Share none{};
    constexpr Share street{Total::Street, kLengthWeight};
    constexpr Share wall{Total::Wall, kLengthWeight};
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
        return street;
    case 6:
        return wall;
    case 7:
        // Laid walls of this type count, but a rebuild of the totals leaves them out.
        return operation == Recompute ? none : wall;
    case 8:
        return operation == Add ? street : none;
    case 11:
        return operation == Add || operation == SetTypeOld || operation == SetTypeNew ? wall : none;
    case RoadSegment::kRing:
        return operation == Recompute ? Share{Total::Wall, kRingWeight} : wall;
    case 15:
    case 16:
    case 17:
        // Gate roads are laid as streets and counted as walls from then on.
        return operation == Add || operation == SetTypeOld ? street : wall;
    default:
        return none;
    }
}

void TownMap::addToTotal(Operation operation, std::uint32_t type, float length)
{
    const Share share = shareOf(operation, type);
    if (share.total == Total::None) {
        return;
    }
    float& sum = share.total == Total::Wall ? m_lengthTotalA : m_lengthTotalB;
    sum += share.weight * length;
}

void TownMap::takeFromTotal(Operation operation, std::uint32_t type, float length)
{
    const Share share = shareOf(operation, type);
    if (share.total == Total::None) {
        return;
    }
    float& sum = share.total == Total::Wall ? m_lengthTotalA : m_lengthTotalB;
    sum -= share.weight * length;
    // Lengths can be added and taken under different shares, and float sums round, so the
    // difference may fall below 0; a total is held at 0 then.
    if (sum < 0.0f) {
        sum = 0.0f;
    }
}

void TownMap::clear()
{
    freeStorage(m_segments);
    freeStorage(m_indexListA);
    freeStorage(m_indexListB);
    freeStorage(m_junctions);
}

void TownMap::createRing(std::span<const Vector2> points)
{
    m_segments.clear();
    m_segments.reserve(kRingRoom);
    m_junctions.clear();
    m_junctions.reserve(kRingRoom);
    // Freed ids of the old network would name entries of the new one.
    m_indexListA.clear();
    m_indexListB.clear();
    m_lengthTotalA = 0.0f;
    m_lengthTotalB = 0.0f;
    if (points.empty()) {
        return;
    }
    auto ring = std::make_shared<RoadSegment>();
    ring->setPoints(RoadSegment::kRing, points);
    ring->setJunctionA(0);
    ring->setJunctionB(0);
    // setPoints has already stored the ring type that closeRing tests for. The length is measured
    // afterwards so that the closing piece counts.
    ring->closeRing();
    m_lengthTotalA += kRingWeight * ring->getLength();
    m_segments.push_back(std::move(ring));
    RoadJunction junction;
    // The ring starts and ends at junction 0 and takes two slots there, one for each end.
    junction.addSegment(0);
    junction.addSegment(0);
    m_junctions.push_back(junction);
}

void TownMap::recomputeTotals()
{
    m_lengthTotalA = 0.0f;
    m_lengthTotalB = 0.0f;
    for (const auto& segment : m_segments) {
        if (segment && !segment->isFree()) {
            addToTotal(Operation::Recompute, segment->type(), segment->getLength());
        }
    }
}

// Takes the id freed last. Ids at or beyond the limit are thrown away on the way, so a stale entry
// cannot lead past the end of the list it indexes.
std::uint16_t TownMap::popFree(std::vector<std::uint16_t>& stack, std::size_t limit)
{
    while (!stack.empty()) {
        const std::uint16_t id = stack.back();
        stack.pop_back();
        if (id < limit) {
            return id;
        }
    }
    return kNone;
}

std::uint16_t TownMap::addSegment(std::uint32_t type, std::span<const Vector2> points)
{
    if (points.size() < 2) {
        return kNone;
    }
    std::uint16_t id = popFree(m_indexListA, m_segments.size());
    if (id == kNone) {
        // A new id equals the present size, so with kNone entries it would be the marker for no
        // id.
        if (m_segments.size() >= kNone) {
            return kNone;
        }
        id = static_cast<std::uint16_t>(m_segments.size());
        m_segments.push_back(nullptr);
    }
    // The reference is taken only after the push_back above, which may move the elements.
    std::shared_ptr<RoadSegment>& slot = m_segments[id];
    // A freed place still has its released object, which is filled again; a place without one gets
    // a new object.
    if (!slot) {
        slot = std::make_shared<RoadSegment>();
    }
    RoadSegment& segment = *slot;
    segment.setPoints(type, points);
    // A reused segment's junction ids are stale: junction 0 with a freed junction's marker 0 would
    // otherwise take it for segment 0's start.
    segment.setJunctionA(kNone);
    segment.setJunctionB(kNone);
    // The start junction must be stored before the end is looked up. If the last point equals the
    // first, the second search then finds the junction just made, and the segment takes a second
    // slot in it.
    segment.setJunctionA(junctionAt(points.front(), id));
    segment.setJunctionB(junctionAt(points.back(), id));
    addToTotal(Operation::Add, type, segment.getLength());
    return id;
}

bool TownMap::splitSegment(std::uint16_t s, std::size_t& index, Vector2 point)
{
    RoadSegment* segment = presentSegment(s);
    // Both limits are tested before the split, because a successful split has already shortened
    // the segment.
    if (segment == nullptr || m_segments.size() >= kNone || m_junctions.size() >= kNone) {
        return false;
    }
    // The new junction and the new segment get the ids they will have once appended, so nothing
    // else may be appended to either list in between.
    const auto junctionId = static_cast<std::uint16_t>(m_junctions.size());
    std::shared_ptr<RoadSegment> tail = segment->split(index, point, junctionId);
    if (!tail) {
        return false;
    }
    const auto n = static_cast<std::uint16_t>(m_segments.size());
    RoadJunction joint;
    joint.addSegment(s);
    joint.addSegment(n);
    m_junctions.push_back(joint);
    // The far junction still names s, though the tail now ends there. It is looked up after the
    // push_back above, which may move the junctions and would leave an earlier pointer dangling.
    if (RoadJunction* end = editJunction(tail->junctionB())) {
        end->replaceSegment(s, n);
    }
    m_segments.push_back(std::move(tail));
    return true;
}

void TownMap::setSegmentType(std::uint16_t id, std::uint32_t type)
{
    RoadSegment* segment = presentSegment(id);
    if (segment == nullptr) {
        return;
    }
    const float length = segment->getLength();
    // The old share has to be taken while the segment still has its old type. Going from type 5 to
    // 6 moves the length from the street total to the wall total.
    takeFromTotal(Operation::SetTypeOld, segment->type(), length);
    segment->setType(type);
    addToTotal(Operation::SetTypeNew, type, length);
}

void TownMap::moveEndPoint(std::uint16_t id, Vector2 point)
{
    RoadSegment* segment = presentSegment(id);
    if (segment == nullptr || segment->points().size() < 2) {
        return;
    }
    segment->points().back() = point;
    // Hit tests go by the bounds: they must take in the moved point.
    segment->updateBounds();
}

void TownMap::extendSegment(std::uint16_t id, std::span<const Vector2> points)
{
    RoadSegment* segment = presentSegment(id);
    if (segment == nullptr || points.size() < 2) {
        return;
    }
    std::vector<Vector2>& own = segment->points();
    float added = 0.0f;
    // The first given point is skipped as the place the extension starts from. A segment ending at
    // (0,0) that is given (0,0), (3,4), (3,10) gains two points and 5 + 6 = 11 in length.
    for (const Vector2 point : points.subspan(1)) {
        if (!own.empty()) {
            added += std::sqrt(squaredDistance(point, own.back()));
        }
        own.push_back(point);
    }
    segment->updateBounds();
    addToTotal(Operation::Extend, segment->type(), added);
}

void TownMap::leaveJunction(std::uint16_t junctionId, std::uint16_t id)
{
    RoadJunction* end = editJunction(junctionId);
    if (end == nullptr) {
        return;
    }
    // This must be asked before the id is removed, since a junction without segments fails the
    // test.
    if (end->connectsOnly(id)) {
        m_indexListB.push_back(junctionId);
        end->removeSegment(id);
        // The marker fills the first slot while the junction is on the free list; junctionAt takes
        // it out on reuse.
        end->addSegment(kFreedMarker);
    } else {
        end->removeSegment(id);
    }
}

void TownMap::removeSegment(std::uint16_t id)
{
    RoadSegment* segment = presentSegment(id);
    if (segment == nullptr) {
        return;
    }
    leaveJunction(segment->junctionA(), id);
    // A ring starts and ends at one junction: it is left (and freed) once.
    if (segment->junctionB() != segment->junctionA()) {
        leaveJunction(segment->junctionB(), id);
    }
    // Type and length have to be read before release, which empties the points and sets the type
    // to kFree.
    takeFromTotal(Operation::Remove, segment->type(), segment->getLength());
    segment->release();
    m_indexListA.push_back(id);
}

bool TownMap::isDeadEnd(std::uint16_t id) const
{
    const RoadSegment* segment = presentSegment(id);
    if (segment == nullptr || (segment->type() != 5 && segment->type() != 6)) {
        return false;
    }
    // Only the junction at the last point is examined; other segments may meet the start.
    const RoadJunction* end = junction(segment->junctionB());
    return end != nullptr && end->connectsOnly(id);
}

void TownMap::truncateDeadEnd(std::uint16_t id, std::size_t count)
{
    // Limited to dead ends, because another segment at the last junction would lose the point
    // where the two meet.
    if (!isDeadEnd(id)) {
        return;
    }
    RoadSegment& segment = *presentSegment(id);
    if (segment.points().size() <= count) {
        return;
    }
    segment.truncate(count);
}

void TownMap::mergeEnds(std::uint16_t a, std::uint16_t b)
{
    RoadSegment* first = presentSegment(a);
    RoadSegment* second = presentSegment(b);
    if (first == nullptr || second == nullptr || first->points().empty() || second->points().empty()) {
        return;
    }
    const std::uint16_t endA = first->junctionB();
    const std::uint16_t endB = second->junctionB();
    RoadJunction* junctionA = editJunction(endA);
    const RoadJunction* junctionB = junction(endB);
    if (endA == endB || junctionA == nullptr || junctionB == nullptr) {
        return;
    }
    // The limit is 0.01 squared, so ends less than 0.01 apart meet. The negated comparison also
    // turns away a NaN distance.
    if (!(squaredDistance(first->points().back(), second->points().back()) < kEndsMeet)) {
        return;
    }
    if (!junctionB->connectsOnly(b) && !junctionA->hasFreeSlot()) {
        return;
    }
    // This can lengthen the free list but never m_junctions, so the pointer junctionA stays valid
    // for the next line.
    leaveJunction(endB, b);
    junctionA->addSegment(b);
    second->setJunctionB(endA);
}

std::uint16_t TownMap::findJunctionAt(Vector2 point) const
{
    // Limited so that each index fits the 16-bit id and none equals kNone.
    const std::size_t count = std::min<std::size_t>(m_junctions.size(), kNone);
    for (std::size_t i = 0; i < count; ++i) {
        // A junction stores no position of its own; the end of the segment in its first slot
        // supplies it.
        const RoadSegment* first = segment(m_junctions[i].segment(0));
        if (first == nullptr || first->points().empty()) {
            continue;
        }
        const auto id = static_cast<std::uint16_t>(i);
        // The segment has to name this junction in return. That passes over freed junctions, whose
        // marker 0 merely looks like segment 0. The point must match exactly.
        if ((first->junctionA() == id && first->points().front() == point) ||
            (first->junctionB() == id && first->points().back() == point)) {
            return id;
        }
    }
    return kNone;
}

// Prefers a junction already at the point, then a freed one, and appends a new one last. In each
// case the segment is entered in the junction here, while the caller stores the returned id in the
// segment.
std::uint16_t TownMap::junctionAt(Vector2 point, std::uint16_t segment)
{
    std::uint16_t id = findJunctionAt(point);
    if (id != kNone) {
        m_junctions[id].addSegment(segment);
        return id;
    }
    id = popFree(m_indexListB, m_junctions.size());
    if (id != kNone) {
        RoadJunction& reused = m_junctions[id];
        // The marker must go before the segment is added: for segment 0 both are the id 0, and the
        // reverse order would remove the segment again.
        reused.removeSegment(kFreedMarker);
        reused.addSegment(segment);
        return id;
    }
    if (m_junctions.size() >= kNone) {
        return kNone;
    }
    RoadJunction added;
    added.addSegment(segment);
    m_junctions.push_back(added);
    return static_cast<std::uint16_t>(m_junctions.size() - 1);
}

// Gives each of the nine gate types its own place in the slot table. Types 3, 16 and 19 share the
// first value 1 and differ in the second, 1, 0 and 2.
std::optional<TownMap::GatePlace> TownMap::gatePlace(std::uint32_t type)
{
    if (type >= 2 && type <= 4) {
        return GatePlace{type - 2, 1};
    }
    if (type >= 15 && type <= 17) {
        return GatePlace{type - 15, 0};
    }
    if (type >= 18 && type <= 20) {
        return GatePlace{type - 18, 2};
    }
    return std::nullopt;
}

void TownMap::setGateSlot(std::uint32_t type, std::uint16_t segment)
{
    if (const auto place = gatePlace(type)) {
        m_slotTableB[place->row][place->column] = segment;
    }
}

std::uint16_t TownMap::getGateSlot(std::uint32_t type) const
{
    const auto place = gatePlace(type);
    return place ? m_slotTableB[place->row][place->column] : kNone;
}

RoadSegment* TownMap::segment(std::uint16_t id)
{
    return id < m_segments.size() ? m_segments[id].get() : nullptr;
}

const RoadSegment* TownMap::segment(std::uint16_t id) const
{
    return id < m_segments.size() ? m_segments[id].get() : nullptr;
}

// Treats a freed segment like a missing one, so editing methods need a single null test.
RoadSegment* TownMap::presentSegment(std::uint16_t id)
{
    RoadSegment* found = segment(id);
    return found != nullptr && !found->isFree() ? found : nullptr;
}

const RoadSegment* TownMap::presentSegment(std::uint16_t id) const
{
    const RoadSegment* found = segment(id);
    return found != nullptr && !found->isFree() ? found : nullptr;
}

// The pointer holds only until m_junctions grows, so it must be fetched again after an append.
RoadJunction* TownMap::editJunction(std::uint16_t id) { return id < m_junctions.size() ? &m_junctions[id] : nullptr; }

const RoadJunction* TownMap::junction(std::uint16_t id) const
{
    return id < m_junctions.size() ? &m_junctions[id] : nullptr;
}

bool TownMap::idsInRange() const
{
    const std::size_t segments = m_segments.size();
    const std::size_t junctions = m_junctions.size();
    const auto names = [](std::uint16_t id, std::size_t count) { return id == kNone || id < count; };
    for (const auto& segment : m_segments) {
        // Freed segments are passed over, as their junction ids mean nothing until reuse.
        if (segment && !segment->isFree() &&
            !(names(segment->junctionA(), junctions) && names(segment->junctionB(), junctions))) {
            return false;
        }
    }
    for (const RoadJunction& junction : m_junctions) {
        for (const std::uint16_t id : junction.segments()) {
            if (!names(id, segments)) {
                return false;
            }
        }
    }
    // Stricter than the test above: kNone is not accepted, because a free list must name existing
    // entries.
    const auto within = [](const std::vector<std::uint16_t>& ids, std::size_t count) {
        return std::all_of(ids.begin(), ids.end(), [count](std::uint16_t id) { return id < count; });
    };
    if (!within(m_indexListA, segments) || !within(m_indexListB, junctions)) {
        return false;
    }
    for (const auto& row : m_slotTableB) {
        for (const std::uint16_t id : row) {
            if (!names(id, segments)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace Database
