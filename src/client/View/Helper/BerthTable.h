#pragma once
#include "platform/animation/Vector4.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Database {
class Ship;
struct Vector2;
} // namespace Database

namespace Client {

class TownView;

// The harbour's berths of the town on show: which ship or convoy lies at which berth, kept by
// the record's key (its serial in the view's registry) while it stays, and the two points between
// which a ship lies (the berth point and one berth length further along −z, town-map
// coordinates). Main thread only.
class BerthTable {
public:
    static constexpr std::uint8_t kNone = 255;
    static constexpr std::int32_t kFree = -1;
    // A town with more berths than this has none.
    static constexpr std::uint32_t kMaxBerths = 249;
    // The trader kind whose ships take the next free berth in turn.
    static constexpr std::uint32_t kInTurnOwnerKind = 5;

    // Where a berth lies; p0 (0, 0, 0, 0) and p1 (0, 0, L, 0) for a berth the table has not.
    struct Place {
        bool valid = false;
        anim::Vector4 p0;
        anim::Vector4 p1;
    };

    // The static berth data: per town a start entry into the points, one more closing the last
    // town; the points (x, z in town-map coordinates); the berth length.
    struct Points {
        std::span<const std::uint16_t> start;
        std::span<const Database::Vector2> points;
        float length = 0.0f;
    };

    BerthTable();
    ~BerthTable();

    // The town's berths, all free; a town the start entries have not gives none, its town and
    // cursor kNone.
    void setTown(std::uint8_t town, const Points& data);
    // Town and cursor kNone, no berths.
    void reset();
    // From the cursor the first free berth takes the key; the cursor moves on to the next free
    // one after it. kNone when none at or after the cursor is free.
    std::uint8_t allocate(std::int32_t key) { return allocate(m_cursor, key); }
    std::uint8_t find(std::int32_t key) const;
    // The berth of the old key takes the new one; without one, the new key is allocated.
    std::uint8_t moveKey(std::int32_t oldKey, std::int32_t newKey);
    // The key's berth becomes free; the cursor moves back to it when it lies before.
    void release(std::int32_t key);
    Place place(std::uint32_t berth) const;
    Place placeNew(std::int32_t key) { return place(allocate(key)); }
    Place placeKnown(std::int32_t key) const { return place(find(key)); }
    Place placeMoved(std::int32_t oldKey, std::int32_t newKey) { return place(moveKey(oldKey, newKey)); }
    // The berth of a ship: none without an owner; an owner of the in-turn kind takes the next
    // free berth from the cursor; any other starts (place value + 5) mod 16 berths after the
    // cursor (at the cursor when that passes the end), leaving the cursor where it is.
    std::uint8_t shipSlot(bool hasOwner, std::uint32_t ownerKind, std::uint32_t placeValue, std::int32_t key);
    std::uint8_t shipSlot(const Database::Ship& ship, std::int32_t key);

    std::uint8_t town() const { return m_town; }
    std::uint8_t cursor() const { return m_cursor; }
    std::size_t size() const { return m_slots.size(); }

private:
    std::uint8_t allocate(std::uint8_t& cursor, std::int32_t key);

    std::vector<std::int32_t> m_slots;
    // The town's berth points, taken at setTown.
    std::vector<anim::Vector4> m_points;
    float m_length = 0.0f;
    std::uint8_t m_town = kNone;
    std::uint8_t m_cursor = kNone;
};

// At town entry: the berth table of the current town, the town's citizens and the convoys and
// ships that lie in its port at their berths.
void setUpHarbour(TownView& view);

} // namespace Client
