#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The end of a convoy: off the sea map, a player's captain left in its location, its quick slots
// cleared, the convoy dissolved and its trade route emptied. The ids of convoy, cargo and trade
// route end on both sides with the action. So does the id of a captain who goes with the convoy
// (every captain but a player's left in the location), though the stream does not carry it: the
// writer lets it go once the action is written, the reader once it has applied the action (only
// then does it know whom the convoy took with it).
class DbActionConvoyDestroy : public FieldAction<DbActionConvoyDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyDestroy;

    DbActionConvoyDestroy() = default;
    explicit DbActionConvoyDestroy(Database::Convoy* convoy);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_convoy, self.m_convoyId);
        v.gone(self.m_cargo);
        v.gone(self.m_route);
    }

    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    // The convoy's id as the stream carried it (a read convoy's own id ends with its mapping).
    std::uint32_t carriedConvoyId() const { return m_convoyId; }
    // The captain who went with the convoy, once the action is applied; none before, and none when
    // the convoy had none or its captain stayed behind.
    Database::Captain* departedCaptain() const { return m_departedCaptain.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::GoodsContainer> m_cargo;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint32_t m_convoyId = 0;
    Core::RefPtr<Database::Captain> m_departedCaptain;
    bool m_read = false; // the reading side's action
};

} // namespace Shared
