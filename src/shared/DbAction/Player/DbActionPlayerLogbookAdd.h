#pragma once
#include "core/RefPtr.h"
#include "database/Logbook.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// Through the archive: the trader's stored id (u32), then the entry behind its layout byte. An
// entry for the player's logbook.
class DbActionPlayerLogbookAdd : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerLogbookAdd;

    DbActionPlayerLogbookAdd();
    explicit DbActionPlayerLogbookAdd(Database::Trader* trader);

    // The entry of the world's current step: the kind, its index and a byte.
    void setEntry(std::uint32_t kind, std::uint32_t index, std::uint8_t byte);
    const Database::LogbookEntry& entry() const { return m_entry; }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Database::LogbookEntry m_entry;
};

} // namespace Shared
