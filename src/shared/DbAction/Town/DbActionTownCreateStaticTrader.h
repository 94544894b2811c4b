#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A computer trader that lives in a town.
class DbActionTownCreateStaticTrader : public FieldAction<DbActionTownCreateStaticTrader> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateStaticTrader;
    static constexpr bool kExecuteAtOnce = true;

    DbActionTownCreateStaticTrader() = default;
    DbActionTownCreateStaticTrader(Database::Town* town, const Database::NameBytes& description);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // A town id of 0 ends the action, an unmapped one does not: the reader goes by the id.
        bool goesOn = self.m_town && self.m_town->id() != 0;
        v.custom(
            self, [](auto& s, Translation&, ActionWriter& out) { out.id(s.m_town.get()); },
            [&goesOn](auto& s, Translation& translation, ActionReader& in) {
                goesOn = in.refWithId(translation, s.m_town) != 0;
            });
        if (goesOn) {
            v.createdOrNone(self.m_trader);
            v.field(self.m_description);
        }
    }

    // A new trader of the town with the description.
    void set(Database::Town* town, const Database::NameBytes& description);

    void execute(ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }
    Database::Town* town() const { return m_town.get(); }

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_trader;
    Database::NameBytes m_description;
};

} // namespace Shared
