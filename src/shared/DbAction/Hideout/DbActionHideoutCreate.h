#pragma once
#include "core/RefPtr.h"
#include "database/Hideout.h"
#include "database/HideoutData.h"
#include "database/SeaMapCell.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// world id; hideout new; data part new; index u8; x u16; y u16. A pirate hideout on the sea map.
// Executed at once.
class DbActionHideoutCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::HideoutCreate;

    // The sea map is the applying side's, or none.
    explicit DbActionHideoutCreate(SeaMap* seaMap = nullptr);

    // Only once: a fresh hideout at the position, moved onto the nearest water of the
    // navigation map when it lies on land.
    void set(Database::World* world, std::uint8_t index, Database::SeaMapCell position);
    Database::Hideout* hideout() const { return m_hideout.get(); }
    Database::SeaMapCell position() const { return m_position; }

    bool executeAtOnce() const override { return true; }
    // Does nothing without a world: the hideout would have no place to be taken apart from.
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Hideout> m_hideout;
    Core::RefPtr<Database::HideoutData> m_data;
    std::uint8_t m_index = Database::Hideout::kNoIndex;
    Database::SeaMapCell m_position{0, 0};
};

} // namespace Shared
