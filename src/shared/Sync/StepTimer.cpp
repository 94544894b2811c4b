#include "shared/Sync/StepTimer.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/TimeInfo.h"

namespace Shared {

namespace {

// The game speeds a tick counter owes: 10 times the speed value, for the battle speeds also
// scaled by the battle's steps per second.
constexpr std::uint64_t kBattleRateScale = 10;
constexpr float kSpeedScale = 0.1f; // a speed value is tenths of the real rate

// ticks x 65536 / frequency, truncated, without the product overflowing: seconds in 16.16 fixed point.
std::uint64_t fixedSeconds(std::uint64_t ticks, std::uint64_t frequency)
{
    const std::uint64_t whole = ticks / frequency;
    const std::uint64_t rest = ticks % frequency;
    return (whole << 16) + (rest << 16) / frequency;
}

// The speed value at the index, taken as signed; 0 for an index the table does not have.
std::int32_t speedValue(const DataMgr& rules, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= GameRulesData::kSpeeds) {
        return 0;
    }
    return static_cast<std::int32_t>(rules.gameRules.gameSpeeds[static_cast<std::size_t>(index)]);
}

} // namespace

StepTimer::StepTimer(const DataMgr& rules)
    : m_rules(rules)
{
}

void StepTimer::setSpeed(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= GameRulesData::kSpeeds || index == m_speedIndex) {
        return;
    }
    m_speedChanged = true;
    m_speedIndex = index;
}

void StepTimer::update(const TimeInfo& time, bool paused)
{
    if (!paused && time.frequency != 0) {
        if (m_speedChanged) {
            const std::int32_t v = speedValue(m_rules, m_speedIndex);
            if (v <= 0) {
                m_stepLength = kNoStep;
                m_stepSeconds = kNoStepSeconds;
            } else {
                const auto speed = static_cast<std::uint64_t>(v);
                m_stepLength =
                    m_speedIndex < kFirstBattleSpeed
                        ? time.frequency / speed
                        : time.frequency * kBattleRateScale / (std::uint64_t{m_rules.seaBattle.stepsPerSec} * speed);
                // A rate above the counter's frequency would owe a step every tick.
                if (m_stepLength == 0) {
                    m_stepLength = 1;
                }
                m_stepSeconds = static_cast<float>(fixedSeconds(m_stepLength, time.frequency)) / 65536.0f;
            }
        }
        const std::int32_t v = speedValue(m_rules, m_speedIndex);
        if (time.ticks > m_last && v > 0) {
            const std::uint64_t elapsed = time.ticks - m_last;
            m_backlog += elapsed;
            m_gameSeconds = static_cast<float>(
                static_cast<double>(m_gameSeconds) +
                static_cast<double>(static_cast<float>(fixedSeconds(elapsed, time.frequency)) / 65536.0f) *
                    (static_cast<double>(v) * static_cast<double>(kSpeedScale)));
            if (m_backlog / m_stepLength > m_stepLimit) {
                m_backlog = std::uint64_t{m_stepLimit} * m_stepLength;
            }
        }
    }
    m_last = time.ticks;
    m_stepsTaken = 0;
}

bool StepTimer::takeStep()
{
    if (m_backlog < m_stepLength) {
        return false;
    }
    m_backlog -= m_stepLength;
    ++m_stepsTaken;
    return true;
}

} // namespace Shared
