#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Logbook.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// An entry for the player's logbook.
class DbActionPlayerLogbookAdd : public FieldAction<DbActionPlayerLogbookAdd> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerLogbookAdd;

    DbActionPlayerLogbookAdd() = default;
    explicit DbActionPlayerLogbookAdd(Database::Trader* trader);

    // The entry of the world's current step: the kind, its index and a byte.
    void setEntry(std::uint32_t kind, std::uint32_t index, std::uint8_t byte);
    const Database::LogbookEntry& entry() const { return m_entry; }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.archived(self.m_entry);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Database::LogbookEntry m_entry;
};

} // namespace Shared
