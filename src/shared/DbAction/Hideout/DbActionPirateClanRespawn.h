#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Hideout.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A defeated clan pirate comes back with a fresh pirate info, living at the location; it stays
// in the world's lists.
class DbActionPirateClanRespawn : public FieldAction<DbActionPirateClanRespawn> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PirateClanRespawn;

    DbActionPirateClanRespawn() = default;
    DbActionPirateClanRespawn(Database::Trader* trader, Database::Hideout* location, const Database::NameBytes& bytes,
                              std::uint16_t points);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.id(self.m_location);
        v.field(self.m_points, self.m_bytes);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Hideout> m_location;
    Database::NameBytes m_bytes;
    std::uint16_t m_points = 0;
};

} // namespace Shared
