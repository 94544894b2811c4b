#pragma once
#include "core/RefPtr.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The game's activity level, kept in the world's settings flags.
class DbActionGameActivity : public FieldAction<DbActionGameActivity> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameActivity;
    static constexpr std::uint8_t kLevels = 3; // 0..2; a higher value changes nothing

    DbActionGameActivity() = default;
    DbActionGameActivity(Database::World* world, std::uint8_t activity);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
        v.field(self.m_activity);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::World> m_world;
    std::uint8_t m_activity = 0;
};

} // namespace Shared
