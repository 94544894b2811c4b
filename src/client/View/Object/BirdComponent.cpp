/*
 * Shows the pose held in m_pose. setPose only stores new axes and a position; place copies them to
 * the owner, both when called directly and on a timer message received while a client is present.
 */
#include "client/View/Object/BirdComponent.h"

#include "components/Messages.h"
#include "components/Object.h"

namespace Client {

BirdComponent::BirdComponent(const anim::Vector4& startPosition, ClientData* client)
    : LogicInterface(kClassName), m_client(client)
{
    m_pose.setTranslation({startPosition.x, startPosition.y, startPosition.z, 1.0f});
}

BirdComponent::~BirdComponent() = default;

void BirdComponent::place()
{
    if (owner() != nullptr) {
        owner()->setTransform(m_pose);
    }
}

void BirdComponent::onMessage(const Core::Message& message)
{
    if (m_client != nullptr && message.id() == Components::MsgTimer::kId) {
        place();
    }
}

void BirdComponent::getSubscriptions(std::vector<std::uint32_t>& ids) { ids.push_back(Components::MsgTimer::kId); }

// Up and velocity are normalised separately and not made perpendicular to each other; only side is
// square to both. Up (0, 1, 0) with velocity (0, 0, 1) gives side (−1, 0, 0).
void BirdComponent::setPose(const anim::Vector4& up, const anim::Vector4& position, const anim::Vector4& velocity)
{
    const auto keepW = [](anim::Vector4 normalised, float w) {
        normalised.w = w;
        return normalised;
    };
    m_pose.setAxis(0, keepW(anim::normalised3(anim::cross3(velocity, up)), 0.0f));
    m_pose.setAxis(1, keepW(anim::normalised3(up), up.w));
    m_pose.setAxis(2, keepW(anim::normalised3(velocity), velocity.w));
    m_pose.setTranslation({position.x, position.y, position.z, 1.0f});
}

} // namespace Client
