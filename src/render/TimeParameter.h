#pragma once
#include "core/Messaging/MessageQueue.h"
#include "render/VectorParameter.h"

#include <cstdint>

namespace Core {
class Message;
}

namespace Render {

class Device;

// The shader parameter "g_Time": (seconds since the clock's origin, seconds since the previous
// frame, 0, 0), refreshed by every frame-begin message on the device's queue from the ticks it
// carries. Until the first message it is zero. Main thread only.
class TimeParameter : public VectorParameter {
public:
    static constexpr const char* kName = "g_Time";

    // The clock is the installed tick source. The scale is kept for the views; the update does
    // not use it.
    TimeParameter(Device* device, float scale);
    ~TimeParameter() override;

    float scale() const { return m_scale; }
    std::uint64_t lastTicks() const { return m_lastTicks; }

private:
    void onFrameBegin(const Core::Message& message);

    std::uint64_t m_ticksPerMillisecond;
    std::uint64_t m_lastTicks;
    float m_scale;
    Core::MessageQueue::ConnectionRef m_connection;
};

} // namespace Render
