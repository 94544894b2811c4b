#pragma once
#include "core/RefPtr.h"
#include "database/EventWorldExpedition.h"
#include "database/Port.h"
#include "shared/DbAction/ActionBase.h"

#include <array>
#include <cstdint>

namespace Shared {

// expedition id; port id; cargo values u32 x 3; per goods entry amount u32, value u32; port time
// u32; port level f32; trade byte u8; trade value u32. The trade result is recorded once; the
// port is updated whenever it is given.
class DbActionEventExpeditionTrade : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionTrade;
    static constexpr std::size_t kEntries = Database::EventWorldExpedition::kSlots;
    // The goods of the entries, in entry order; the last three also count into the cargo values.
    static constexpr std::array<std::uint32_t, kEntries> kGoods = {8, 15, 16, 10, 18, 19};
    static constexpr std::size_t kFirstCargoEntry = 3;

    using CargoValues = Database::EventWorldExpedition::StartValues;
    using Entries = Database::EventWorldExpedition::Values;

    DbActionEventExpeditionTrade();
    DbActionEventExpeditionTrade(Database::EventWorldExpedition* expedition, Database::Port* port,
                                 std::uint32_t portTime, float portLevel, std::uint8_t tradeByte,
                                 std::uint32_t tradeValue);

    // Adds the amount and value to the good's entry; the entry number, kEntries for another good.
    std::size_t addGood(std::uint32_t amount, std::uint32_t good, std::uint32_t value);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    const CargoValues& cargoValues() const { return m_cargo; }
    const Entries& amounts() const { return m_amounts; }
    const Entries& values() const { return m_values; }

private:
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
    Core::RefPtr<Database::Port> m_port;
    CargoValues m_cargo = {};
    Entries m_amounts = {};
    Entries m_values = {};
    std::uint32_t m_portTime = 0;
    float m_portLevel = 0.0f;
    std::uint8_t m_tradeByte = 0;
    std::uint32_t m_tradeValue = 0;
};

} // namespace Shared
