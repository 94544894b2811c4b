#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Hideout.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A pirate trader of kind 2 (a clan living at the location), 3 or another kind, in the world's
// list of its kind.
class DbActionPirateCreate : public FieldAction<DbActionPirateCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PirateCreate;
    static constexpr bool kExecuteAtOnce = true;

    DbActionPirateCreate() = default;
    // Creates the fresh trader the action carries.
    DbActionPirateCreate(std::uint8_t kind, std::uint16_t points, Database::Hideout* location,
                         const Database::NameBytes& bytes, bool flag);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_location);
        v.created(self.m_trader);
        v.field(self.m_points, self.m_kind, self.m_bytes);
        v.strictBool(self.m_flag);
    }

    Database::Trader* trader() const { return m_trader.get(); }

    void execute(ActionContext& context) override;

    bool flag() const { return m_flag; }

private:
    Core::RefPtr<Database::Hideout> m_location;
    Core::RefPtr<Database::Trader> m_trader;
    std::uint16_t m_points = 0;
    std::uint8_t m_kind = 0;
    Database::NameBytes m_bytes;
    bool m_flag = false;
};

} // namespace Shared
