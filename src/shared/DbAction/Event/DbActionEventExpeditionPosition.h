#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The expedition track grows by the cell; a port sighted there for the first time notes the
// world time.
class DbActionEventExpeditionPosition : public FieldAction<DbActionEventExpeditionPosition> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionPosition;
    static constexpr std::uint8_t kNoPort = 255;

    DbActionEventExpeditionPosition() = default;
    DbActionEventExpeditionPosition(Database::World* world, Database::SeaMapCell cell, std::uint8_t portKey);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_world);
        v.field(self.m_cell, self.m_portKey);
    }

    void execute(ActionContext& context) override;

    Database::World* world() const { return m_world.get(); }
    Database::SeaMapCell cell() const { return m_cell; }

private:
    Core::RefPtr<Database::World> m_world;
    Database::SeaMapCell m_cell;
    std::uint8_t m_portKey = kNoPort;
};

} // namespace Shared
