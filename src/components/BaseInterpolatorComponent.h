#pragma once
#include "components/Component.h"
#include "platform/animation/QsTransform.h"
#include "platform/animation/Transform.h"

namespace Components {

// The interface of the components that move their object over time.
class AnimatedInterface : public Component {
protected:
    explicit AnimatedInterface(const char* className) : Component("AnimatedInterface", className) {}
};

// Glides its object to the pose of the last move message: every timer step covers the share of
// the remaining way that the step's time is of the time left, so the object arrives exactly at
// the end time.
class BaseInterpolatorComponent : public AnimatedInterface {
public:
    BaseInterpolatorComponent();

    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
    void attach(Object* object, Core::MessageQueue* queue) override;
    void onMessage(const Core::Message& message) override;

    const anim::QsTransform& start() const { return m_start; }
    const anim::QsTransform& target() const { return m_target; }
    float startTime() const { return m_startTime; }
    float endTime() const { return m_endTime; }

    // The transform as translation, rotation and scale (each axis's length is its scale).
    static anim::QsTransform decompose(const anim::Transform& transform);

private:
    anim::QsTransform m_start;
    anim::QsTransform m_target;
    float m_startTime = -1.0f;
    float m_endTime = -1.0f;
};

} // namespace Components
