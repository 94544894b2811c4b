// The skeleton components: motions from the asset's graph, the per-object skeleton that starts
// once its files are there, writes its bones into the render mesh and cross-fades between
// motions, and the shared skeleton that hands its units to the motion manager's players.
#include "AnimationFixture.h"

#include "components/MmAnimation.h"
#include "components/MotionManager.h"
#include "components/SkeletonComponent.h"
#include "core/MT19937.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using AnimationTest::degreesAboutY;
using Components::SharedSkeletonComponent;
using Components::SkeletonComponent;

// Counts the motion messages of an object by kind (counts[kind - 5]).
struct MotionCounter {
    // One receiver for each message kind, because a connection is made to an object and one of its
    // member functions. The message itself is ignored: which receiver is called already tells the
    // kind.
    struct Kind {
        void onMessage(const Core::Message&) { ++count; }
        int count = 0;
    };
    // Connects four receivers to the messages of one object, so that kind 5 lands in kinds[0] and
    // kind 8 in kinds[3]. The queue is handed the addresses of the array's elements, so a copied
    // or moved counter would leave the connections pointing at the old one.
    MotionCounter(Core::MessageQueue& queue, std::uint32_t number)
    {
        for (std::uint8_t kind = 5; kind <= 8; ++kind) {
            connections.push_back(
                queue.connect(Components::componentMessageId(kind, number), &kinds[kind - 5], &Kind::onMessage));
        }
    }
    // Takes the message kind itself, not an index. Only 5 to 8 are valid: the array access is
    // unchecked, and a smaller kind would turn into a huge index in the cast.
    int count(int kind) const { return kinds[static_cast<std::size_t>(kind - 5)].count; }
    std::array<Kind, 4> kinds{};
    // Declared after kinds, so these references are dropped before the receivers they were made
    // for are destroyed.
    std::vector<Core::MessageQueue::ConnectionRef> connections;
};

class SkeletonComponentTest : public AnimationTest::AnimationFixture {
protected:
    // The container is cleared first, while the references held here still keep the skeleton and
    // the render mesh alive. The base class goes last because it owns the container used here.
    void TearDown() override
    {
        container->clear();
        skeleton.reset();
        renderable.reset();
        AnimationFixture::TearDown();
    }

    // A per-object skeleton on a new object with the rigged render mesh, bound.
    SkeletonComponent& addSkeleton(std::uint32_t id = 1)
    {
        // Fills in object as well as returning the render mesh, so object is valid from here on.
        // The mesh has to be on the object before the skeleton is bound, since binding looks for
        // it there.
        renderable = makeRenderable(object, id);
        skeleton = Core::makeRef<SkeletonComponent>(makeAsset(), random);
        object->addInterface(skeleton.get());
        // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and this
        // function returns a reference.
        EXPECT_TRUE(skeleton->bindRenderable());
        return *skeleton;
    }

    // Scripted starting times, in thousandths of a second: 1500 becomes 1.5 s. Declared ahead of
    // skeleton, so it is destroyed after the component that was made with it.
    AnimationTest::ScriptedRand random;
    // Not owned here. It is null until addSkeleton has run.
    Components::Object* object = nullptr;
    Core::RefPtr<Components::RenderMeshComponent> renderable;
    Core::RefPtr<SkeletonComponent> skeleton;
};

