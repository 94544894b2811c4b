#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Ship.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>
#include <vector>

namespace Shared {

// The end of one ship or of the ships of one convoy: each leaves its convoy and its laid-up list
// and lets go of owner, convoy and location. Their ids end on both sides.
class DbActionShipDestroy : public FieldAction<DbActionShipDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipDestroy;
    static constexpr std::size_t kMaxShips = 255;

    DbActionShipDestroy() = default;
    explicit DbActionShipDestroy(Database::Ship* ship);

    // Appends a ship once, up to 255.
    void addShip(Database::Ship* ship);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // A ship without an id is mapped before its id ends, and a peer's count is not held
        // against the bytes left: no list form writes or reads so.
        v.custom(self, writeShips, readShips);
    }

    void execute(ActionContext& context) override;

    const std::vector<Core::RefPtr<Database::Ship>>& ships() const { return m_ships; }

private:
    static void writeShips(const DbActionShipDestroy& self, Translation& translation, ActionWriter& out);
    static void readShips(DbActionShipDestroy& self, Translation& translation, ActionReader& in);

    std::vector<Core::RefPtr<Database::Ship>> m_ships; // none for an id the reader did not know
};

} // namespace Shared
