#pragma once
#include "platform/animation/Vector4.h"

#include <cstdint>
#include <vector>

namespace Client {

class TownView;

// The harbour's berths of the town on show: which ship or convoy lies at which berth, kept by
// the record's identity while it stays, and the two points between which a ship lies (the berth
// point and one berth length further along −z, town-map coordinates). Main thread only.
class BerthTable {
public:
    static constexpr std::uint8_t kNone = 255;

    // Where a berth lies; p0 (0, 0, 0, 0) and p1 (0, 0, L, 0) for a berth the table has not.
    struct Place {
        bool valid = false;
        anim::Vector4 p0;
        anim::Vector4 p1;
    };

    BerthTable();
    ~BerthTable();

    // The town's berths, all free.
    void setTown(std::uint8_t town);
    // Town and cursor kNone, no berths.
    void reset();
    Place place(std::uint32_t berth) const;

    std::uint8_t town() const { return m_town; }

private:
    std::vector<std::int32_t> m_slots;
    std::uint8_t m_town = kNone;
    std::uint8_t m_cursor = kNone;
};

// At town entry: the berth table of the current town, the town's citizens and the convoys and
// ships that lie in its port at their berths.
void setUpHarbour(TownView& view);

} // namespace Client
