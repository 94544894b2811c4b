/*
 * Moves a four-float value along a straight line, driven by the device's frame-begin message.
 * connect sets the time origin, onFrameBegin measures each frame's time from it, and glideTo
 * starts at the last measured time. A timed glide therefore needs the subscription first, as
 * nothing else advances the value.
 */
#include "client/View/ViewVectorParameter.h"

#include "platform/kit/TickSource.h"
#include "platform/os/Clock.h"
#include "render/Device.h"
#include "render/MsgDeviceBegin.h"

#include <algorithm>

namespace Client {

namespace {

// The clock the device stamps its frame starts with.
std::uint64_t ticksNow()
{
    const kit::TickSource* clock = kit::TickSource::instance();
    return clock != nullptr ? clock->tickCounter() : os::performanceCounter();
}

std::uint64_t ticksPerSecond()
{
    const kit::TickSource* clock = kit::TickSource::instance();
    // At least 1, so the division in onFrameBegin cannot hit zero.
    return std::max<std::uint64_t>(clock != nullptr ? clock->ticksPerSecond() : os::performanceFrequency(), 1);
}

Render::Vector4 lerp(const Render::Vector4& a, const Render::Vector4& b, float f)
{
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f};
}

} // namespace

ViewVectorParameter::~ViewVectorParameter() = default;

Core::RefPtr<Render::BaseParameter> ViewVectorParameter::clone() const
{
    return Core::RefPtr<Render::BaseParameter>::adopt(new ViewVectorParameter(m_name, m_value));
}

void ViewVectorParameter::connect(Render::Device* device)
{
    Core::MessageQueue* queue = device != nullptr ? device->getMessageQueue() : nullptr;
    if (queue == nullptr) {
        return;
    }
    // Frame times count from here, and clearing the end time ends any glide still under way.
    m_originTicks = ticksNow();
    m_frameTime = 0.0f;
    m_startTime = 0.0f;
    m_endTime = 0.0f;
    m_frameConnection = queue->connect(Render::MsgDeviceBegin::kId, this, &ViewVectorParameter::onFrameBegin);
}

void ViewVectorParameter::glideTo(const Render::Vector4& target, float seconds)
{
    m_start = m_value;
    m_target = target;
    m_startTime = m_frameTime;
    m_endTime = m_frameTime + std::max(seconds, 0.0f);
    if (m_endTime <= m_startTime) {
        m_value = target;
    }
}

void ViewVectorParameter::recordMotion(const Render::Vector4& target, float seconds)
{
    m_start = m_value;
    m_target = target;
    m_endTime = m_startTime + seconds;
}

void ViewVectorParameter::onFrameBegin(const Core::Message& message)
{
    const std::uint64_t ticks = static_cast<const Render::MsgDeviceBegin&>(message).ticks();
    // Judged by the previous frame's time, so the frame that passes the end still runs: with an
    // end of 2.0, a step from 1.9 to 2.1 clamps f to 1 and lands on the target.
    const bool gliding = m_endTime > m_frameTime;
    m_frameTime =
        static_cast<float>(static_cast<double>(ticks - m_originTicks) / static_cast<double>(ticksPerSecond()));
    if (!gliding) {
        return;
    }
    const float f = std::clamp((m_frameTime - m_startTime) / (m_endTime - m_startTime), 0.0f, 1.0f);
    // Takes the target itself at the end, free of rounding from the interpolation.
    m_value = f >= 1.0f ? m_target : lerp(m_start, m_target, f);
}

} // namespace Client