// Asks the per-object and the shared skeleton the same questions through their common interface,
// then checks the points in which they differ.
TEST_F(SkeletonComponentTest, MotionsComeFromTheGraphAndUnknownNamesAreNotFound)
{
    addFiles();
    Components::Object* sharedObject = nullptr;
    auto sharedRenderable = makeRenderable(sharedObject, 2);
    SkeletonComponent& own = addSkeleton();
    // No motion manager is given: motions, names and the current animation are answered without
    // one.
    auto shared = Core::makeRef<SharedSkeletonComponent>(makeAsset(), nullptr);
    for (const Components::PuppeteerInterface* puppeteer :
         {static_cast<const Components::PuppeteerInterface*>(&own),
          static_cast<const Components::PuppeteerInterface*>(shared.get())}) {
        EXPECT_STREQ(puppeteer->interfaceName(), "PuppeteerInterface");
        // Both classes report this same name, so it cannot be used to tell a shared skeleton from
        // a per-object one.
        EXPECT_STREQ(puppeteer->className(), "SkeletonComponent");
        EXPECT_EQ(puppeteer->motionCount(), 4);
        EXPECT_STREQ(puppeteer->motionName(2), "pick");
        // The four motions have the indices 0 to 3, so 4 is the first index out of range and
        // yields null instead of a name.
        EXPECT_EQ(puppeteer->motionName(4), nullptr);
        EXPECT_EQ(puppeteer->findMotion("walk"), 1);
        EXPECT_EQ(puppeteer->findMotion("run"), -1);
        EXPECT_EQ(puppeteer->findMotion("Walk"), -1) << "exact text";
    }
    EXPECT_EQ(own.motionFactor(), 1.0f);
    EXPECT_EQ(shared->motionFactor(), 0.25f);
    EXPECT_EQ(own.currentMotion(), 0) << "the graph's start";
    EXPECT_EQ(shared->currentMotion(), 0);
    EXPECT_EQ(shared->currentAnimation(), turnId);
    // Index 3 is in range, but its motion lists no animation, so the selection leaves motion 0 in
    // place.
    shared->selectMotion(3);
    EXPECT_EQ(shared->currentMotion(), 0) << "a motion without animations is refused";
}

TEST_F(SkeletonComponentTest, NothingPlaysBeforeTheFilesAndTheFirstTickAfterStartsAtARandomTime)
{
    // A single scripted number, so the size of the list shows whether the component has drawn its
    // starting time yet.
    random.numbers = {1500};
    addFiles();
    SkeletonComponent& component = addSkeleton();
    const auto skeletonFile = Core::HavokFileManager::instance()->getResource(skeletonId);
    ASSERT_FALSE(skeletonFile->isLoaded()) << "the files load on the frames that follow";
    // Update takes the running time, not a step. This first call at 0 is what the later 0.25 is
    // measured from.
    container->update(0.0f);
    EXPECT_EQ(component.pose(), nullptr);
    EXPECT_EQ(component.control(), nullptr);
    EXPECT_EQ(random.numbers.size(), 1u) << "no starting time drawn yet";

    ASSERT_TRUE(filesLoaded());
    container->update(0.25f);
    ASSERT_NE(component.pose(), nullptr);
    ASSERT_NE(component.control(), nullptr);
    // 1500 / 1000 s, then the tick's step of 0.25 s.
    EXPECT_FLOAT_EQ(component.control()->localTime(), 1.75f);
    EXPECT_EQ(component.boneToNode(), (std::vector<std::int32_t>{0, 1, -1})) << "no node is called ghost";
    // Bone 1 at 1.75 of 2 s, one unit up.
    const kit::Matrix4& bone1 = renderable->nodeMatrix(1);
    EXPECT_NEAR(degreesAboutY(bone1), AnimationTest::clipDegrees(2.0f, 90.0f, 1.75f), 1e-3f);
    // Elements 12 to 14 of the matrix hold the translation, so 13 is the height.
    EXPECT_NEAR(bone1[13], 1.0f, 1e-6f);
    EXPECT_EQ(renderable->nodeMatrix(2)[14], 9.0f) << "the node no bone drives keeps its matrix";
}

// Uses the 40 s motion because the largest number, 32767, gives 32.767 s. In the 2 s clip that
// time would lie past the end and could not be read back directly.
TEST_F(SkeletonComponentTest, TheStartingTimeReachesTheGeneratorsLargestNumber)
{
    random.numbers = {32767};
    addFiles();
    SkeletonComponent& component = addSkeleton();
    // Chosen before the files are there, so the first control is made for this motion directly and
    // no fade is involved.
    component.selectMotion(component.findMotion("walk")); // 40 s long
    ASSERT_TRUE(filesLoaded());
    // The time is still 0, so the step adds nothing and the local time is exactly the number
    // drawn.
    container->update(0.0f);
    ASSERT_NE(component.control(), nullptr);
    EXPECT_FLOAT_EQ(component.control()->localTime(), 32.767f);
    EXPECT_NEAR(degreesAboutY(renderable->nodeMatrix(1)), AnimationTest::clipDegrees(40.0f, 40.0f, 32.767f), 1e-3f);
}

