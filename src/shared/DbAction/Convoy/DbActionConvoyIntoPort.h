#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A convoy enters a town or a hideout: stopped, off the sea map, in the place's convoy list with
// the state the server sends. The server's and client's classes call apply and add their own work.
class DbActionConvoyIntoPort : public FieldAction<DbActionConvoyIntoPort> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyIntoPort;

    DbActionConvoyIntoPort() = default;
    DbActionConvoyIntoPort(Database::Convoy* convoy, Database::Hideout* location, std::uint8_t state);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        v.id(self.m_location);
        v.field(self.m_state);
    }

    void apply(ActionContext& context);
    void execute(ActionContext& context) override { apply(context); }

    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Hideout* location() const { return m_location.get(); }
    // The place when it is a town.
    Database::Town* town() const
    {
        return m_location && m_location->isTown() ? static_cast<Database::Town*>(m_location.get()) : nullptr;
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Hideout> m_location;
    std::uint8_t m_state = 0;
};

} // namespace Shared
