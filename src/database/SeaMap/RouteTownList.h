#pragma once
#include "database/RecordArray.h"
#include "database/SeaMap/RouteTowns.h"

namespace Database {

class Office;

// The towns a route's stops name and the offices of the trader reading them.
class RouteTownList final : public RouteTowns {
public:
    RouteTownList(const RecordArray<Town>& towns, const RecordArray<Office>& offices);

    Town* townWithIndex(std::uint8_t index) const override;
    // Whether one of the offices lies in the town.
    bool hasOfficeIn(const Town& town) const override;

private:
    const RecordArray<Town>& m_towns;
    const RecordArray<Office>& m_offices;
};

} // namespace Database