// Follows both controls through a cross-fade: the weights move in opposite directions, each end of
// the fade is announced once, and the old control is let go afterwards.
TEST_F(SkeletonComponentTest, ASecondMotionFadesTheFirstOutAndItselfInOverASecond)
{
    addFiles();
    SkeletonComponent& component = addSkeleton();
    MotionCounter counter(*container->queue(), object->messageNumber());
    ASSERT_TRUE(filesLoaded());
    container->update(0.0f);
    anim::Control* first = component.control();
    ASSERT_NE(first, nullptr);
    // Keeps the first control alive once the component has released it. Without this reference the
    // checks on its weight and listeners at the end would read a destroyed object.
    const Core::RefPtr<anim::Control> held(first);

    component.selectMotion(component.findMotion("walk"));
    anim::Control* second = component.control();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(first->easing(), anim::Control::Easing::Out);
    EXPECT_EQ(second->easing(), anim::Control::Easing::In);
    // During the fade both controls belong to the animated skeleton, so the pose can be blended
    // from the two.
    EXPECT_EQ(component.animatedSkeleton()->controlCount(), 2);
    EXPECT_GE(second->localTime(), 0.0f);
    EXPECT_LT(second->localTime(), 40.0f) << "a random point of the new animation";

    // Half a second after the selection at time 0, in a fade of one second: the old weight has
    // fallen from 1 to 0.5 and the new one has risen from 0 to 0.5.
    container->update(0.5f);
    EXPECT_NEAR(first->weight(), 0.5f, 1e-6f) << "halfway through the fade";
    EXPECT_NEAR(second->weight(), 0.5f, 1e-6f);
    EXPECT_EQ(counter.count(7), 0);
    // The remaining half second ends the fade, so the weights must be exactly 0 and 1, not merely
    // close to them.
    container->update(1.0f);
    EXPECT_EQ(first->weight(), 0.0f);
    EXPECT_EQ(second->weight(), 1.0f);
    EXPECT_EQ(counter.count(8), 1) << "one eased-in notice (kind 8)";
    EXPECT_EQ(counter.count(7), 1) << "one eased-out notice (kind 7)";
    // The faded control was released at the end of that tick: it left the animated skeleton.
    EXPECT_EQ(component.animatedSkeleton()->controlCount(), 1);
    EXPECT_FALSE(component.animatedSkeleton()->hasControl(first));
    // The component has also taken itself off the control's listeners, so a control that someone
    // else still holds no longer reports to it.
    EXPECT_EQ(first->listenerCount(), 0u);
}

// Checks the two directions of messaging: the component announces a loop under its object's
// number, and a command posted to that number changes the motion.
TEST_F(SkeletonComponentTest, ALoopPostsKindFiveAndASelectionRequestSwitchesTheMotion)
{
    // Starts the clip at 1.9 s, so that a small step is enough to pass its end at 2 s.
    random.numbers = {1900};
    addFiles();
    SkeletonComponent& component = addSkeleton();
    MotionCounter counter(*container->queue(), object->messageNumber());
    ASSERT_TRUE(filesLoaded());
    container->update(0.0f);
    container->update(0.2f); // 1.9 + 0.2 runs past the end of the 2 s clip
    // The same time again gives a step of zero: the clip cannot loop a second time, while a notice
    // still waiting gets another update to arrive in. The count must therefore be exactly 1.
    container->update(0.2f);
    EXPECT_EQ(counter.count(5), 1);

    // The command is only queued here. It takes effect in the update that follows, so the motion
    // is read after that.
    container->post(*Core::makeRef<Components::MsgSkeletonCommand>(object->messageNumber(), 1u));
    container->update(0.3f);
    EXPECT_EQ(component.currentMotion(), 1);
    container->post(*Core::makeRef<Components::MsgSkeletonCommand>(object->messageNumber(), 99u));
    container->update(0.4f);
    EXPECT_EQ(component.currentMotion(), 1) << "an index past the motions is ignored";
}

