/*
 * Moves the owner towards a target pose in steps driven by timer messages. A move message sets the
 * target and end time, and each timer message blends from m_start to m_target and writes the
 * result to the object. The step moves m_startTime forward but not m_start, which is read back
 * from the object on a position message.
 */
#include "components/BaseInterpolatorComponent.h"

#include "components/Messages.h"
#include "components/Object.h"

#include <cmath>

namespace Components {

BaseInterpolatorComponent::BaseInterpolatorComponent() : AnimatedInterface("BaseInterpolatorComponent") {}

void BaseInterpolatorComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    const std::uint32_t number = owner()->messageNumber();
    ids.push_back(MsgTimer::kId);
    ids.push_back(componentMessageId(ComponentMessageKind::PositionSet, number));
    ids.push_back(componentMessageId(ComponentMessageKind::MoveTo, number));
}

void BaseInterpolatorComponent::attach(Object* object, Core::MessageQueue* queue)
{
    Component::attach(object, queue);
    // Detaching passes null and keeps the last start pose.
    if (object != nullptr) {
        m_start = decompose(object->transform());
    }
}

anim::QsTransform BaseInterpolatorComponent::decompose(const anim::Transform& transform)
{
    anim::QsTransform pose;
    const anim::Vector4& t = transform.translation();
    pose.translation = {t.x, t.y, t.z, 0.0f};
    anim::Vector4 rows[3];
    for (int i = 0; i < 3; ++i) {
        const float length = anim::length3(transform.axis(i));
        pose.scale[i] = length;
        // An axis of zero length is passed on as it is, since dividing by its length would fail.
        rows[i] = length != 0.0f ? transform.axis(i) * (1.0f / length) : transform.axis(i);
        rows[i].w = 0.0f;
    }
    pose.scale.w = 1.0f;
    pose.rotation = anim::Quaternion::fromRows(rows[0], rows[1], rows[2]);
    return pose;
}

void BaseInterpolatorComponent::onMessage(const Core::Message& message)
{
    const std::uint32_t number = owner() != nullptr ? owner()->messageNumber() : 0;
    if (message.id() == MsgTimer::kId) {
        const float time = static_cast<const MsgTimer&>(message).time;
        // False until a move is set, and again once a step has reached the end time. With time
        // running from 0 to 4, a step at 1 covers 1/4 of the way and the next at 2 covers (2 - 1)
        // / (4 - 1) = 1/3 of the rest. The cap at 1 keeps a late step from overshooting.
        if (m_endTime > m_startTime) {
            const float f = std::fmin((time - m_startTime) / (m_endTime - m_startTime), 1.0f);
            const float e = 1.0f - f;
            anim::QsTransform pose;
            pose.scale = e * m_start.scale + f * m_target.scale;
            pose.translation = e * m_start.translation + f * m_target.translation;
            // The short way round: against a quaternion of the other hemisphere, blend towards its negation.
            const float d = anim::dot4(m_start.rotation.v, m_target.rotation.v);
            const float s = d < 0.0f ? -f : f;
            anim::Vector4 rotation = e * m_start.rotation.v + s * m_target.rotation.v;
            // A blend of two unit quaternions is shorter than 1 unless they are equal, so it is
            // scaled back to unit length.
            const float length = anim::length4(rotation);
            if (length != 0.0f) {
                rotation = rotation * (1.0f / length);
            }
            pose.rotation.v = rotation;
            if (Object* object = owner()) {
                object->setTransform(pose.toTransform());
            }
        }
        // Updated even when nothing moves, so that a later move counts its duration from the
        // latest timer message.
        m_startTime = time;
    } else if (message.id() == componentMessageId(ComponentMessageKind::PositionSet, number)) {
        if (Object* object = owner()) {
            m_start = decompose(object->transform());
        }
    } else if (message.id() == componentMessageId(ComponentMessageKind::MoveTo, number)) {
        const auto& move = static_cast<const MsgMoveTo&>(message);
        m_target = move.target;
        m_endTime = m_startTime + move.duration;
    }
}

} // namespace Components
