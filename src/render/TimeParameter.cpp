/*
 * Turns the ticks carried by each frame-begin message into seconds for the shaders. Times are cut
 * to whole milliseconds first, so both values move in steps of 0.001.
 */
#include "render/TimeParameter.h"

#include "platform/kit/TickSource.h"
#include "platform/os/Clock.h"
#include "render/Device.h"
#include "render/MsgDeviceBegin.h"

#include <algorithm>

namespace Render {

namespace {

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

TimeParameter::TimeParameter(Device* device, float scale)
    : VectorParameter(kName, Vector4{})
    // A clock slower than a tick a millisecond still counts (and never divides by zero).
    , m_ticksPerMillisecond(std::max<std::uint64_t>(ticksPerSecond() / 1000, 1))
    , m_lastTicks(ticksNow())
    , m_scale(scale)
{
    // Without a device or queue nothing is connected, and the value stays zero.
    if (device != nullptr && device->getMessageQueue() != nullptr) {
        m_connection = device->getMessageQueue()->connect(MsgDeviceBegin::kId, this, &TimeParameter::onFrameBegin);
    }
}

TimeParameter::~TimeParameter() = default;

void TimeParameter::onFrameBegin(const Core::Message& message)
{
    const std::uint64_t ticks = static_cast<const MsgDeviceBegin&>(message).ticks();
    const auto perMillisecond = static_cast<std::int64_t>(m_ticksPerMillisecond);
    // The difference is read as signed, so ticks behind the last ones give a negative time, not a
    // huge one. At 10000 ticks a millisecond, 165000 ticks become 16 and then 0.016 seconds.
    const std::int64_t elapsed = static_cast<std::int64_t>(ticks - m_lastTicks) / perMillisecond;
    const std::int64_t total = static_cast<std::int64_t>(ticks) / perMillisecond;
    setValue(Vector4{static_cast<float>(total) / 1000.0f, static_cast<float>(elapsed) / 1000.0f, 0.0f, 0.0f});
    m_lastTicks = ticks;
}

} // namespace Render
