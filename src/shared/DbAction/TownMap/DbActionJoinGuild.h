#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A trader joins a guild with the office privilege.
class DbActionJoinGuild : public FieldAction<DbActionJoinGuild> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::JoinGuild;
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

    DbActionJoinGuild() = default;
    DbActionJoinGuild(Database::Trader* trader, Database::Guild* guild);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        heldRecord(v, self.m_trader);
        heldRecord(v, self.m_guild);
    }

    void execute(ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }
    Database::Guild* guild() const { return m_guild.get(); }

private:
    // A record by the id the writer's Translation holds, kUnmapped for none or one it does not
    // map; the reader looks up only ids that are not negative.
    template <class V, class Ref>
    static void heldRecord(V& v, Ref& record)
    {
        // ref would map the record on writing and look up every id on reading.
        v.custom(
            record,
            [](const Ref& held, Translation& translation, ActionWriter& out) {
                writeHeld(translation, out, held.get());
            },
            [](auto& held, Translation& translation, ActionReader& in) {
                const std::uint32_t id = in.u32();
                if (static_cast<std::int32_t>(id) > 0) {
                    in.refUnder(translation, id, held);
                }
            });
    }
    static void writeHeld(const Translation& translation, ActionWriter& out, const Database::Data* record);

    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Guild> m_guild;
};

} // namespace Shared
