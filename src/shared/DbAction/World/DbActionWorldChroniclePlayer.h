#pragma once
#include "core/RefPtr.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// trader id. The chronicle notes a merchant house at its home town, at the exact world step.
class DbActionWorldChroniclePlayer : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::WorldChroniclePlayer;
    static constexpr std::uint8_t kKind = 28;

    DbActionWorldChroniclePlayer();
    explicit DbActionWorldChroniclePlayer(Database::Trader* trader);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
};

} // namespace Shared
