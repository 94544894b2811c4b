#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/RecordArray.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A new convoy of ships, in a town or hideout or on the sea map at a cell; in force before the
// actions queued after it.
class DbActionCreateConvoy : public FieldAction<DbActionCreateConvoy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::CreateConvoy;
    static constexpr bool kExecuteAtOnce = true;

    DbActionCreateConvoy() = default;

    // Fills the action once (nothing when it holds a convoy already): a fresh convoy and cargo,
    // the given values and the first ship.
    void set(Database::Captain* captain, Database::Trader* owner, Database::Hideout* location,
             Database::SeaMapCell position, std::uint8_t kind, std::uint8_t selectingPlayer, std::uint16_t nameValue,
             Database::Ship* ship);
    // A further ship, unless listed.
    void addShip(Database::Ship* ship);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.created(self.m_convoy);
        v.created(self.m_cargo);
        v.ref(self.m_owner);
        v.ref(self.m_captain);
        v.template refs<std::uint8_t>(self.m_ships);
        bool inLocation = static_cast<bool>(self.m_location);
        v.strictBool(inLocation);
        if (inLocation) {
            v.id(self.m_location);
        } else {
            v.field(self.m_position);
        }
        v.field(self.m_kind, self.m_selectingPlayer, self.m_nameValue);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }

    Database::Hideout* location() const { return m_location.get(); }
    const Database::RecordArray<Database::Ship>& ships() const { return m_ships; }
    std::uint8_t selectingPlayer() const { return m_selectingPlayer; }

private:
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
