#pragma once
#include "core/RefPtr.h"
#include "database/SeaBattleShip.h"
#include "shared/DbAction/ActionData.h"

#include <cstdint>

namespace Shared {

// One broadside of a sea-battle ship: the firing ship, the target of the side that fired and
// which side it was.
class ActionDataSeaBattleShipFire : public ActionData {
public:
    // The value of a broadside the server makes.
    static constexpr std::int32_t kServerValue = -1;

    ActionDataSeaBattleShipFire() = default;
    ActionDataSeaBattleShipFire(const ActionDataSeaBattleShipFire&) = default;
    // Side bit 0 selects the side (0 left, 1 right); only that side's target and flag are set.
    ActionDataSeaBattleShipFire(Database::SeaBattleShip* ship, std::uint32_t side);

    // Ids the reader's Translation holds; 0 (or, for the ship, 0xFFFFFFFF) none.
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    std::int32_t value = kServerValue;
    Core::RefPtr<Database::SeaBattleShip> ship;
    Core::RefPtr<Database::SeaBattleShip> leftTarget;
    Core::RefPtr<Database::SeaBattleShip> rightTarget;
    bool leftFired = false;
    bool rightFired = false;

private:
    ~ActionDataSeaBattleShipFire() override = default;
};

} // namespace Shared
