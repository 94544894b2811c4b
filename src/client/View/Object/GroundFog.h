#pragma once
#include "components/BaseInterpolatorComponent.h"
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"
#include "render/VectorParameter.h"

#include <cstdint>
#include <vector>

namespace Client {

class ClientData;

// A patch of ground fog that turns slowly, fades in over the fade time and fades out again on
// request; removed once it has faded out.
class GroundFog : public Components::AnimatedInterface {
public:
    static constexpr const char* kClassName = "GroundFog";
    // The plain message that reverses the fade.
    static constexpr std::uint32_t kReverseFadeId = 7689;
    // Radians per second of the timer's time.
    static constexpr float kTurnRate = 0.02f;

    // fadeTime: seconds to fade in; 0 or less fades in within a second.
    GroundFog(const anim::Vector4& colour, ClientData* client, float fadeTime);
    ~GroundFog() override;

    void onMessage(const Core::Message& message) override;
    // The timer, the owner's position message, then the fade's reversal.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    float level() const { return m_level; }
    float rate() const { return m_rate; }

private:
    void step(float time, float dt);

    ClientData* m_client;
    float m_rate;
    std::vector<Core::RefPtr<Render::VectorParameter>> m_colours;
    anim::Vector4 m_colour;
    float m_level = 0.0f;
    bool m_removalRequested = false;
};

} // namespace Client
