/*
 * Carries what is needed to start an expedition: the new event record, the world, the convoy and
 * the start values. The constructor gives defaults, setStart replaces them, and execute applies
 * the whole.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A convoy leaves the sea map on an expedition.
class DbActionEventExpeditionCreate : public FieldAction<DbActionEventExpeditionCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionCreate;
    static constexpr std::uint32_t kStateExpedition = 11;

    using CargoValues = Database::EventWorldExpedition::StartValues;

    DbActionEventExpeditionCreate() = default;
    // A fresh expedition due at the world's time, without a cell, values 0 and second byte 255.
    DbActionEventExpeditionCreate(Database::Convoy* convoy, Database::World* world);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.created(self.m_expedition);
        v.id(self.m_world);
        v.id(self.m_convoy);
        v.field(self.m_cell);
        // The values go one by one with no count ahead of them, so both sides must agree on the
        // length of StartValues.
        for (auto& value : self.m_cargo) {
            v.field(value);
        }
        v.field(self.m_dueTime, self.m_value, self.m_firstByte, self.m_secondByte);
    }

    // Replaces the start values together and leaves event, world and convoy alone. Call it before
    // the action is written or executed, or the defaults are what counts.
    void setStart(Database::SeaMapCell cell, const CargoValues& cargo, std::uint32_t dueTime, std::uint16_t value,
                  std::uint8_t firstByte, std::uint8_t secondByte);
    Database::EventWorldExpedition* expedition() const { return m_expedition.get(); }
    Database::World* world() const { return m_world.get(); }
    Database::Convoy* convoy() const { return m_convoy.get(); }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Convoy> m_convoy;
    Database::SeaMapCell m_cell;
    CargoValues m_cargo = {};
    // Sent as a value of its own, so the reading side does not work it out from its world's time.
    std::uint32_t m_dueTime = 0;
    std::uint16_t m_value = 0;
    std::uint8_t m_firstByte = 0;
    std::uint8_t m_secondByte = 0xFF;
};

} // namespace Shared
