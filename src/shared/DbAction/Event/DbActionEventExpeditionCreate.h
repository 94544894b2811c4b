#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/EventWorldExpedition.h"
#include "database/SeaMapCell.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// expedition new; world id; convoy id; cell x u16, y u16; cargo values u32 x 3; due time u32;
// value u16; first byte u8; second byte u8. A convoy leaves the sea map on an expedition.
class DbActionEventExpeditionCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionCreate;
    static constexpr std::uint32_t kStateExpedition = 11;

    using CargoValues = Database::EventWorldExpedition::StartValues;

    // The sea map is the applying side's, or none.
    explicit DbActionEventExpeditionCreate(SeaMap* seaMap = nullptr);
    // A fresh expedition due at the world's time, without a cell, values 0 and second byte 255.
    DbActionEventExpeditionCreate(SeaMap* seaMap, Database::Convoy* convoy, Database::World* world);

    void setStart(Database::SeaMapCell cell, const CargoValues& cargo, std::uint32_t dueTime, std::uint16_t value,
                  std::uint8_t firstByte, std::uint8_t secondByte);
    Database::EventWorldExpedition* expedition() const { return m_expedition.get(); }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap;
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Convoy> m_convoy;
    Database::SeaMapCell m_cell;
    CargoValues m_cargo = {};
    std::uint32_t m_dueTime = 0;
    std::uint16_t m_value = 0;
    std::uint8_t m_firstByte = 0;
    std::uint8_t m_secondByte = 0xFF;
};

} // namespace Shared
