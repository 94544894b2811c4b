#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A convoy becomes a town's defence convoy (the former one released from guard duty); without a
// convoy the town only loses its defence. A convoy at sea leaves the sea map through it.
class DbActionConvoyDefence : public FieldAction<DbActionConvoyDefence> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyDefence;

    DbActionConvoyDefence() = default;
    DbActionConvoyDefence(Database::Convoy* convoy, Database::Town* town, std::uint32_t value);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        v.id(self.m_town);
        v.field(self.m_value);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Town* town() const { return m_town.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_value = 0;
};

} // namespace Shared
