/*
 * Keeps a four-part time vector current for the shaders. The constructor takes starting readings
 * of the game clock and the tick counter and connects to the device's frame-begin message; each
 * such message then publishes both clocks with their change since the previous reading.
 */
#include "client/View/ScaledTimeParameter.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "platform/kit/TickSource.h"
#include "platform/os/Clock.h"
#include "render/Device.h"
#include "render/MsgDeviceBegin.h"
#include "shared/Sync/StepTimer.h"

#include <algorithm>

namespace Client {

namespace {

// This and ticksPerSecond() choose the clock by the same test, so a count is divided by the rate
// of the clock it came from.
std::uint64_t ticksNow()
{
    const kit::TickSource* clock = kit::TickSource::instance();
    return clock != nullptr ? clock->tickCounter() : os::performanceCounter();
}

std::uint64_t ticksPerSecond()
{
    const kit::TickSource* clock = kit::TickSource::instance();
    return clock != nullptr ? clock->ticksPerSecond() : os::performanceFrequency();
}

} // namespace

ScaledTimeParameter::ScaledTimeParameter(ClientData* client)
    : Render::VectorParameter(kName, Render::Vector4{})
    , m_time(client != nullptr ? client->getSimulation() : nullptr)
    // A clock slower than a tick a millisecond still counts (and never divides by zero).
    , m_ticksPerMillisecond(std::max<std::uint64_t>(ticksPerSecond() / 1000, 1))
    , m_lastTicks(ticksNow())
    , m_lastGameTime(gameTime())
{
    Render::Device* device = client != nullptr ? client->getDevice() : nullptr;
    if (device != nullptr && device->getMessageQueue() != nullptr) {
        m_connection = device->getMessageQueue()->connect(Render::MsgDeviceBegin::kId, this,
                                                          &ScaledTimeParameter::onFrameBegin);
    }
}

ScaledTimeParameter::~ScaledTimeParameter() = default;

// Zero while there is no simulation or it has no timer.
float ScaledTimeParameter::gameTime() const
{
    const Shared::StepTimer* timer = m_time != nullptr ? m_time->timer() : nullptr;
    return timer != nullptr ? timer->gameSeconds() : 0.0f;
}

void ScaledTimeParameter::onFrameBegin(const Core::Message&)
{
    const float game = gameTime();
    const std::uint64_t ticks = ticksNow();
    const auto perMillisecond = static_cast<std::int64_t>(m_ticksPerMillisecond);
    // Whole milliseconds are counted before the change to float: at 10000 ticks a millisecond,
    // 166667 elapsed ticks give 16, published as 0.016 seconds.
    const std::int64_t total = static_cast<std::int64_t>(ticks) / perMillisecond;
    const std::int64_t elapsed = static_cast<std::int64_t>(ticks - m_lastTicks) / perMillisecond;
    setValue(Render::Vector4{game, game - m_lastGameTime, static_cast<float>(total) / 1000.0f,
                             static_cast<float>(elapsed) / 1000.0f});
    // Moved on only after setValue, which needs the previous readings for its differences.
    m_lastGameTime = game;
    m_lastTicks = ticks;
}

} // namespace Client
