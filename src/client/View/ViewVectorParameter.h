#pragma once
#include "core/Messaging/MessageQueue.h"
#include "render/VectorParameter.h"

#include <concepts>
#include <cstdint>

namespace Core {
class Message;
}

namespace Render {
class Device;
}

namespace Client {

// A context parameter of the client configuration that shaders of every view see as four
// floats. Subscribed to the device's frame start, it records each frame's time and, while a
// glide is under way, moves its value in a straight line from the start value to the target,
// reaching it at the end time. The configuration makes it resting (start and target its value,
// both times 0). Stored like a Render::VectorParameter: only the name and the value.
class ViewVectorParameter : public Render::VectorParameter {
public:
    static constexpr const char* kTypeName = "ViewVectorParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = ViewVectorParameter;

    ViewVectorParameter() = default;
    ViewVectorParameter(const char* name, const Render::Vector4& value)
        : Render::VectorParameter(name, value), m_start(value), m_target(value)
    {
    }
    ~ViewVectorParameter() override;

    // A new view vector parameter of the same name and value, not subscribed.
    Core::RefPtr<Render::BaseParameter> clone() const override;

    // Subscribes to the frame-begin message on the device's queue, in place of an earlier
    // subscription; the parameter holds the connection and drops it when it goes. Nothing
    // without a device or queue.
    void connect(Render::Device* device);
    bool isConnected() const { return static_cast<bool>(m_frameConnection); }

    // From the current value to the target over the seconds from the last frame's time on; no
    // seconds (or fewer) set the target at once.
    void glideTo(const Render::Vector4& target, float seconds);
    // Records a motion without starting a glide: the start becomes the value, the target the
    // vector, and the glide ends `seconds` after the start time it had (0: it is over, the value
    // stays as it is).
    void recordMotion(const Render::Vector4& target, float seconds);

    const Render::Vector4& startValue() const { return m_start; }
    const Render::Vector4& targetValue() const { return m_target; }
    float startTime() const { return m_startTime; }
    float endTime() const { return m_endTime; }
    // Seconds since the subscription at the last frame start.
    float frameTime() const { return m_frameTime; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        Render::VectorParameter::fields(self, v, version);
    }

private:
    void onFrameBegin(const Core::Message& message);

    Render::Vector4 m_start;
    Render::Vector4 m_target;
    float m_startTime = 0.0f;
    float m_endTime = 0.0f;
    float m_frameTime = 0.0f;
    std::uint64_t m_originTicks = 0; // the counter at the subscription
    Core::MessageQueue::ConnectionRef m_frameConnection;
};

} // namespace Client
