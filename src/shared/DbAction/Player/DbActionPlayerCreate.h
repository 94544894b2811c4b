#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Player/PlayerProfile.h"

#include <cstdint>

namespace Shared {

// A human player's merchant house in its home town.
class DbActionPlayerCreate : public FieldAction<DbActionPlayerCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerCreate;
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::uint32_t kOfficePrivilege = 0;

    DbActionPlayerCreate() = default;

    // Only once: a fresh trader and player data for the home town.
    void set(Database::Town* homeTown, std::uint8_t slot, std::int32_t money, const PlayerProfile& profile);
    Database::Trader* trader() const { return m_trader.get(); }
    std::uint8_t slot() const { return m_slot; }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_homeTown);
        v.created(self.m_trader);
        v.created(self.m_playerData);
        v.field(self.m_money, self.m_slot);
        v.zeroByte();
        v.field(self.m_profile);
    }

    // Does nothing without the home town, the trader or the player data.
    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Town> m_homeTown;
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::PlayerData> m_playerData;
    std::int32_t m_money = 0;
    std::uint8_t m_slot = 0;
    PlayerProfile m_profile;
};

} // namespace Shared
