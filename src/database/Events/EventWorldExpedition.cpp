/*
 * Fills an expedition's record in two steps. start() stores the opening data and enters the
 * started stage; recordTrade() adds the trade's figures and moves the stage on, so a repeated call
 * changes nothing. copyConvoyName() relies on the trader and convoy that start() has set.
 */
#include "database/Events/EventWorldExpedition.h"

#include "database/Fleet/Convoy.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"

#include <algorithm>

namespace Database {

EventWorldExpedition::EventWorldExpedition() : Record(kKind) {}
EventWorldExpedition::~EventWorldExpedition() = default;

void EventWorldExpedition::start(Trader* trader, Convoy* convoy, SeaMapCell position, const StartValues& startValues,
                                 std::uint32_t startTime, std::uint16_t value, std::uint8_t firstByte,
                                 std::uint8_t secondByte)
{
    m_trader = trader;
    m_convoy = convoy;
    m_position = position;
    // All six slots are cleared first, since the copy fills just the first three.
    m_startValues = {};
    std::copy(startValues.begin(), startValues.end(), m_startValues.begin());
    m_amounts = {};
    m_unitValues = {};
    m_startTime = startTime;
    m_value = value;
    m_firstByte = firstByte;
    m_secondByte = secondByte;
    m_tradeByte = 0;
    m_tradeResult = 0;
    m_stage = kStarted;
}

void EventWorldExpedition::recordTrade(const StartValues& values, const Values& amounts, const Values& totals,
                                       std::uint8_t tradeByte, std::uint32_t tradeResult)
{
    if (m_stage != kStarted) {
        return;
    }
    // These go to slots 3 to 5, behind the values from start().
    std::copy(values.begin(), values.end(), m_startValues.begin() + kStartSlots);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        m_amounts[slot] = amounts[slot];
        // Whole-number division: a total of 100 for an amount of 30 gives 3.
        m_unitValues[slot] = amounts[slot] == 0 ? 0 : totals[slot] / amounts[slot];
    }
    m_tradeByte = tradeByte;
    m_tradeResult = tradeResult;
    m_stage = kTradeRecorded;
}

void EventWorldExpedition::copyConvoyName()
{
    if (m_convoy) {
        copyConvoyName(m_convoy->owner(), m_convoy->nameValue());
    }
}

void EventWorldExpedition::copyConvoyName(const Trader* convoyOwner, std::int16_t nameSlot)
{
    // The slot must be tested before the cast below, which would turn a negative number into a
    // huge index.
    if (!m_trader || !m_convoy || convoyOwner != m_trader.get() || !m_trader->playerData || nameSlot < 0) {
        return;
    }
    const Core::WideString* name = m_trader->playerData->customName(static_cast<std::size_t>(nameSlot));
    // Without a text, the name copied earlier stays.
    if (name != nullptr && !name->view().empty()) {
        m_convoyName = *name;
    }
}

} // namespace Database
