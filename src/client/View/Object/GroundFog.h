#pragma once
#include "components/BaseInterpolatorComponent.h"
#include "platform/animation/Vector4.h"

namespace Client {

class ClientData;

// A patch of ground fog that turns slowly, fades in over the fade time and fades out again on
// request.
class GroundFog : public Components::AnimatedInterface {
public:
    GroundFog(const anim::Vector4& colour, ClientData* client, float fadeTime);
    ~GroundFog() override;

    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
};

} // namespace Client
