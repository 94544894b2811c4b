#pragma once
#include "components/BaseInterpolatorComponent.h"
#include "platform/animation/Transform.h"

namespace Client {

class ClientData;

// An ice floe rocking on the town's water around its base pose; sinks away on request.
class IceFloe : public Components::AnimatedInterface {
public:
    IceFloe(const anim::Transform& basePose, ClientData* client);
    ~IceFloe() override;

    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
};

} // namespace Client
