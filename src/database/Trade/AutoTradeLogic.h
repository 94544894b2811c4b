#pragma once
#include "database/Trade/AutoTradeRoute.h"

#include <array>
#include <cstdint>

namespace Database {

// An automatic trade route as a convoy runs it: the route and the bookkeeping of the current
// round and the last one.
class AutoTradeLogic : public Record<AutoTradeLogic, AutoTradeRoute> {
public:
    static constexpr const char* kTypeName = "AutoTradeLogic";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::uint32_t kChangeRoundResults = 1;
    static constexpr std::uint32_t kChangeStartTime = 2;
    static constexpr std::uint8_t kNoStop = 255;
    static constexpr std::int32_t kNotStarted = -1;

    // The sums a round collects; the profit of a round is B + D - A - C - E - F.
    enum class Value : std::uint8_t { A, B, C, D, E, F, G, H, Count };
    enum class Round : std::uint8_t { Current, Last };

    AutoTradeLogic();
    ~AutoTradeLogic() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_roundTime);
        for (auto& value : self.m_values) {
            v.field(value);
        }
        v.field(self.m_load, self.m_bestLoad, self.m_bestStop, self.m_stopsCounted, self.m_startTime, self.m_profit,
                self.m_previousStop, self.m_currentStop, self.m_byteJ);
    }

    // Starts the round afresh; a full reset forgets the last round, the profit and the start.
    void reset(bool full);
    // Closes the round at world time now: the last round takes its figures, the profit its result.
    void finishRound(std::uint32_t now);
    // Counts a stop's load; true when the convoy has come round to the beginning of the route
    // and the round was finished.
    bool recordStop(std::uint32_t load, std::uint32_t capacity, std::uint32_t now, std::uint8_t stopIndex);
    // Frees every stop and forgets both best stops: the logic is given up by its convoy or trek.
    void clearStopsAndBestStops();
    // Counts a sale into D (its proceeds) and H (its amount); returns the proceeds.
    std::uint32_t addSale(std::uint32_t amount, float price);
    // Adds to the current round's sum of a value.
    void addToValue(Value value, std::uint32_t amount);
    // Takes over the other copy's running round (its sums, start, stops counted and loads), the
    // stops the last round counted (its average load's divisor) and its current and last traded
    // stops: what the server keeps to itself.
    void takeRunningState(const AutoTradeLogic& other);

    std::uint32_t value(Value value, Round round) const { return m_values[index(value)][index(round)]; }
    std::uint32_t roundStart() const { return m_roundTime[index(Round::Current)]; }
    std::uint32_t lastRoundDuration() const { return m_roundTime[index(Round::Last)]; }
    std::uint32_t loadSum() const { return m_load[index(Round::Current)]; }
    std::uint32_t lastAverageLoad() const { return m_load[index(Round::Last)]; }
    std::uint32_t bestLoad(Round round) const { return m_bestLoad[index(round)]; }
    std::uint8_t bestStop(Round round) const { return m_bestStop[index(round)]; }
    std::uint8_t stopsCounted(Round round) const { return m_stopsCounted[index(round)]; }
    std::int32_t startTime() const { return m_startTime; }
    void setStartTime(std::int32_t time);
    std::int32_t profit() const { return m_profit; }
    std::uint8_t previousStop() const { return m_previousStop; }
    void setPreviousStop(std::uint8_t stop) { m_previousStop = stop; }
    std::uint8_t currentStop() const { return m_currentStop; }
    void setCurrentStop(std::uint8_t stop) { m_currentStop = stop; }
    std::uint8_t byteJ() const { return m_byteJ; }
    void setByteJ(std::uint8_t value) { m_byteJ = value; }

private:
    friend struct SyncBody<AutoTradeLogic>;

    template <class E>
    static constexpr std::size_t index(E e)
    {
        return static_cast<std::size_t>(e);
    }

    // Each pair holds the current round first, the last round second.
    using Pair = std::array<std::uint32_t, 2>;
    using BytePair = std::array<std::uint8_t, 2>;

    Pair m_roundTime = {};    // round start, last round duration
    std::array<Pair, static_cast<std::size_t>(Value::Count)> m_values = {};
    Pair m_load = {};         // load sum, last average load
    Pair m_bestLoad = {};     // percent of the capacity
    BytePair m_bestStop = {kNoStop, kNoStop};
    BytePair m_stopsCounted = {};
    std::int32_t m_startTime = kNotStarted;
    std::int32_t m_profit = 0;
    std::uint8_t m_previousStop = kNoStop;
    std::uint8_t m_currentStop = 0;
    std::uint8_t m_byteJ = 0;
};

} // namespace Database
