#pragma once
#include "core/RefPtr.h"
#include "database/Hideout.h"
#include "database/NameBytes.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// location id; trader new; points u16; kind u8; three name bytes u8; flag bool. A pirate trader
// of kind 2 (a clan living at the location), 3 or another kind, in the world's list of its kind.
// Executed at once.
class DbActionPirateCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PirateCreate;

    DbActionPirateCreate();
    // Creates the fresh trader the action carries.
    DbActionPirateCreate(std::uint8_t kind, std::uint16_t points, Database::Hideout* location,
                         const Database::NameBytes& bytes, bool flag);

    Database::Trader* trader() const { return m_trader.get(); }

    bool executeAtOnce() const override { return true; }
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Hideout> m_location;
    Core::RefPtr<Database::Trader> m_trader;
    std::uint16_t m_points = 0;
    std::uint8_t m_kind = 0;
    Database::NameBytes m_bytes;
    bool m_flag = false;
};

} // namespace Shared
