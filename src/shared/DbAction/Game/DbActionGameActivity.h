#pragma once
#include "core/RefPtr.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// The game's activity level, kept in the world's settings flags.
class DbActionGameActivity : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameActivity;
    static constexpr std::uint8_t kLevels = 3; // 0..2; a higher value changes nothing

    DbActionGameActivity();
    DbActionGameActivity(Database::World* world, std::uint8_t activity);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
    std::uint8_t m_activity = 0;
};

} // namespace Shared
