#pragma once
// What the client configuration reaches of the client object: a render device with its queue
// and global state set, and the client's own message queue, which records what is posted.
#include "ClientDataDouble.h"

#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "render/DeviceCaps.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Device.h"

#include <cstdint>
#include <vector>

namespace ClientTest {

// A render device that draws nothing: its queue, frame message and global state set are the
// base device's.
class DeviceDouble : public Render::Device {
public:
    DeviceDouble() { m_defaultStateSet = create<Render::StateSet>(); }

    Core::RefPtr<Render::VertexBuffer> createVertexBuffer(const char*, const std::vector<std::uint16_t>&,
                                                          std::uint32_t, std::uint32_t) override
    {
        return {};
    }
    Core::RefPtr<Render::IndexBuffer> createIndexBuffer(const char*, std::uint32_t, bool, std::uint32_t) override
    {
        return {};
    }
    bool resetDevice() override { return true; }
    bool isLost() const override { return false; }
    void setStatisticsFlags(std::uint32_t) override {}
    Render::DisplayMode getDesktopMode() const override { return {}; }
    void enumerateDisplayModes(std::uint32_t, std::vector<Render::DisplayMode>& list) const override { list.clear(); }
    void getCaps(Render::DeviceCaps*) const override {}
    void displayModeSwitch(bool) override {}
    bool isWindowed() const override { return true; }
    bool isFormatSupported(std::uint32_t, bool, bool) const override { return false; }
    void showCursor(bool) override {}
    void setCursor(std::int32_t, std::int32_t, Render::Surface*) override {}
};

// The client object as far as the configuration asks it: the device and the client's queue.
class ClientDouble : public ClientDataDouble {
public:
    explicit ClientDouble(Render::Device* renderDevice = nullptr)
    {
        device = renderDevice;
        messageQueue = m_queue.get();
        m_connection = m_queue->connect(kLoaded, this, &ClientDouble::onLoaded);
    }

    // "Configuration loaded" messages the queue has dispatched.
    int loadedMessages() const { return m_loaded; }
    void dispatch() { m_queue->dispatchAll(); }

private:
    static constexpr std::uint32_t kLoaded = 5641;

    void onLoaded(const Core::Message&) { ++m_loaded; }

    Core::RefPtr<Core::MessageQueue> m_queue = Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue());
    Core::MessageQueue::ConnectionRef m_connection;
    int m_loaded = 0;
};

} // namespace ClientTest
