#pragma once
#include "core/RefPtr.h"
#include "database/Guild.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A trader joins a guild with the office privilege.
// trader, guild: u32 ids of the writer's Translation, not mapped here; 0xFFFFFFFF when unmapped
class DbActionJoinGuild : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::JoinGuild;
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

    DbActionJoinGuild();
    DbActionJoinGuild(Database::Trader* trader, Database::Guild* guild);

    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Guild> m_guild;
};

} // namespace Shared
