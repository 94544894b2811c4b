#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/RecordArray.h"
#include "database/Town.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// from ref Trader; to ref Trader; town ref Town; count u32; count x building ref; flag bool.
// Buildings pass from one trader's office in the town to the other's; the flag (starting
// buildings of a new player) is the client's.
class DbActionPlayerTradeBuilding : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerTradeBuilding;

    DbActionPlayerTradeBuilding();
    DbActionPlayerTradeBuilding(Database::Trader* from, Database::Trader* to, Database::Town* town, bool startingBuildings);

    void addBuilding(Database::Building* building);
    bool startingBuildings() const { return m_flag; }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    // A count beyond the bytes left refuses a peer's stream.
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_from;
    Core::RefPtr<Database::Trader> m_to;
    Core::RefPtr<Database::Town> m_town;
    Database::RecordArray<Database::Building> m_buildings;
    bool m_flag = false;
};

} // namespace Shared
