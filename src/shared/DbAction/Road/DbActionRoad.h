#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionFields.h"

#include <cstdint>

namespace Shared {

// The base of the road actions: the town whose road network they change. A road action derives
// from FieldAction<Class, DbActionRoad>, and its field list starts with townField.
class DbActionRoad : public Sv2ClAction {
public:
    static constexpr std::uint32_t kNoTown = 0xFFFFFFFF;
    static constexpr bool kExecuteAtOnce = true;

    Database::Town* town() const { return m_town.get(); }

protected:
    explicit DbActionRoad(Sv2ClActionType type) : Sv2ClAction(type) {}

    // The town: none travels as kNoTown; 0, kNoTown and unmapped ids read as none.
    template <class V, class Ref>
    static void townField(V& v, Ref& town)
    {
        // ref would write none as 0.
        v.custom(town, &DbActionRoad::writeTown, &DbActionRoad::readTown);
    }

    // The town's road network when the road names a segment of it.
    Database::TownMap* roadsWith(std::uint16_t road) const;

    Core::RefPtr<Database::Town> m_town;

private:
    static void writeTown(const Core::RefPtr<Database::Town>& town, Translation& translation, ActionWriter& out);
    static void readTown(Core::RefPtr<Database::Town>& town, Translation& translation, ActionReader& in);
};

} // namespace Shared
