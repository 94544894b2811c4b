#pragma once
#include "core/RefPtr.h"
#include "database/Hideout.h"
#include "database/NameBytes.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// trader id; location id; points u16; three name bytes u8. A defeated clan pirate comes back
// with a fresh pirate info, living at the location; it stays in the world's lists.
class DbActionPirateClanRespawn : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PirateClanRespawn;

    DbActionPirateClanRespawn();
    DbActionPirateClanRespawn(Database::Trader* trader, Database::Hideout* location, const Database::NameBytes& bytes,
                              std::uint16_t points);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Hideout> m_location;
    Database::NameBytes m_bytes;
    std::uint16_t m_points = 0;
};

} // namespace Shared
