#pragma once
#include "components/Component.h"
#include "components/KitResource.h"
#include "components/Messages.h"
#include "core/RefPtr.h"
#include "platform/animation/AnimatedSkeleton.h"
#include "platform/animation/Control.h"
#include "platform/animation/ControlListener.h"
#include "platform/animation/Pose.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Core {
class MT19937;
} // namespace Core

namespace kit {
class Rand15;
} // namespace kit

namespace Components {

class Asset;
class MotionManager;
class RenderableInterface;

// What plays an object's motions: the named nodes of its asset's first motion graph ("idle",
// "walk", …), each with its animations. Stored under "PuppeteerInterface".
class PuppeteerInterface : public Component {
public:
    static constexpr const char* kInterfaceName = "PuppeteerInterface";
    static constexpr const char* kClassName = "SkeletonComponent";

    // Keeps the object's "RenderableInterface" component; false without one.
    virtual bool bindRenderable() = 0;
    virtual std::int32_t motionCount() const = 0;
    // Interned; none outside the motions.
    virtual const char* motionName(std::int32_t index) const = 0;
    // The first motion of the name (exact text), -1 for none.
    virtual std::int32_t findMotion(const char* name) const = 0;
    // An index outside the motions is ignored.
    virtual void selectMotion(std::int32_t index) = 0;
    // How much of an object's animation cost the component takes.
    virtual float motionFactor() const = 0;
    // Sets the animation's position as a fraction of its length.
    virtual void setPhase(float) {}
    virtual void createInstance() {}
    virtual void createControl() {}

protected:
    PuppeteerInterface() : Component(kInterfaceName, kClassName) {}
};

// One node of the motion graph: its name and animations, and the one that plays (-1 while there
// is none).
template <class Animation>
struct MotionState {
    struct Entry {
        Animation animation;
        float weight = 1.0f;
    };
    const char* name = nullptr;
    std::vector<Entry> animations;
    std::int32_t current = -1;
};

// Plays the object's skeleton itself: every timer tick it samples the current animation, writes
// the bones into the render mesh's nodes of the same names and gives the visible component the
// bones' box. A new motion fades the old one out and itself in over a second. The controls tell
// their loops and fades as motion messages of kinds 5 to 8 on the object's queue.
class SkeletonComponent final : public PuppeteerInterface, public anim::ControlListener {
public:
    // Seconds of the cross-fade between motions.
    static constexpr float kFadeSeconds = 1.0f;

    // The motions of the asset's first motion graph; the skeleton file starts loading. The view's
    // generator gives the starting times (not counted; it outlives the component).
    SkeletonComponent(const Asset& asset, kit::Rand15& random);
    ~SkeletonComponent() override;

    void onMessage(const Core::Message& message) override;
    // The container's timer and the selection requests of the object.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
    // Makes the object's four motion messages.
    void attach(Object* object, Core::MessageQueue* queue) override;

    bool bindRenderable() override;
    std::int32_t motionCount() const override;
    const char* motionName(std::int32_t index) const override;
    std::int32_t findMotion(const char* name) const override;
    void selectMotion(std::int32_t index) override;
    float motionFactor() const override { return 1.0f; }
    void setPhase(float fraction) override;
    // Once the skeleton file is loaded and a render mesh bound: the pose, the animated skeleton
    // and which node each bone drives.
    void createInstance() override;
    // Once the current animation's file is loaded: its control, at a random time.
    void createControl() override;

    void loopWrapped(anim::Control& control) override;
    void loopUnderflow(anim::Control& control) override;
    void easedIn(anim::Control& control) override;
    void easedOut(anim::Control& control) override;

    const anim::Pose* pose() const { return m_pose.get(); }
    anim::AnimatedSkeleton* animatedSkeleton() const { return m_animatedSkeleton.get(); }
    anim::Control* control() const { return m_control.get(); }
    const std::vector<std::int32_t>& boneToNode() const { return m_boneToNode; }
    std::int32_t currentMotion() const { return m_currentMotion; }

private:
    using Motion = MotionState<KitResource>;

    void onTimer(float timeStep);
    // A control over the animation's first binding, playing on the skeleton and heard by this
    // component; none when the file holds no binding for the skeleton.
    Core::RefPtr<anim::Control> startControl(KitResource& animation);
    KitResource* currentAnimation();
    void releaseControls();
    template <std::uint8_t Kind>
    void post(const Core::RefPtr<MsgMotionInfo<Kind>>& message);

    kit::Rand15* m_random;
    Core::RefPtr<RenderableInterface> m_renderable;
    KitResource m_skeletonResource;
    Core::RefPtr<anim::AnimatedSkeleton> m_animatedSkeleton;
    std::vector<Motion> m_motions;
    std::int32_t m_currentMotion = -1;
    std::unique_ptr<anim::Pose> m_pose;
    std::vector<std::int32_t> m_boneToNode;
    float m_pendingPhase = -1.0f;
    Core::RefPtr<anim::Control> m_control;
    // Controls that faded out, released on the next timer tick; the kit may report from any
    // thread that advances the skeleton.
    std::mutex m_releaseLock;
    std::deque<Core::RefPtr<anim::Control>> m_releaseQueue;
    Core::RefPtr<MsgMotionInfo<5>> m_looped;
    Core::RefPtr<MsgMotionInfo<6>> m_underflowed;
    Core::RefPtr<MsgMotionInfo<8>> m_easedIn;
    Core::RefPtr<MsgMotionInfo<7>> m_easedOut;
};

// Plays the object's motions without a skeleton of its own: the motion manager's shared players
// draw its units. Each loop notice of the player picks a new random animation of the motion.
class SharedSkeletonComponent final : public PuppeteerInterface {
public:
    SharedSkeletonComponent(const Asset& asset, MotionManager* motionManager);
    // Gives the render mesh back to its own drawing.
    ~SharedSkeletonComponent() override;

    void onMessage(const Core::Message& message) override;
    // The object's selection requests and loop notices.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // Keeps the render mesh and binds it to the current animation.
    bool bindRenderable() override;
    std::int32_t motionCount() const override;
    const char* motionName(std::int32_t index) const override;
    std::int32_t findMotion(const char* name) const override;
    // Picks one of the motion's animations at random (weights aside) and binds it; a motion
    // without animations is refused.
    void selectMotion(std::int32_t index) override;
    float motionFactor() const override { return 0.25f; }

    std::int32_t currentMotion() const { return m_currentMotion; }
    // The path hash of the animation that plays, 0 for none.
    std::uint32_t currentAnimation() const;

    // The generator every shared skeleton picks with (seed 5489 at start-up).
    static Core::MT19937& generator();

private:
    using Motion = MotionState<std::uint32_t>;

    void bind();

    Core::RefPtr<RenderableInterface> m_renderable;
    Core::RefPtr<MotionManager> m_motionManager;
    KitResource m_skeletonResource;
    std::vector<Motion> m_motions;
    std::int32_t m_currentMotion = -1;
};

} // namespace Components
