#pragma once
#include "core/RefPtr.h"
#include "database/Captain.h"
#include "database/Convoy.h"
#include "database/GoodsContainer.h"
#include "database/Hideout.h"
#include "database/RecordArray.h"
#include "database/SeaMapCell.h"
#include "database/Ship.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// A new convoy of ships, in a town or hideout or on the sea map at a cell; in force before the
// actions queued after it.
class DbActionCreateConvoy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::CreateConvoy;
    // Bytes of one ship reference on the wire.
    static constexpr std::uint64_t kShipBytes = 4;

    explicit DbActionCreateConvoy(SeaMap* seaMap = nullptr);

    // Fills the action once (nothing when it has a sea map already): a fresh convoy and cargo,
    // the given values and the first ship.
    void set(SeaMap* seaMap, Database::Captain* captain, Database::Trader* owner, Database::Hideout* location,
             Database::SeaMapCell position, std::uint8_t kind, std::uint8_t selectingPlayer, std::uint16_t nameValue,
             Database::Ship* ship);
    // A further ship, unless listed.
    void addShip(Database::Ship* ship);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

    Database::Convoy* convoy() const { return m_convoy.get(); }

private:
    SeaMap* m_seaMap = nullptr;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Captain> m_captain;
    Core::RefPtr<Database::GoodsContainer> m_cargo;
    Core::RefPtr<Database::Trader> m_owner;
    Core::RefPtr<Database::Hideout> m_location;
    Database::RecordArray<Database::Ship> m_ships; // an unknown ship keeps its place as none
    Database::SeaMapCell m_position;
    std::uint16_t m_nameValue = 0;
    std::uint8_t m_kind = 0;
    std::uint8_t m_selectingPlayer = 0; // whose client selects the convoy; not for the database
};

} // namespace Shared
