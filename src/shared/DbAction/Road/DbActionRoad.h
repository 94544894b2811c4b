#pragma once
#include "core/RefPtr.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// The town of a road action: 0xFFFFFFFF on the wire for none; 0, 0xFFFFFFFF and unmapped ids
// read as none.
class DbActionRoad : public Sv2ClAction {
public:
    static constexpr std::uint32_t kNoTown = 0xFFFFFFFF;

    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }
    Database::Town* town() const { return m_town.get(); }

protected:
    DbActionRoad(Sv2ClActionType type, Database::Town* town) : Sv2ClAction(type), m_town(town) {}

    void writeTown(Translation& translation, ActionWriter& out) const;
    void readTown(Translation& translation, ActionReader& in);
    // The town's road network when the road names a segment of it.
    Database::TownMap* roadsWith(std::uint16_t road) const;

    Core::RefPtr<Database::Town> m_town;
};

} // namespace Shared
