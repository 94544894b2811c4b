#pragma once
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <array>
#include <cstdint>

namespace Shared {

// Opens a sea battle between two convoys: takes them off the sea map, creates the battle with up
// to three battle ships a side and places the fleets on the battle field.
class DbActionSeaBattleCreate : public FieldAction<DbActionSeaBattleCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::SeaBattleCreate;
    // A convoy in a battle is in no other from the moment the battle is begun.
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::size_t kSlots = 6; // 0..2 side A, 3..5 side B
    static constexpr std::uint32_t kSideA = 0;
    static constexpr std::uint32_t kSideB = 3;
    static constexpr std::uint32_t kSlotsPerSide = 3;
    static constexpr std::uint32_t kDefaultValue = 5;

    DbActionSeaBattleCreate() = default;
    // A new battle of the kind between A (at the first point) and B (at the second point).
    DbActionSeaBattleCreate(Database::World* world, Database::Convoy* partyA, Database::Convoy* partyB,
                            std::uint8_t kind);
    ~DbActionSeaBattleCreate() override;

    // Fills the side's slots (base 0 or 3) with the convoy's flagged ships of the greatest ranking,
    // greatest first; true when a ship was taken or the convoy is a player's.
    bool shipSlot(Database::Convoy* convoy, std::uint32_t base);
    void setFirstPoint(float x, float y, float angle);
    void setSecondPoint(float x, float y, float angle);
    void setWindAngle(float angle) { m_windAngle = angle; }
    // The battle's initial value: 0 fights it in real time. Only its low byte travels.
    void setValue(std::uint32_t value) { m_value = value; }
    // The parties and the kind of an action built before they were known.
    void setParties(Database::Convoy* partyA, Database::Convoy* partyB, std::uint8_t kind);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.createdOrNone(self.m_battle);
        v.ref(self.m_world);
        v.ref(self.m_partyA);
        v.ref(self.m_partyB);
        v.field(self.m_firstX, self.m_firstY, self.m_firstAngle, self.m_secondX, self.m_secondY, self.m_secondAngle,
                self.m_windAngle);
        for (std::size_t i = 0; i < kSlots; ++i) {
            v.createdOrNone(self.m_slots[i]);
            if (self.m_slots[i]) {
                v.ref(self.m_ships[i]);
            }
        }
        v.field(self.m_kind);
        v.template as<std::uint8_t>(self.m_value);
    }

    void execute(ActionContext& context) override;

    Database::SeaBattle* battle() const { return m_battle.get(); }
    Database::SeaBattleShip* slot(std::size_t i) const { return m_slots[i].get(); }
    Database::Ship* slotShip(std::size_t i) const { return m_ships[i].get(); }
    Database::World* world() const { return m_world.get(); }
    Database::Convoy* partyA() const { return m_partyA.get(); }
    Database::Convoy* partyB() const { return m_partyB.get(); }
    float firstX() const { return m_firstX; }
    float firstY() const { return m_firstY; }
    float firstAngle() const { return m_firstAngle; }
    float secondX() const { return m_secondX; }
    float secondY() const { return m_secondY; }
    float secondAngle() const { return m_secondAngle; }
    float windAngle() const { return m_windAngle; }
    std::uint8_t kind() const { return m_kind; }
    std::uint32_t value() const { return m_value; }

private:
    Core::RefPtr<Database::SeaBattle> m_battle;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Convoy> m_partyA;
    Core::RefPtr<Database::Convoy> m_partyB;
    std::array<Core::RefPtr<Database::SeaBattleShip>, kSlots> m_slots;
    std::array<Core::RefPtr<Database::Ship>, kSlots> m_ships;
    float m_firstX = 0.0f;
    float m_firstY = 0.0f;
    float m_firstAngle = 0.0f;
    float m_secondX = 0.0f;
    float m_secondY = 0.0f;
    float m_secondAngle = 0.0f;
    float m_windAngle = 0.0f;
    std::uint8_t m_kind = 0;
    std::uint32_t m_value = kDefaultValue;
};

} // namespace Shared
