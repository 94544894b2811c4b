#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A pirate hideout on the applying side's sea map.
class DbActionHideoutCreate : public FieldAction<DbActionHideoutCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::HideoutCreate;
    static constexpr bool kExecuteAtOnce = true;

    DbActionHideoutCreate() = default;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
        v.created(self.m_hideout);
        v.created(self.m_data);
        v.field(self.m_index, self.m_position);
    }

    // Only once: a fresh hideout at the position (the server puts it on water).
    void set(Database::World* world, std::uint8_t index, Database::SeaMapCell position);
    Database::Hideout* hideout() const { return m_hideout.get(); }
    Database::World* world() const { return m_world.get(); }
    Database::SeaMapCell position() const { return m_position; }

    // Does nothing without a world: the hideout would have no place to be taken apart from.
    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Hideout> m_hideout;
    Core::RefPtr<Database::HideoutData> m_data;
    std::uint8_t m_index = Database::Hideout::kNoIndex;
    Database::SeaMapCell m_position{0, 0};
};

} // namespace Shared
