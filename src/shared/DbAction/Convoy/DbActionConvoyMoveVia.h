#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A convoy heads for a target town by way of another town: the target stays its goal while its
// route leads to the via town. The execute is the server's; the client's class has its own.
class DbActionConvoyMoveVia : public FieldAction<DbActionConvoyMoveVia> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyMoveVia;

    DbActionConvoyMoveVia() = default;
    DbActionConvoyMoveVia(Database::Convoy* convoy, Database::Town* via, Database::Town* target);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        v.id(self.m_via);
        v.id(self.m_target);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Town* target() const { return m_target.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_via;
    Core::RefPtr<Database::Town> m_target;
};

} // namespace Shared
