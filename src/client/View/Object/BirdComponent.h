#pragma once
#include "client/View/Object/LogicInterface.h"
#include "platform/animation/Transform.h"
#include "platform/animation/Vector4.h"

namespace Client {

class ClientData;

// The logic of one seagull of the town's flock: shows the pose the flock gives it.
class BirdComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "BirdComponent";

    // Level, at the start position.
    BirdComponent(const anim::Vector4& startPosition, ClientData* client);
    ~BirdComponent() override;

    std::int32_t logicType() const override { return kBird; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    // The timer.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // From the flock after each step: side = velocity × up, up, forward = velocity (each
    // normalised; a zero vector stays zero), at the position. Shown from the next timer on.
    void setPose(const anim::Vector4& up, const anim::Vector4& position, const anim::Vector4& velocity);
    const anim::Transform& pose() const { return m_pose; }

private:
    anim::Transform m_pose;
    ClientData* m_client;
};

} // namespace Client
