#pragma once
#include <cstdint>

namespace Shared {

class DataMgr;
struct TimeInfo;

// Turns elapsed counter ticks into simulation steps owed at the current game speed: the speed
// index addresses the game rules' speed table (0 paused, 1 to 5 the game speeds, 6 to 10 the
// sea-battle speeds, which also scale with the battle's steps per second). Time that would owe
// more than the step limit, and time that passes while paused, is dropped. One owner thread.
class StepTimer {
public:
    static constexpr std::int32_t kSpeedUnset = 11; // addresses no speed
    static constexpr std::int32_t kFirstBattleSpeed = 6;
    static constexpr std::uint64_t kNoStep = ~std::uint64_t{0}; // the length at speed 0: no step is owed
    static constexpr float kNoStepSeconds = 3.40282e38f;

    // Reads the speed table and the battle rate from the rule tables as long as it lives.
    explicit StepTimer(const DataMgr& rules);

    // From the next update on the length follows the new speed; an index the speed table does
    // not have (above 10) changes nothing.
    void setSpeed(std::int32_t index);
    // A snapshot without a frequency (no clock) counts as paused.
    void update(const TimeInfo& time, bool paused);
    // Takes one step off the backlog when a whole one is owed, counting it.
    bool takeStep();

    // The server's pre-simulation keeps the backlog empty and sets the limit from the rules.
    void clearBacklog() { m_backlog = 0; }
    // Owes nothing for the time up to the counter reading: a paused or waiting server makes up
    // none of it later. The step limit starts again from the rules' value.
    void holdAt(std::uint64_t ticks, std::uint32_t limit)
    {
        m_last = ticks > m_last ? ticks : m_last;
        m_backlog = 0;
        m_stepLimit = limit;
    }
    void setStepLimit(std::uint32_t limit) { m_stepLimit = limit; }

    std::uint64_t stepLength() const { return m_stepLength; }
    std::uint64_t backlog() const { return m_backlog; }
    std::uint64_t last() const { return m_last; }
    std::int32_t speedIndex() const { return m_speedIndex; }
    bool speedChanged() const { return m_speedChanged; }
    float stepSeconds() const { return m_stepSeconds; }
    std::int32_t stepsTaken() const { return m_stepsTaken; }
    std::uint32_t stepLimit() const { return m_stepLimit; }
    float gameSeconds() const { return m_gameSeconds; }

private:
    const DataMgr& m_rules;
    std::uint64_t m_stepLength = 1; // counter ticks per step
    std::uint64_t m_backlog = 0;    // ticks owed and not yet taken
    std::uint64_t m_last = 0;       // ticks at the previous update
    std::int32_t m_speedIndex = kSpeedUnset;
    bool m_speedChanged = false;
    float m_stepSeconds = 0.0f;
    std::int32_t m_stepsTaken = 0; // since the last update
    std::uint32_t m_stepLimit = 50;
    float m_gameSeconds = 0.0f; // real seconds scaled by the speed
};

} // namespace Shared
