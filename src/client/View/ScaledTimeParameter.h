#pragma once
#include "core/Messaging/MessageQueue.h"
#include "render/VectorParameter.h"

#include <cstdint>

namespace Core {
class Message;
} // namespace Core

namespace Client {

class ClientData;
class Simulation;

// The views' shader parameter "g_Time": (game time, game time since the previous frame, real
// seconds, real seconds since the previous frame), refreshed by every frame-begin message on
// the client device's queue. Game time is the client simulation's clock, which runs at the game
// speed; real time is the installed tick source's. Until the first frame it is zero. One
// instance, owned by the view manager, serves every view. Main thread only.
class ScaledTimeParameter : public Render::VectorParameter {
public:
    static constexpr const char* kName = "g_Time";

    // Reads the client's simulation and subscribes to its device's frame start (nothing without
    // a device).
    explicit ScaledTimeParameter(ClientData* client);
    ~ScaledTimeParameter() override;

    bool isConnected() const { return static_cast<bool>(m_connection); }

private:
    void onFrameBegin(const Core::Message& message);
    float gameTime() const;

    Simulation* m_time = nullptr;
    std::uint64_t m_ticksPerMillisecond;
    std::uint64_t m_lastTicks;
    float m_lastGameTime;
    Core::MessageQueue::ConnectionRef m_connection;
};

} // namespace Client
