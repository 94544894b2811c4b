/*
 * Names two traders, a town and the buildings to hand over. The sending side constructs the action
 * and adds the buildings one at a time; the reading side starts from the default constructor and
 * lets the field list fill the same members. The flag travels along but has no effect on execute.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/RecordArray.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// Buildings pass from one trader's office in the town to the other's; the flag (starting
// buildings of a new player) is the client's.
class DbActionPlayerTradeBuilding : public FieldAction<DbActionPlayerTradeBuilding> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerTradeBuilding;

    DbActionPlayerTradeBuilding() = default;
    DbActionPlayerTradeBuilding(Database::Trader* from, Database::Trader* to, Database::Town* town, bool startingBuildings);

    // Called once for a building; they move in the order in which they were added.
    void addBuilding(Database::Building* building);
    bool startingBuildings() const { return m_flag; }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The order here is the order in the stream, so both ends must agree on it.
        v.ref(self.m_from);
        v.ref(self.m_to);
        v.ref(self.m_town);
        v.template refs<std::uint32_t>(self.m_buildings);
        v.strictBool(self.m_flag);
    }

    void execute(ActionContext& context) override;

    Database::Trader* to() const { return m_to.get(); }
    Database::Town* town() const { return m_town.get(); }
    const Database::RecordArray<Database::Building>& buildings() const { return m_buildings; }

private:
    Core::RefPtr<Database::Trader> m_from;
    Core::RefPtr<Database::Trader> m_to;
    Core::RefPtr<Database::Town> m_town;
    Database::RecordArray<Database::Building> m_buildings;
    bool m_flag = false;
};

} // namespace Shared