// A phase is a fraction of the clip's length, which is unknown until the files are loaded. The
// component has to remember it and use it in place of a random starting time.
TEST_F(SkeletonComponentTest, APhaseSetBeforeTheControlWaitsForIt)
{
    addFiles();
    SkeletonComponent& component = addSkeleton();
    component.setPhase(0.25f);
    ASSERT_TRUE(filesLoaded());
    container->update(0.0f);
    ASSERT_NE(component.control(), nullptr);
    EXPECT_FLOAT_EQ(component.control()->localTime(), 0.5f) << "a quarter of 2 s";
}

TEST_F(SkeletonComponentTest, AComponentWithoutItsFilesStaysIdle)
{
    // The identifiers are replaced before addSkeleton, which builds the asset. No files are added
    // in this test, so nothing can be found under them.
    skeletonId = Core::hashString(0, "/missing.skel");
    turnId = longId = otherId = Core::hashString(0, "/missing.anim");
    SkeletonComponent& component = addSkeleton();
    for (int i = 0; i < 3; ++i) {
        container->update(0.1f * static_cast<float>(i));
    }
    EXPECT_EQ(component.pose(), nullptr);
    EXPECT_EQ(component.control(), nullptr);
}

// Adds a loaded motion manager to the fixture, made from the fixture's device and skinner.
class SharedSkeletonTest : public AnimationTest::AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        manager = Core::makeRef<Components::MotionManager>(device.get(), skinner.get());
        // Loading may need several frames, so load is called again on each tick until it reports
        // true.
        EXPECT_TRUE(tickUntil([&] { return manager->load(false); }));
    }
    void TearDown() override
    {
        // The shared skeletons were given a plain pointer to the manager, so the objects carrying
        // them are cleared while it still exists. The manager in turn goes before the fixture's
        // device and skinner.
        container->clear();
        manager.reset();
        AnimationFixture::TearDown();
    }

    Core::RefPtr<Components::MotionManager> manager;
};

// Follows one shared skeleton from binding to removal. While it is bound a player of the manager
// draws the units, so the render mesh itself is hidden.
TEST_F(SharedSkeletonTest, BindingHandsTheUnitsToThePlayerOfTheAnimationAndOneAnimationIsPickedEveryTime)
{
    addFiles();
    Components::Object* object = nullptr;
    auto renderable = makeRenderable(object, 1);
    auto shared = Core::makeRef<SharedSkeletonComponent>(makeAsset(), manager.get());
    object->addInterface(shared.get());
    EXPECT_FALSE(renderable->isHidden()) << "nothing bound before bindRenderable";
    ASSERT_TRUE(shared->bindRenderable());
    EXPECT_TRUE(renderable->isHidden());
    Components::MmAnimation* player = manager->playerOf(renderable->unit(0));
    ASSERT_NE(player, nullptr);
    // Motion 0 has a single animation, so picking again gives the same one. The unit must stay
    // with its player, and no second player may appear.
    for (int i = 0; i < 5; ++i) {
        shared->selectMotion(0);
        EXPECT_EQ(shared->currentAnimation(), turnId);
        EXPECT_EQ(manager->playerOf(renderable->unit(0)), player);
    }
    EXPECT_EQ(manager->playerCount(), 1u);

    // Gone: the render mesh draws itself again.
    object->removeInterface(shared->interfaceName());
    // The object gave up its reference in the line above, so this drops the last one. The
    // skeleton's destruction is what takes the unit off its player and shows the mesh again.
    shared.reset();
    EXPECT_FALSE(renderable->isHidden());
    EXPECT_EQ(manager->playerOf(renderable->unit(0)), nullptr);

    Components::Object* bare = container->create(5);
    auto lonely = Core::makeRef<SharedSkeletonComponent>(makeAsset(), manager.get());
    bare->addInterface(lonely.get());
    EXPECT_FALSE(lonely->bindRenderable()) << "an object without a render mesh";
}

// Each object records the loop notices it is handed and the animation it then plays.
class NoticeSpy final : public Components::Component {
public:
    // Keeps references only, so both the log and the skeleton have to outlive the spy.
    NoticeSpy(std::vector<std::pair<Components::Object*, std::uint32_t>>& log,
              const SharedSkeletonComponent& skeleton)
        : Component("NoticeSpy"), m_log(log), m_skeleton(skeleton)
    {
    }
    void onMessage(const Core::Message& message) override
    {
        // The identifier combines kind 5 with the owner's number, so notices of other kinds are
        // passed over.
        if (message.id() == Components::MsgMotionInfo<5>::idFor(owner()->messageNumber())) {
            // Reads the animation at the moment of delivery. The log therefore shows whether the
            // skeleton had already switched when the notice reached the spy.
            m_log.emplace_back(owner(), m_skeleton.currentAnimation());
        }
    }
    // Leaves the list empty: the loop notices reach onMessage without a subscription of the spy's
    // own.
    void getSubscriptions(std::vector<std::uint32_t>&) override {}

private:
    std::vector<std::pair<Components::Object*, std::uint32_t>>& m_log;
    const SharedSkeletonComponent& m_skeleton;
};

