#pragma once
#include "client/View/Object/LogicInterface.h"
#include "platform/animation/Vector4.h"

namespace Client {

class ClientData;

// The logic of one seagull of the town's flock: shows the pose the flock gives it.
class BirdComponent : public LogicInterface {
public:
    BirdComponent(const anim::Vector4& startPosition, ClientData* client);
    ~BirdComponent() override;

    std::int32_t logicType() const override { return kBird; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
};

} // namespace Client
