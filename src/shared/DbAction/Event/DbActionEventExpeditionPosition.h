#pragma once
#include "core/RefPtr.h"
#include "database/SeaMapCell.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// world id; cell x u16, y u16; port key u8 (255 none). The expedition track grows by the cell;
// a port sighted there for the first time notes the world time.
class DbActionEventExpeditionPosition : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionPosition;
    static constexpr std::uint8_t kNoPort = 255;

    DbActionEventExpeditionPosition();
    DbActionEventExpeditionPosition(Database::World* world, Database::SeaMapCell cell, std::uint8_t portKey);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
    Database::SeaMapCell m_cell;
    std::uint8_t m_portKey = kNoPort;
};

} // namespace Shared