// Lets three objects loop in the same slice. Each skeleton picks a new animation on its notice and
// so moves to another player, which must not disturb the walk over the instances still to be
// notified.
TEST_F(SharedSkeletonTest, SharedSkeletonsSwitchAnimationOnTheirLoopNoticeAfterThePlayersAreWalked)
{
    addFiles();
    // Called once so that all three skeletons share one asset.
    makeAsset();
    std::vector<std::pair<Components::Object*, std::uint32_t>> log;
    std::vector<Core::RefPtr<Components::RenderMeshComponent>> renderables;
    std::vector<Core::RefPtr<SharedSkeletonComponent>> skeletons;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        Components::Object* object = nullptr;
        renderables.push_back(makeRenderable(object, id));
        skeletons.push_back(Core::makeRef<SharedSkeletonComponent>(*asset, manager.get()));
        object->addInterface(skeletons.back().get());
        // The temporary reference ends with this statement, so from here on the object alone keeps
        // the spy alive. It is added after the skeleton, whose switch it is meant to observe.
        object->addInterface(Core::makeRef<NoticeSpy>(log, *skeletons.back()).get());
        ASSERT_TRUE(skeletons.back()->bindRenderable());
        skeletons.back()->selectMotion(skeletons.back()->findMotion("pick"));
    }
    ASSERT_TRUE(filesLoaded());
    manager->update(0.0f, true);
    // Every object on the turn now: one slice of 2 s (the list names no animation).
    for (auto& skeleton : skeletons) {
        // The motion "pick" chooses between two animations at random, so the selection is repeated
        // until the wanted one comes up.
        while (skeleton->currentAnimation() != turnId) {
            skeleton->selectMotion(skeleton->findMotion("pick"));
        }
    }
    Components::MmAnimation* turning = manager->playerOf(renderables[0]->unit(0));
    ASSERT_NE(turning, nullptr);
    ASSERT_EQ(turning->instanceCount(), 3u);
    ASSERT_EQ(turning->slices().size(), 1u);
    // The order the slice hands its notices out in, and the animations the shared generator
    // will pick in that order.
    std::vector<std::pair<Components::Object*, std::uint32_t>> expected;
    // A copy, so drawing from it leaves the shared generator where it is. It must be taken after
    // the loop above, which uses up numbers itself. An even number stands for the turn, an odd one
    // for the other animation.
    Core::MT19937 generator = SharedSkeletonComponent::generator();
    for (const auto& instance : turning->slices()[0].instances) {
        expected.emplace_back(instance.owner, generator.nextUInt32() % 2 == 0 ? turnId : otherId);
    }

    // One second is only halfway through the 2 s slice, so no notice is due yet.
    manager->update(1.0f, true);
    EXPECT_TRUE(log.empty());
    manager->update(2.1f, true); // the slice loops
    // Compares order and choice together: if the skeletons drew in another order, the objects
    // would be paired with the wrong animations.
    EXPECT_EQ(log, expected);
    std::size_t bound = 0;
    for (std::size_t i = 0; i < renderables.size(); ++i) {
        Components::MmAnimation* player = manager->playerOf(renderables[i]->unit(0));
        ASSERT_NE(player, nullptr);
        // Asking for the player of the animation now selected must return the one the unit is
        // already on, which shows that each skeleton moved its unit when it switched.
        EXPECT_EQ(player, manager->getPlayer(skeletons[i]->currentAnimation(), *renderables[i],
                                             *renderables[i]->unit(0), skeletonId));
        EXPECT_TRUE(renderables[i]->isHidden());
        ++bound;
    }
    EXPECT_EQ(bound, 3u);
}

} // namespace
