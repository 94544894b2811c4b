#pragma once
#include "database/Geometry/Vector2.h"
#include "database/TownMap/RoadJunction.h"
#include "database/TownMap/RoadSegment.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Database {

// The road and wall network of a town: segments (polylines) joined at junctions, both numbered by
// their place and reused from stacks of freed ids, the weighted street and wall length totals,
// and the gate slots. Ids are 16 bits; kNone is none.
class TownMap {
public:
    static constexpr std::uint16_t kNone = 0xFFFF;
    // Length weights of the totals: every counted type, and the ring type.
    static constexpr float kLengthWeight = 8.0f;
    static constexpr float kRingWeight = 4.0f;

    // Which total a road type counts in.
    enum class Total : std::uint8_t { None, Wall, Street };
    // The operations that move a total; each has its own type -> total mapping (a type may count
    // where it is laid but not where the totals are rebuilt, or change total with its type).
    enum class Operation : std::uint8_t { Recompute, Add, SetTypeOld, SetTypeNew, Extend, Remove };
    struct Share {
        Total total = Total::None;
        float weight = 0.0f;

        bool operator==(const Share&) const = default;
    };

    TownMap();
    TownMap(const TownMap&) = delete;
    TownMap& operator=(const TownMap&) = delete;

    // The total and weight a segment of the type moves in the operation.
    static Share shareOf(Operation operation, std::uint32_t type);

    // Frees every segment, the junctions and the free-id stacks.
    void clear();
    // Starts the network anew from the closing ring: segment 0, from and to junction 0.
    void createRing(std::span<const Vector2> points);
    // Both totals from the present segments.
    void recomputeTotals();

    // The new segment's id; kNone for fewer than two points (or no id left).
    std::uint16_t addSegment(std::uint32_t type, std::span<const Vector2> points);
    // Splits segment s at the piece starting at point `index` (moved on when the split point is
    // the next point); the tail becomes the last segment, joined by a new junction.
    bool splitSegment(std::uint16_t s, std::size_t& index, Vector2 point);
    void setSegmentType(std::uint16_t id, std::uint32_t type);
    // Appends the points from the second one on.
    void extendSegment(std::uint16_t id, std::span<const Vector2> points);
    void removeSegment(std::uint16_t id);
    // Moves the last point of a segment of at least two points; the bounds follow, the totals
    // are left as they are.
    void moveEndPoint(std::uint16_t id, Vector2 point);
    // A street of type 5 or 6 whose end junction joins no other segment.
    bool isDeadEnd(std::uint16_t id) const;
    // Cuts a dead end down to its first `count` points; the totals are left as they are.
    void truncateDeadEnd(std::uint16_t id, std::size_t count);
    // Joins b's end to a's end junction when both ends meet.
    void mergeEnds(std::uint16_t a, std::uint16_t b);

    // The first junction whose first segment starts or ends exactly at the point; kNone.
    std::uint16_t findJunctionAt(Vector2 point) const;
    // The junction at the point with the segment added (a full one takes nothing), made or reused
    // when there is none.
    std::uint16_t junctionAt(Vector2 point, std::uint16_t segment);

    // Gate slots of the road types 2 to 4 and 15 to 20; other types have none.
    void setGateSlot(std::uint32_t type, std::uint16_t segment);
    std::uint16_t getGateSlot(std::uint32_t type) const;

    // Null for an id outside the array or an empty entry; freed segments (type 21) included.
    RoadSegment* segment(std::uint16_t id);
    const RoadSegment* segment(std::uint16_t id) const;
    // Null unless the id names a segment in use.
    RoadSegment* presentSegment(std::uint16_t id);
    const RoadSegment* presentSegment(std::uint16_t id) const;
    const RoadJunction* junction(std::uint16_t id) const;

    std::size_t segmentCount() const { return m_segments.size(); }
    std::size_t junctionCount() const { return m_junctions.size(); }
    const std::vector<std::uint16_t>& freeSegments() const { return m_indexListA; }
    const std::vector<std::uint16_t>& freeJunctions() const { return m_indexListB; }
    float lengthTotalA() const { return m_lengthTotalA; }
    float lengthTotalB() const { return m_lengthTotalB; }
    const std::array<std::array<std::uint16_t, 3>, 4>& slotTableA() const { return m_slotTableA; }
    std::array<std::array<std::uint16_t, 3>, 4>& slotTableA() { return m_slotTableA; }

    // Every id the map stores names an entry of its arrays (what checked input must show).
    bool idsInRange() const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_segments, self.m_junctions, self.m_indexListA, self.m_indexListB, self.m_lengthTotalA,
                self.m_lengthTotalB, self.m_slotTableA, self.m_slotTableB);
        v.require(self, [](const auto& map) { return map.idsInRange(); });
    }

private:
    RoadJunction* editJunction(std::uint16_t id);
    // The weighted length of a type into its total, or out of it (never below 0).
    void addToTotal(Operation operation, std::uint32_t type, float length);
    void takeFromTotal(Operation operation, std::uint32_t type, float length);
    // Takes the segment out of its end junction; a junction it alone joined is freed and marked.
    void leaveJunction(std::uint16_t junction, std::uint16_t id);
    // The next reusable id of a stack, skipping ids beyond the array; kNone when there is none.
    static std::uint16_t popFree(std::vector<std::uint16_t>& stack, std::size_t limit);
    struct GatePlace {
        std::size_t row = 0;
        std::size_t column = 0;
    };
    static std::optional<GatePlace> gatePlace(std::uint32_t type);

    std::vector<std::shared_ptr<RoadSegment>> m_segments;
    std::vector<RoadJunction> m_junctions;
    std::vector<std::uint16_t> m_indexListA; // freed segment ids, reused last in first out
    std::vector<std::uint16_t> m_indexListB; // freed junction ids, likewise
    float m_lengthTotalA = 0.0f;             // walls
    float m_lengthTotalB = 0.0f;             // streets
    std::array<std::array<std::uint16_t, 3>, 4> m_slotTableA;
    // Gate slots: rows of the types (15, 2, 18), (16, 3, 19), (17, 4, 20).
    std::array<std::array<std::uint16_t, 3>, 3> m_slotTableB;
};

} // namespace Database
