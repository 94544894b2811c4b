#pragma once
#include "core/RefPtr.h"
#include "database/PlayerData.h"
#include "database/Town.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/Player/PlayerProfile.h"

#include <cstdint>

namespace Shared {

// home town ref; trader new; player data new; money s32; slot u8; a zero byte; the profile. A
// human player's merchant house in its home town. Executed at once.
class DbActionPlayerCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerCreate;
    static constexpr std::uint32_t kOfficePrivilege = 0;

    DbActionPlayerCreate();

    // Only once: a fresh trader and player data for the home town.
    void set(Database::Town* homeTown, std::uint8_t slot, std::int32_t money, const PlayerProfile& profile);
    Database::Trader* trader() const { return m_trader.get(); }
    std::uint8_t slot() const { return m_slot; }

    bool executeAtOnce() const override { return true; }
    // Does nothing without the home town, the trader or the player data.
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Town> m_homeTown;
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::PlayerData> m_playerData;
    std::int32_t m_money = 0;
    std::uint8_t m_slot = 0;
    PlayerProfile m_profile;
};

} // namespace Shared
