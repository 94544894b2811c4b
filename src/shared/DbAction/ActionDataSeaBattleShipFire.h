#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "database/Battles/SeaBattleShip.h"

#include <cstdint>

namespace Shared {

class ActionReader;
class ActionWriter;
class Translation;

// One broadside of a sea-battle ship: the firing ship, the target of the side that fired and
// which side it was. An action carries it inside its own fields, written and read at its place
// in the stream. Counted without locked instructions: it belongs to one thread.
class ActionDataSeaBattleShipFire : public Core::ReferencedObjectUnchecked {
public:
    // The value of a broadside the server makes.
    static constexpr std::int32_t kServerValue = -1;
    // The id written for a ship the writer's Translation does not hold.
    static constexpr std::uint32_t kUnmappedShip = 0xFFFFFFFF;

    ActionDataSeaBattleShipFire() = default;
    // A copy is a fresh object with its own count.
    ActionDataSeaBattleShipFire(const ActionDataSeaBattleShipFire& other);
    // Side bit 0 selects the side (0 left, 1 right); only that side's target and flag are set.
    ActionDataSeaBattleShipFire(Database::SeaBattleShip* ship, std::uint32_t side);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.value);
        heldShip(self, v, &ActionDataSeaBattleShipFire::ship);
        heldShip(self, v, &ActionDataSeaBattleShipFire::leftTarget);
        heldShip(self, v, &ActionDataSeaBattleShipFire::rightTarget);
        v.field(self.leftFired, self.rightFired);
    }

    void write(Translation& translation, ActionWriter& out) const;
    void read(Translation& translation, ActionReader& in);

    std::int32_t value = kServerValue;
    Core::RefPtr<Database::SeaBattleShip> ship;
    Core::RefPtr<Database::SeaBattleShip> leftTarget;
    Core::RefPtr<Database::SeaBattleShip> rightTarget;
    bool leftFired = false;
    bool rightFired = false;

private:
    using ShipField = Core::RefPtr<Database::SeaBattleShip> ActionDataSeaBattleShipFire::*;

    // A ship by the id the writer's Translation holds, without mapping it; the reader takes 0,
    // kUnmappedShip and an id it does not hold as none, and refuses a checked stream's record of
    // another class.
    template <class Self, class V>
    static void heldShip(Self& self, V& v, ShipField field)
    {
        v.custom(
            self,
            [field](const ActionDataSeaBattleShipFire& fire, Translation& translation, ActionWriter& out) {
                writeHeldShip(translation, out, (fire.*field).get());
            },
            [field](ActionDataSeaBattleShipFire& fire, Translation& translation, ActionReader& in) {
                fire.*field = readHeldShip(translation, in);
            });
    }
    static void writeHeldShip(const Translation& translation, ActionWriter& out, const Database::SeaBattleShip* ship);
    static Database::SeaBattleShip* readHeldShip(const Translation& translation, ActionReader& in);

    ~ActionDataSeaBattleShipFire() override = default;
};

} // namespace Shared
