#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/SeaMap/Port.h"
#include "shared/DbAction/FieldAction.h"

#include <array>
#include <cstdint>

namespace Shared {

// The trade result is recorded once; the port is updated whenever it is given.
class DbActionEventExpeditionTrade : public FieldAction<DbActionEventExpeditionTrade> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionTrade;
    static constexpr std::size_t kEntries = Database::EventWorldExpedition::kSlots;
    // The goods of the entries, in entry order; the last three also count into the cargo values.
    static constexpr std::array<std::uint32_t, kEntries> kGoods = {8, 15, 16, 10, 18, 19};
    static constexpr std::size_t kFirstCargoEntry = 3;

    using CargoValues = Database::EventWorldExpedition::StartValues;
    using Entries = Database::EventWorldExpedition::Values;

    DbActionEventExpeditionTrade() = default;
    DbActionEventExpeditionTrade(Database::EventWorldExpedition* expedition, Database::Port* port,
                                 std::uint32_t portTime, float portLevel, std::uint8_t tradeByte,
                                 std::uint32_t tradeValue);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_expedition);
        v.id(self.m_port);
        for (auto& value : self.m_cargo) {
            v.field(value);
        }
        for (std::size_t entry = 0; entry < kEntries; ++entry) {
            v.field(self.m_amounts[entry], self.m_values[entry]);
        }
        v.field(self.m_portTime, self.m_portLevel, self.m_tradeByte, self.m_tradeValue);
    }

    // Adds the amount and value to the good's entry; the entry number, kEntries for another good.
    std::size_t addGood(std::uint32_t amount, std::uint32_t good, std::uint32_t value);

    void execute(ActionContext& context) override;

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
