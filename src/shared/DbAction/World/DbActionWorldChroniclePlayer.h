#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The chronicle notes a merchant house at its home town, at the exact world step.
class DbActionWorldChroniclePlayer : public FieldAction<DbActionWorldChroniclePlayer> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldChroniclePlayer;
    static constexpr std::uint8_t kKind = 28;

    DbActionWorldChroniclePlayer() = default;
    explicit DbActionWorldChroniclePlayer(Database::Trader* trader);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
    }

    void execute(ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }

private:
    Core::RefPtr<Database::Trader> m_trader;
};

} // namespace Shared
