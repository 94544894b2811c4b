#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Vector4.h"

#include <vector>

namespace Client {

class LogicInterface;

// The town's flock of birds: every bird is pulled towards the common target, kept apart from the
// others, held around a height and at a least speed; after each step every bird's component gets
// its position, velocity and banking. Main thread only.
class BoidMan : public Core::ReferencedObjectUnchecked {
public:
    struct Boid {
        anim::Vector4 position;
        anim::Vector4 velocity; // distance per second
        anim::Vector4 up;       // the banking direction
        Core::RefPtr<LogicInterface> component;
    };

    BoidMan();
    ~BoidMan() override;

    // Appends a bird banking straight up, holding its component.
    void addBoid(const anim::Vector4& position, const anim::Vector4& velocity, LogicInterface* component);
    // One step of every bird; seconds.
    void update(float dt);

    const std::vector<Boid>& boids() const { return m_boids; }

    // Where the flock flies to; set by its owner.
    anim::Vector4 target{5.0f, 1.0f, 5.0f, 0.0f};

private:
    std::vector<Boid> m_boids;
};

} // namespace Client
