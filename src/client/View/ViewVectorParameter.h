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
// floats. Subscribed to the device's frame start, so that the views can let its value move
// over time. Stored like a Render::VectorParameter.
class ViewVectorParameter : public Render::VectorParameter {
public:
    static constexpr const char* kTypeName = "ViewVectorParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = ViewVectorParameter;

    ViewVectorParameter() = default;
    ViewVectorParameter(const char* name, const Render::Vector4& value) : Render::VectorParameter(name, value) {}
    ~ViewVectorParameter() override;

    // A new view vector parameter of the same name and value, not subscribed.
    Core::RefPtr<Render::BaseParameter> clone() const override;

    // Subscribes to the frame-begin message on the device's queue, in place of an earlier
    // subscription; the parameter holds the connection and drops it when it goes. Nothing
    // without a device or queue.
    void connect(Render::Device* device);
    bool isConnected() const { return static_cast<bool>(m_frameConnection); }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        Render::VectorParameter::fields(self, v, version);
    }

private:
    void onFrameBegin(const Core::Message& message);

    Core::MessageQueue::ConnectionRef m_frameConnection;
};

} // namespace Client
