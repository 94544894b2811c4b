#pragma once
#include "components/BaseInterpolatorComponent.h"
#include "platform/animation/Transform.h"

#include <cstdint>

namespace Client {

class ClientData;

// An ice floe rocking on the town's water around its base pose; settles to its height at first
// and sinks away on request.
class IceFloe : public Components::AnimatedInterface {
public:
    static constexpr const char* kClassName = "IceFloe";
    // The plain message that lets the floe sink.
    static constexpr std::uint32_t kSinkId = 7433;
    // Seconds to reach the target height when placed and when sinking.
    static constexpr float kSettleTime = 4.0f;
    static constexpr float kSinkTime = 8.0f;
    static constexpr float kSinkDepth = 30.0f;
    // The longest wait before it moves (seconds; drawn below it).
    static constexpr float kLongestDelay = 3.0f;

    // The target height is the pose's own.
    IceFloe(const anim::Transform& basePose, ClientData* client);
    ~IceFloe() override;

    void onMessage(const Core::Message& message) override;
    // The timer, then the sink request.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    float targetHeight() const { return m_target; }
    float remaining() const { return m_remaining; }
    float delay() const { return m_delay; }

private:
    void step(float dt);
    float randomDelay() const;

    ClientData* m_client;
    float m_target;
    float m_remaining = kSettleTime;
    float m_delay;
    anim::Transform m_basePose;
    float m_roll = 0.0f;
    float m_pitch = 0.0f;
    float m_bob = 0.0f;
    float m_phase = 0.0f;
    // Fixed per floe, so that neighbouring floes rock apart.
    std::uint16_t m_h;
    std::uint8_t m_k;
    bool m_removalRequested = false;
};

} // namespace Client
