/*
 * Plays the motions of an asset's first motion graph on an object's renderable, in two ways.
 * SkeletonComponent owns a pose: each timer advances its animation controls, samples them and
 * writes the bones into the renderable's nodes, and a change of motion cross-fades two controls.
 * SharedSkeletonComponent keeps no pose; it picks an animation at random and hands the renderable
 * to the MotionManager. Both choose the start motion in their constructor, but nothing moves until
 * bindRenderable has found a renderable on the owner.
 */
#include "components/SkeletonComponent.h"

#include "components/Asset/Asset.h"
#include "components/MotionManager.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/VisibleComponents.h"
#include "core/MT19937.h"
#include "platform/kit/Rand15.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace Components {

namespace {

template <class Motion, class Make>
void buildMotions(const Asset& asset, std::vector<Motion>& motions, std::uint32_t& skeleton, Make make)
{
    if (asset.motionGraphs.empty()) {
        return;
    }
    // Later graphs are ignored. The skeleton argument is written only if this graph lists one, so
    // callers set it to 0 beforehand and read 0 as none.
    const MotionGraph& graph = asset.motionGraphs.front();
    if (!graph.skeletons.empty()) {
        skeleton = graph.skeletons.front();
    }
    for (const MotionNode& node : graph.nodes) {
        Motion motion;
        motion.name = node.name;
        for (const MotionAnimation& animation : node.animations) {
            motion.animations.push_back({make(animation.animation), animation.weight});
        }
        // -1 marks a motion without animations; both currentAnimation methods test for it before
        // indexing.
        motion.current = motion.animations.empty() ? -1 : 0;
        motions.push_back(std::move(motion));
    }
}

template <class Motion>
std::int32_t findIn(const std::vector<Motion>& motions, const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < motions.size(); ++i) {
        // Compares text, so the name passed in need not be interned. The first of several equal
        // names wins.
        if (motions[i].name != nullptr && std::strcmp(motions[i].name, name) == 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

template <class Motion>
const char* nameIn(const std::vector<Motion>& motions, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < motions.size()
               ? motions[static_cast<std::size_t>(index)].name
               : nullptr;
}

template <class Motion>
bool isMotion(const std::vector<Motion>& motions, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < motions.size();
}

// The cross-fades' own generator, made on first use.
Core::MT19937& fadeGenerator()
{
    // One sequence serves all components and starts from the same seed in each run, so the numbers
    // a component gets depend on the order in which cross-fades happen.
    static Core::MT19937 generator(Core::MT19937::kDefaultSeed);
    return generator;
}

// A fraction in [0, 1) from the generator's next number.
float fractionOf(std::uint32_t draw) { return static_cast<float>(draw >> 8) * (1.0f / 16777216.0f); }

RenderableInterface* renderableOf(const Object* object)
{
    return object != nullptr
               ? dynamic_cast<RenderableInterface*>(object->findInterface(internName(RenderableInterface::kInterfaceName)))
               : nullptr;
}

} // namespace

// --- SkeletonComponent ----------------------------------------------------------------------------

SkeletonComponent::SkeletonComponent(const Asset& asset, kit::Rand15& random) : m_random(&random)
{
    std::uint32_t skeleton = 0;
    // The component keeps a pointer to the random generator passed in, which must therefore
    // outlive it.
    buildMotions(asset, m_motions, skeleton, [](std::uint32_t animation) { return KitResource(animation); });
    if (skeleton != 0) {
        m_skeletonResource = KitResource(skeleton);
    }
    if (!asset.motionGraphs.empty()) {
        const std::int32_t start = findMotion(asset.motionGraphs.front().start);
        if (start >= 0) {
            // No animated skeleton exists yet, so this only records the motion; createControl
            // starts it from a later timer.
            selectMotion(start);
        }
    }
}

SkeletonComponent::~SkeletonComponent() = default;

void SkeletonComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(MsgTimer::kId);
    // The owner must be set by now, since its message number is part of the command id.
    ids.push_back(componentMessageId(ComponentMessageKind::SkeletonCommand, owner()->messageNumber()));
}

void SkeletonComponent::attach(Object* object, Core::MessageQueue* queue)
{
    Component::attach(object, queue);
    if (object != nullptr) {
        const std::uint32_t number = object->messageNumber();
        // The messages carry the owner's number, so they are made anew for every object attached
        // to. Note the kinds: 8 is eased in and 7 is eased out.
        m_looped = Core::makeRef<MsgMotionInfo<5>>(number);
        m_underflowed = Core::makeRef<MsgMotionInfo<6>>(number);
        m_easedIn = Core::makeRef<MsgMotionInfo<8>>(number);
        m_easedOut = Core::makeRef<MsgMotionInfo<7>>(number);
    }
}

void SkeletonComponent::onMessage(const Core::Message& message)
{
    if (message.id() == MsgTimer::kId) {
        onTimer(static_cast<const MsgTimer&>(message).timeStep);
        return;
    }
    const Object* object = owner();
    if (object != nullptr &&
        message.id() == componentMessageId(ComponentMessageKind::SkeletonCommand, object->messageNumber())) {
        selectMotion(static_cast<std::int32_t>(static_cast<const MsgSkeletonCommand&>(message).value));
    }
}

void SkeletonComponent::onTimer(float timeStep)
{
    // The instance has to come before the control, because startControl needs the animated
    // skeleton made there. Both are tried again at each timer until their resources and the
    // renderable are available.
    if (!m_pose) {
        createInstance();
    }
    if (!m_control) {
        createControl();
    }
    if (m_animatedSkeleton && m_pose) {
        // Time moves first, so the pose sampled next belongs to the end of this step.
        m_animatedSkeleton->advance(timeStep);
        m_animatedSkeleton->sampleAndCombine(*m_pose);
    }
    if (!m_boneToNode.empty() && m_pose && m_renderable) {
        const std::span<const anim::QsTransform> model = m_pose->modelTransforms();
        for (std::size_t bone = 0; bone < m_boneToNode.size() && bone < model.size(); ++bone) {
            // Bones without a node of their name hold -1 and are left out.
            if (m_boneToNode[bone] >= 0) {
                m_renderable->setNodeQsTransform(static_cast<std::uint32_t>(m_boneToNode[bone]), model[bone]);
            }
        }
        // Must follow the bone loop: writing a node makes RenderMeshComponent set a box from its
        // meshes on the same visible component, and the pose's box has to replace it.
        if (auto* visible = dynamic_cast<VisibleInterface*>(
                owner() != nullptr ? owner()->findInterface(internName("VisibleInterface")) : nullptr)) {
            const anim::Box box = m_pose->modelBox();
            visible->setLocalBounds({{box.min.x, box.min.y, box.min.z, box.min.w},
                                     {box.max.x, box.max.y, box.max.z, box.max.w}});
        }
    }
    // Zero or more means a phase is waiting for its control. It is applied after this timer's
    // sampling, so it shows from the next one on.
    if (m_pendingPhase >= 0.0f) {
        setPhase(m_pendingPhase);
    }
    releaseControls();
}

void SkeletonComponent::releaseControls()
{
    std::deque<Core::RefPtr<anim::Control>> released;
    {
        const std::lock_guard lock(m_releaseLock);
        // Swapping empties the queue in one step, so the lock is not held while controls are
        // removed and easedOut can queue new ones meanwhile.
        released.swap(m_releaseQueue);
    }
    for (const Core::RefPtr<anim::Control>& control : released) {
        // The animated skeleton still holds a faded control: it leaves the skeleton first.
        if (m_animatedSkeleton) {
            m_animatedSkeleton->removeControl(control.get());
        }
        // The reference in the local list keeps the control alive up to here, even after the
        // animated skeleton has let go of it.
        control->removeListener(this);
    }
}

bool SkeletonComponent::bindRenderable()
{
    RenderableInterface* renderable = renderableOf(owner());
    if (renderable == nullptr) {
        return false;
    }
    // An earlier renderable stays in place when none is found. The bone map is not rebuilt here;
    // createInstance makes it once, from the renderable bound at that time.
    m_renderable = renderable;
    return true;
}

std::int32_t SkeletonComponent::motionCount() const { return static_cast<std::int32_t>(m_motions.size()); }

const char* SkeletonComponent::motionName(std::int32_t index) const { return nameIn(m_motions, index); }

std::int32_t SkeletonComponent::findMotion(const char* name) const { return findIn(m_motions, name); }

KitResource* SkeletonComponent::currentAnimation()
{
    if (!isMotion(m_motions, m_currentMotion)) {
        return nullptr;
    }
    Motion& motion = m_motions[static_cast<std::size_t>(m_currentMotion)];
    if (motion.current < 0 || static_cast<std::size_t>(motion.current) >= motion.animations.size()) {
        return nullptr;
    }
    // Points into the motion list itself, so the pointer is good only as long as that list is not
    // changed.
    return &motion.animations[static_cast<std::size_t>(motion.current)].animation;
}

Core::RefPtr<anim::Control> SkeletonComponent::startControl(KitResource& animation)
{
    anim::Container* file = animation.container();
    anim::Binding* binding = file != nullptr ? file->firstBinding() : nullptr;
    // A clip of another rig cannot play on this skeleton: nothing starts.
    if (binding == nullptr || binding->clip() == nullptr || !m_animatedSkeleton ||
        !binding->fitsSkeleton(m_animatedSkeleton->skeleton())) {
        return {};
    }
    // Runs without end, so a motion stops only when selectMotion eases it out.
    auto control = Core::makeRef<anim::Control>(Core::RefPtr<anim::Binding>(binding));
    control->setEnabled(true);
    control->setCycles(anim::Control::kUnlimitedCycles);
    m_animatedSkeleton->addControl(control);
    control->addListener(this);
    return control;
}

void SkeletonComponent::createInstance()
{
    anim::Container* file = m_skeletonResource.container();
    anim::Skeleton* skeleton = file != nullptr ? file->firstSkeleton() : nullptr;
    // The bones are mapped onto the render mesh's nodes: without one bound, later.
    if (skeleton == nullptr || !m_renderable) {
        return;
    }
    const Core::RefPtr<anim::Skeleton> rig(skeleton);
    m_pose = std::make_unique<anim::Pose>(rig);
    m_animatedSkeleton = Core::makeRef<anim::AnimatedSkeleton>(rig);
    // Every bone starts unmapped. Falling back to node 0, as findNode does, would let stray bones
    // move that node.
    m_boneToNode.assign(static_cast<std::size_t>(skeleton->boneCount()), -1);
    std::unordered_map<std::string, std::int32_t> nodes;
    for (std::uint32_t n = 0; n < m_renderable->nodeCount(); ++n) {
        if (const char* name = m_renderable->nodeName(n)) {
            // emplace keeps the first entry, so with duplicate node names the bone follows the
            // lowest index.
            nodes.emplace(name, static_cast<std::int32_t>(n));
        }
    }
    for (int bone = 0; bone < skeleton->boneCount(); ++bone) {
        if (const auto found = nodes.find(skeleton->boneName(bone)); found != nodes.end()) {
            m_boneToNode[static_cast<std::size_t>(bone)] = found->second;
        }
    }
}

void SkeletonComponent::createControl()
{
    KitResource* animation = currentAnimation();
    // A resource still loading is no failure: m_control stays empty and onTimer asks again.
    if (animation == nullptr || !m_animatedSkeleton || !animation->isLoaded()) {
        return;
    }
    m_control = startControl(*animation);
    if (m_control) {
        // Objects of one kind do not move in step: 0 to 32.767 s in.
        m_control->setLocalTime(static_cast<float>(m_random->next() / 1000.0));
    }
}

void SkeletonComponent::selectMotion(std::int32_t index)
{
    // An unknown index is ignored and the motion now playing goes on.
    if (!isMotion(m_motions, index)) {
        return;
    }
    bool crossFade = false;
    if (m_control) {
        // The old control starts to fade even if the new animation is not loaded yet. Selecting
        // the motion already playing fades it as well.
        m_control->easeOut(kFadeSeconds);
        m_control = nullptr; // the animated skeleton holds it until it is released
        crossFade = true;
    }
    // Set before currentAnimation is called, which reads it.
    m_currentMotion = index;
    KitResource* animation = currentAnimation();
    if (animation == nullptr || !animation->isLoaded() || !m_animatedSkeleton) {
        return; // createControl starts it later
    }
    m_control = startControl(*animation);
    if (!m_control) {
        return;
    }
    m_control->easeIn(kFadeSeconds);
    if (crossFade) {
        // Starts at a random place in the clip: a fraction of 0.25 in a clip of 8 s gives 2 s. The
        // fraction stays below 1, so the start never reaches the full duration. The container is
        // present here, because startControl has just used it.
        m_control->setLocalTime(fractionOf(fadeGenerator().nextUInt32()) * animation->container()->duration());
    }
}

void SkeletonComponent::setPhase(float fraction)
{
    KitResource* animation = currentAnimation();
    anim::Container* file = animation != nullptr ? animation->container() : nullptr;
    // Without a control or a loaded file the fraction is kept and onTimer tries again. Otherwise
    // 0.5 of a 4 s clip sets the time to 2 s.
    if (!m_control || file == nullptr) {
        m_pendingPhase = fraction;
        return;
    }
    m_control->setLocalTime(fraction * file->duration());
    m_pendingPhase = -1.0f;
}

template <std::uint8_t Kind>
void SkeletonComponent::post(const Core::RefPtr<MsgMotionInfo<Kind>>& message)
{
    const Object* object = owner();
    // The message is null until attach has made it, so a callback before that posts nothing.
    if (Core::MessageQueue* queue = object != nullptr ? object->queue() : nullptr; queue != nullptr && message) {
        queue->post(*message);
    }
}

void SkeletonComponent::loopWrapped(anim::Control&) { post(m_looped); }

void SkeletonComponent::loopUnderflow(anim::Control&) { post(m_underflowed); }

void SkeletonComponent::easedIn(anim::Control&) { post(m_easedIn); }

void SkeletonComponent::easedOut(anim::Control& control)
{
    post(m_easedOut);
    // The control is only queued here, with a counted reference; releaseControls takes it off the
    // skeleton at the end of onTimer, outside this callback.
    const std::lock_guard lock(m_releaseLock);
    m_releaseQueue.emplace_back(&control);
}

// --- SharedSkeletonComponent ----------------------------------------------------------------------

SharedSkeletonComponent::SharedSkeletonComponent(const Asset& asset, MotionManager* motionManager)
    : m_motionManager(motionManager)
{
    std::uint32_t skeleton = 0;
    // Animations stay plain ids here, as bind passes ids on to the manager.
    buildMotions(asset, m_motions, skeleton, [](std::uint32_t animation) { return animation; });
    if (skeleton != 0) {
        m_skeletonResource = KitResource(skeleton);
    }
    if (!asset.motionGraphs.empty()) {
        const std::int32_t start = findMotion(asset.motionGraphs.front().start);
        if (start >= 0) {
            // Draws an animation already, but bind does nothing without a renderable;
            // bindRenderable completes it.
            selectMotion(start);
        }
    }
}

SharedSkeletonComponent::~SharedSkeletonComponent()
{
    // The manager was handed this renderable by bind, so the tie is undone before the component
    // goes.
    if (m_motionManager && m_renderable) {
        m_motionManager->unbind(*m_renderable);
    }
}

Core::MT19937& SharedSkeletonComponent::generator()
{
    // Shared by all components of this class and separate from the cross-fades' generator, so
    // neither sequence shifts the other.
    static Core::MT19937 generator(Core::MT19937::kDefaultSeed);
    return generator;
}

void SharedSkeletonComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    const std::uint32_t number = owner()->messageNumber();
    // No timer is asked for: this class acts only on commands and on the message that a loop has
    // ended.
    ids.push_back(MsgMotionInfo<5>::idFor(number));
    ids.push_back(componentMessageId(ComponentMessageKind::SkeletonCommand, number));
}

