/*
 * Keeps the books of a trade route round by round, with the running round in the first slot of
 * each pair and the finished one in the second. addSale, addToValue and recordStop add to the
 * running slot; once recordStop sees the route start over, finishRound moves the figures across,
 * adds the result to the profit and clears the running slot. Running sums are not marked as
 * changed, only round results and the start time are.
 */
#include "database/Trade/AutoTradeLogic.h"

#include <limits>

namespace Database {

namespace {

// These must match the order of the Round enumerators, through which the accessors index the same
// pairs.
constexpr std::size_t kCurrent = 0;
constexpr std::size_t kLast = 1;

// A product truncated to a u32; values outside its range saturate.
std::uint32_t truncated(float value)
{
    // Written as a negated test so that NaN gives 0 as well.
    if (!(value > 0)) {
        return 0;
    }
    // The bound is 2^32, which a float holds exactly; converting a value that large to a u32 would
    // be undefined.
    if (value >= 4294967296.0f) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

AutoTradeLogic::AutoTradeLogic()
{
    reset(true);
    m_previousStop = kNoStop;
    m_currentStop = 0;
    m_byteJ = 0;
    m_profit = 0;
    m_startTime = kNotStarted;
}

AutoTradeLogic::~AutoTradeLogic() = default;

// Neither form touches the previous and current stop or m_byteJ, which is why the constructor sets
// them itself.
void AutoTradeLogic::reset(bool full)
{
    m_roundTime[kCurrent] = 0;
    for (Pair& value : m_values) {
        value[kCurrent] = 0;
    }
    m_stopsCounted[kCurrent] = 0;
    m_load[kCurrent] = 0;
    m_bestLoad[kCurrent] = 0;
    m_bestStop[kCurrent] = kNoStop;
    if (!full) {
        return;
    }
    m_roundTime[kLast] = 0;
    for (Pair& value : m_values) {
        value[kLast] = 0;
    }
    m_stopsCounted[kLast] = 0;
    m_load[kLast] = 0;
    m_bestLoad[kLast] = 0;
    m_bestStop[kLast] = kNoStop;
    m_startTime = kNotStarted;
    m_profit = 0;
    markChanged(kChangeRoundResults | kChangeStartTime);
}

void AutoTradeLogic::clearStopsAndBestStops()
{
    clearStops();
    m_bestStop = {kNoStop, kNoStop};
}

void AutoTradeLogic::finishRound(std::uint32_t now)
{
    // The first slot holds a start time, the second a duration: start 500 and now 800 give 300.
    // The start may be replaced only after this.
    m_roundTime[kLast] = now - m_roundTime[kCurrent];
    for (Pair& value : m_values) {
        value[kLast] = value[kCurrent];
    }
    m_stopsCounted[kLast] = m_stopsCounted[kCurrent];
    // Loads of 100, 50 and 30 over three stops average 60; a round without stops gives 0.
    m_load[kLast] = m_stopsCounted[kCurrent] != 0 ? m_load[kCurrent] / m_stopsCounted[kCurrent] : 0;
    m_bestLoad[kLast] = m_bestLoad[kCurrent];
    m_bestStop[kLast] = m_bestStop[kCurrent];

    const auto current = [this](Value v) { return m_values[index(v)][kCurrent]; };
    // G and H stay out of the result. With only D = 100 and A = 300 the u32 wraps, and the signed
    // conversion below turns it into -200.
    const std::uint32_t result = current(Value::B) + current(Value::D) - current(Value::A) - current(Value::C) -
                                 current(Value::E) - current(Value::F);
    // Wrapping u32 sums, as the values themselves wrap.
    m_profit = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_profit) + result);
    markChanged(kChangeRoundResults);

    for (Pair& value : m_values) {
        value[kCurrent] = 0;
    }
    m_stopsCounted[kCurrent] = 0;
    m_load[kCurrent] = 0;
    m_bestLoad[kCurrent] = 0;
    m_bestStop[kCurrent] = kNoStop;
    m_roundTime[kCurrent] = now;
}

bool AutoTradeLogic::recordStop(std::uint32_t load, std::uint32_t capacity, std::uint32_t now, std::uint8_t stopIndex)
{
    ++m_stopsCounted[kCurrent];
    m_load[kCurrent] += load;
    if (capacity != 0) {
        const auto percent = static_cast<std::uint8_t>(load * 100u / capacity);
        // The strict comparison keeps the earliest of equally loaded stops, and a round of empty
        // loads keeps kNoStop.
        if (percent > m_bestLoad[kCurrent]) {
            m_bestLoad[kCurrent] = percent;
            m_bestStop[kCurrent] = stopIndex;
        }
    }
    // A lower index than the previous one means the route has wrapped, as from stop 3 to stop 0.
    // The load was counted first, so it belongs to the round being closed. Without a wrap
    // m_previousStop is left to setPreviousStop.
    if (m_currentStop < m_previousStop) {
        m_previousStop = m_currentStop;
        finishRound(now);
        return true;
    }
    return false;
}

std::uint32_t AutoTradeLogic::addSale(std::uint32_t amount, float price)
{
    // The fraction is dropped for each sale: 7 at 1.5 brings 10.
    const std::uint32_t proceeds = truncated(static_cast<float>(amount) * price);
    m_values[index(Value::D)][kCurrent] += proceeds;
    m_values[index(Value::H)][kCurrent] += amount;
    return proceeds;
}

void AutoTradeLogic::addToValue(Value value, std::uint32_t amount) { m_values[index(value)][kCurrent] += amount; }

void AutoTradeLogic::takeRunningState(const AutoTradeLogic& other)
{
    m_roundTime[kCurrent] = other.m_roundTime[kCurrent];
    for (std::size_t v = 0; v < m_values.size(); ++v) {
        m_values[v][kCurrent] = other.m_values[v][kCurrent];
    }
    m_load[kCurrent] = other.m_load[kCurrent];
    m_bestLoad[kCurrent] = other.m_bestLoad[kCurrent];
    m_bestStop[kCurrent] = other.m_bestStop[kCurrent];
    m_stopsCounted = other.m_stopsCounted;
    m_previousStop = other.m_previousStop;
    m_currentStop = other.m_currentStop;
}

void AutoTradeLogic::setStartTime(std::int32_t time)
{
    m_startTime = time;
    markChanged(kChangeStartTime);
}

} // namespace Database
