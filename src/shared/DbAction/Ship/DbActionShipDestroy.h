#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>
#include <vector>

namespace Database {
class Ship;
}

namespace Shared {

// The end of one ship or of the ships of one convoy: each leaves its convoy and its laid-up list
// and lets go of owner, convoy and location. Their ids end on both sides.
// count u8; count ship ids
class DbActionShipDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipDestroy;
    static constexpr std::size_t kMaxShips = 255;

    DbActionShipDestroy();
    explicit DbActionShipDestroy(Database::Ship* ship);
    ~DbActionShipDestroy() override;

    // Appends a ship once, up to 255.
    void addShip(Database::Ship* ship);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    const std::vector<Core::RefPtr<Database::Ship>>& ships() const { return m_ships; }

private:
    std::vector<Core::RefPtr<Database::Ship>> m_ships; // none for an id the reader did not know
};

} // namespace Shared
