#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

struct TownMapData;

// A town comes into being with its market, data part and guild, and its map is laid from the
// rule tables alike on server and clients.
class DbActionTownCreateTown : public FieldAction<DbActionTownCreateTown> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateTown;
    static constexpr bool kExecuteAtOnce = true;

    // The status flag of a town with a resident trader.
    static constexpr std::uint32_t kResidentStatus = 0x10000;

    DbActionTownCreateTown() = default;
    DbActionTownCreateTown(Database::World* world, Database::Trader* resident, std::uint8_t townIndex);
    // A town that never joined its world lets go of its data part.
    ~DbActionTownCreateTown() override;

    // The world, the resident trader (none for a town without player) and the town's index.
    void set(Database::World* world, Database::Trader* resident, std::uint8_t townIndex)
    {
        m_world = world;
        m_resident = resident;
        m_townIndex = townIndex;
    }
    // Fresh town, market, data part and guild.
    void createRecords();
    // The town's approach moves onto the navigation map's water unless the town has no harbour.
    void apply(const DataMgr& rules, const NavMap& navMap);
    // The town map from the tables: gate splines, areas, initial roads, centre, site plots.
    static void setUpTownMap(Database::Town& town, const Shared::TownMapData& tables);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.createdOrNone(self.m_town);
        v.createdOrNone(self.m_market);
        v.createdOrNone(self.m_guild);
        v.id(self.m_world);
        v.id(self.m_resident);
        v.field(self.m_townIndex);
        if constexpr (V::kReads) {
            if (self.m_town && !v.in().failed()) {
                self.attachDataPart();
            }
        }
    }

    void execute(ActionContext& context) override { apply(context.rules(), context.navMap()); }

    Database::Town* town() const { return m_town.get(); }
    Database::World* world() const { return m_world.get(); }
    Database::Trader* resident() const { return m_resident.get(); }
    std::uint8_t townIndex() const { return m_townIndex; }

private:
    // A town read from the stream gets a fresh data part in its world.
    void attachDataPart();

    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::TradeContainer> m_market;
    Core::RefPtr<Database::HideoutData> m_dataPart;
    Core::RefPtr<Database::Guild> m_guild;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Trader> m_resident;
    std::uint8_t m_townIndex = 0;
};

} // namespace Shared
