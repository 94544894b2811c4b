#pragma once
#include "core/WideString.h"
#include "database/Events/Event.h"
#include "database/SeaMap/SeaMapCell.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Database {

class Convoy;
class Trader;

// A convoy's expedition: started with its trader and convoy, then its trade is recorded once;
// the record keeps the convoy's custom name for the report.
class EventWorldExpedition : public Record<EventWorldExpedition, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldExpedition";
    static constexpr std::uint32_t kTypeVersion = 2;
    static constexpr std::uint32_t kKind = 14;
    static constexpr std::size_t kSlots = 6;
    static constexpr std::size_t kStartSlots = 3; // the rest are filled when the trade is recorded

    // Stages the records keep; the server's handler knows one more.
    static constexpr std::uint8_t kStarted = 0;
    static constexpr std::uint8_t kTradeRecorded = 1;
    static constexpr std::uint8_t kReported = 2;
    static constexpr std::uint8_t kReturned = 3;

    using Values = std::array<std::uint32_t, kSlots>;
    using StartValues = std::array<std::uint32_t, kStartSlots>;

    EventWorldExpedition();
    ~EventWorldExpedition() override;

    // Holds the trader and the convoy, stores the start, and clears what the trade will fill.
    void start(Trader* trader, Convoy* convoy, SeaMapCell position, const StartValues& startValues,
               std::uint32_t startTime, std::uint16_t value, std::uint8_t firstByte, std::uint8_t secondByte);
    // Only once, in the started stage: the further start values, the amounts and the unit value
    // of each slot (its total divided by its amount; 0 for an amount of 0).
    void recordTrade(const StartValues& values, const Values& amounts, const Values& totals, std::uint8_t tradeByte,
                     std::uint32_t tradeResult);
    // Takes the player's custom name of the convoy's name slot, when the convoy's owner is the
    // expedition's trader and the slot holds a text; a slot below 0 holds none.
    void copyConvoyName(const Trader* convoyOwner, std::int16_t nameSlot);
    // The same with the convoy's owner and name slot.
    void copyConvoyName();

    Trader* trader() const { return m_trader.get(); }
    Convoy* convoy() const { return m_convoy.get(); }
    const Core::WideString& convoyName() const { return m_convoyName; }
    const Values& startValues() const { return m_startValues; }
    const Values& amounts() const { return m_amounts; }
    const Values& unitValues() const { return m_unitValues; }
    std::uint32_t tradeResult() const { return m_tradeResult; }
    SeaMapCell position() const { return m_position; }
    std::uint32_t startTime() const { return m_startTime; }
    std::uint16_t value() const { return m_value; }
    std::uint8_t firstByte() const { return m_firstByte; }
    std::uint8_t tradeByte() const { return m_tradeByte; }
    std::uint8_t secondByte() const { return m_secondByte; }
    std::uint8_t stage() const { return m_stage; }
    void setStage(std::uint8_t stage) { m_stage = stage; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_trader, self.m_convoy);
        v.since(version, 2, self.m_convoyName);
        v.field(self.m_startValues, self.m_amounts, self.m_unitValues);
        v.version(0);
        v.field(self.m_position.x, self.m_position.y, self.m_startTime, self.m_value, self.m_firstByte,
                self.m_tradeByte, self.m_secondByte, self.m_stage);
        v.since(version, 1, self.m_tradeResult, std::uint32_t{0});
    }

private:
    Core::RefPtr<Trader> m_trader; // the convoy's owner
    Core::RefPtr<Convoy> m_convoy;
    Core::WideString m_convoyName;
    Values m_startValues = {};
    Values m_amounts = {};
    Values m_unitValues = {};
    std::uint32_t m_tradeResult = 0;
    SeaMapCell m_position;
    std::uint32_t m_startTime = 0; // world step
    std::uint16_t m_value = 0;
    std::uint8_t m_firstByte = 0;
    std::uint8_t m_tradeByte = 0;
    std::uint8_t m_secondByte = 0;
    std::uint8_t m_stage = kStarted;
};

} // namespace Database