void SharedSkeletonComponent::onMessage(const Core::Message& message)
{
    const Object* object = owner();
    if (object == nullptr) {
        return;
    }
    const std::uint32_t number = object->messageNumber();
    if (message.id() == componentMessageId(ComponentMessageKind::SkeletonCommand, number)) {
        selectMotion(static_cast<std::int32_t>(static_cast<const MsgSkeletonCommand&>(message).value));
    } else if (message.id() == MsgMotionInfo<5>::idFor(number)) {
        // Selecting the same motion again draws anew among its animations, so each loop may play a
        // different one.
        selectMotion(m_currentMotion);
    }
}

bool SharedSkeletonComponent::bindRenderable()
{
    RenderableInterface* renderable = renderableOf(owner());
    if (renderable == nullptr) {
        return false;
    }
    m_renderable = renderable;
    bind();
    return true;
}

std::int32_t SharedSkeletonComponent::motionCount() const { return static_cast<std::int32_t>(m_motions.size()); }

const char* SharedSkeletonComponent::motionName(std::int32_t index) const { return nameIn(m_motions, index); }

std::int32_t SharedSkeletonComponent::findMotion(const char* name) const { return findIn(m_motions, name); }

std::uint32_t SharedSkeletonComponent::currentAnimation() const
{
    if (!isMotion(m_motions, m_currentMotion)) {
        return 0;
    }
    const Motion& motion = m_motions[static_cast<std::size_t>(m_currentMotion)];
    // Only the lower bound needs a test, as buildMotions and selectMotion store nothing past the
    // end. 0 stands for no animation, and bind skips it.
    return motion.current >= 0 ? motion.animations[static_cast<std::size_t>(motion.current)].animation : 0;
}

void SharedSkeletonComponent::selectMotion(std::int32_t index)
{
    // Without animations there is nothing to pick from.
    if (!isMotion(m_motions, index) || m_motions[static_cast<std::size_t>(index)].animations.empty()) {
        return;
    }
    m_currentMotion = index;
    Motion& motion = m_motions[static_cast<std::size_t>(index)];
    // The remainder keeps the index in range: a draw of 7 with three animations picks index 1. An
    // empty list would divide by zero, hence the check above.
    motion.current = static_cast<std::int32_t>(generator().nextUInt32() % motion.animations.size());
    bind();
}

void SharedSkeletonComponent::bind()
{
    const std::uint32_t animation = currentAnimation();
    // Called after a new renderable and after a new selection, so whichever comes last finds
    // everything present and makes the binding.
    if (m_renderable && m_motionManager && animation != 0 && m_skeletonResource.id() != 0) {
        m_motionManager->bind(*m_renderable, animation, m_skeletonResource.id());
    }
}

} // namespace Components
