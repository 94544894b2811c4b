// The animation kit by its numbers: clips sampled between keys, controls wrapping, easing and
// telling their listeners, poses in model space and controls combined by weight.
#include "KitRig.h"

#include "platform/animation/AnimatedSkeleton.h"
#include "platform/animation/Control.h"
#include "platform/animation/ControlListener.h"
#include "platform/animation/Pose.h"
#include "platform/kit/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using anim::AnimatedSkeleton;
using anim::Control;
using anim::Pose;
using anim::QsTransform;
using anim::Vector4;
using KitRig::degreesAboutY;

// Leaves w out of the comparison, so the expected values can be written with a w of 0 whatever the
// transform holds there.
void expectNear(const Vector4& actual, const Vector4& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Remembers the slots it is told through, with the control's local time then.
class RecordingListener : public anim::ControlListener {
public:
    // Compared member by member, the time exactly and without tolerance. That works here because
    // the expected times, such as 0.5 and 1.5, and the steps that lead to them are exact in
    // binary.
    struct Notice {
        int slot;
        float time;
        bool operator==(const Notice&) const = default;
    };

    // The slot numbers belong to this listener: 0 and 1 for the loop, 2 and 3 for the easing. The
    // tables below are written in them, and the easing test picks its notices out with slot >= 2,
    // so renumbering means changing those places too.
    void loopWrapped(Control& c) override { notices.push_back({0, c.localTime()}); }
    void loopUnderflow(Control& c) override { notices.push_back({1, c.localTime()}); }
    void easedIn(Control& c) override { notices.push_back({2, c.localTime()}); }
    void easedOut(Control& c) override { notices.push_back({3, c.localTime()}); }

    std::vector<Notice> notices;
};

TEST(AnimatedSkeletons, ATwoSecondQuarterTurnOfBone1IsHalfWayAtOneSecond)
{
    struct Case {
        float time;    // the control's local time is set to it (wrapped into the clip)
        float degrees; // bone 1 about y
        float slot;    // the float slot
    };
    // The clip turns 90 degrees in 2 s, so 1 s gives 1/2 × 90 = 45. A time outside [0, 2) is
    // brought into it first: 3 - 2 = 1 and -1 + 2 = 1, while 2 becomes 0, which is why the last
    // row but one expects no turn.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {1.0f, 45.0f, 0.5f},
        {3.0f, 45.0f, 0.5f},  // wraps to 1 s
        {2.0f, 0.0f, 0.0f},   // the end is the start again
        {-1.0f, 45.0f, 0.5f}, // 1 s from the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const auto skeleton = KitRig::twoBones();
        const auto animated = Core::makeRef<AnimatedSkeleton>(skeleton);
        const auto control = Core::makeRef<Control>(KitRig::turningBone1(2.0f, 90.0f));
        animated->addControl(control);
        control->setLocalTime(c.time);
        Pose pose(skeleton);
        animated->sampleAndCombine(pose);
        EXPECT_NEAR(degreesAboutY(pose.localTransform(1).rotation), c.degrees, 1e-3f);
        expectNear(pose.localTransform(1).translation, {0, 1, 0, 0});
        EXPECT_NEAR(pose.floatSlots()[0], c.slot, 1e-6f);
        // The root is driven by no track and keeps its reference transform.
        EXPECT_EQ(pose.localTransform(0), QsTransform::identity());
    }

    // Advancing gets there too: four quarter seconds.
    const auto skeleton = KitRig::twoBones();
    const auto animated = Core::makeRef<AnimatedSkeleton>(skeleton);
    // No local reference to the control is kept here, so the skeleton's own has to carry it
    // through the advances.
    animated->addControl(Core::makeRef<Control>(KitRig::turningBone1(2.0f, 90.0f)));
    for (int i = 0; i < 4; ++i) {
        animated->advance(0.25f);
    }
    Pose pose(skeleton);
    animated->sampleAndCombine(pose);
    EXPECT_NEAR(degreesAboutY(pose.localTransform(1).rotation), 45.0f, 1e-3f);
}

TEST(Controls, WrapAtTheEndOfTheClipAndTellTheirListeners)
{
    struct Case {
        const char* name;
        float start;
        // Loops still allowed: -1 has no limit and is not counted down, a positive number drops by
        // one when the clip wraps, and at 0 the time is held at the clip's end.
        int cycles;
        std::vector<float> steps;
        float time;                                      // afterwards
        int cyclesLeft;
        std::vector<RecordingListener::Notice> notices;  // in order
    };
    // The clip is 2 s long. In the row of several loops 0.5 + 5 = 5.5 passes the end twice and
    // lands on 5.5 - 4 = 1.5, yet one notice comes. In the last-loop row 1.5 + 1 = 2.5 wraps to
    // 0.5 and uses up the loop; the next 5 s then stop at 2 without a notice. The times in the
    // notices are those after wrapping.
    const Case cases[] = {
        {"no notice before 2 s", 0.0f, -1, {0.5f, 0.5f, 0.5f}, 1.5f, -1, {}},
        {"the loop notice at 2 s", 0.0f, -1, {0.5f, 0.5f, 0.5f, 0.5f}, 0.0f, -1, {{0, 0.0f}}},
        {"one notice for a step over several loops", 0.5f, -1, {5.0f}, 1.5f, -1, {{0, 1.5f}}},
        {"backwards below 0: the underflow notice", 0.0f, -1, {-0.5f}, 1.5f, -1, {{1, 1.5f}}},
        {"a limited loop counts down", 0.0f, 2, {2.5f}, 0.5f, 1, {{0, 0.5f}}},
        {"no loops left: the time stops at the end", 1.0f, 0, {1.5f, 1.0f}, 2.0f, 0, {}},
        {"the last loop used, then stopped", 1.5f, 1, {1.0f, 5.0f}, 2.0f, 0, {{0, 0.5f}}},
        {"a step that is no number changes nothing", 1.0f, -1, {NAN}, 1.0f, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto control = Core::makeRef<Control>(KitRig::turningBone1(2.0f, 90.0f));
        RecordingListener listener;
        // The listener is on before the start time is set, so a notice sent by setLocalTime would
        // land in the list as well and fail the comparison.
        control->addListener(&listener);
        control->setCycles(c.cycles);
        control->setLocalTime(c.start);
        for (const float step : c.steps) {
            control->advance(step);
        }
        // This also catches a NaN that got into the local time, since NaN compares equal to
        // nothing.
        EXPECT_FLOAT_EQ(control->localTime(), c.time);
        EXPECT_EQ(control->cycles(), c.cyclesLeft);
        EXPECT_EQ(listener.notices, c.notices);
    }
}

TEST(Controls, EaseOutToZeroAndInToOneOverTheirDurations)
{
    struct Case {
        const char* name;
        // Leaves the control at weight 0.5 with its local time at 0.5 s, and the ease under test
        // starts from there.
        bool easeOutFirst; // half of a 1 s ease-out before the ease under test
        bool easeIn;
        float seconds;
        std::vector<float> steps;
        std::vector<float> weights; // after each step
        std::vector<int> slots;     // notices, in order
    };
    // The ease is a curve, not a straight line: a quarter of the way in, 3t² - 2t³ gives 0.1875 -
    // 0.03125 = 0.15625, where a line would give 0.25. In the third row the 2 s ease covers what
    // is left from 0.5 to 1, so half way it stands at 0.5 + 0.5 × 0.5 = 0.75. The first row's
    // extra step shows that a finished ease stays put and gives no second notice.
    const Case cases[] = {
        {"1 s ease-out reaches 0", false, false, 1.0f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.0f}, {3}},
        {"a new control fades in from 0", false, true, 1.0f, {0.25f, 0.25f, 0.5f}, {0.15625f, 0.5f, 1.0f}, {2}},
        {"an ease-in goes on from where an ease-out left", true, true, 2.0f, {1.0f, 1.0f}, {0.75f, 1.0f}, {2}},
        {"an ease of no length is done at the next step", false, false, 0.0f, {0.0f}, {0.0f}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto control = Core::makeRef<Control>(KitRig::turningBone1(2.0f, 90.0f));
        // A control starts at full weight, so an ease-in on a new one has to drop it to 0 first;
        // only an ease already under way is continued from its present weight.
        EXPECT_FLOAT_EQ(control->weight(), 1.0f);
        RecordingListener listener;
        control->addListener(&listener);
        if (c.easeOutFirst) {
            control->easeOut(1.0f);
            control->advance(0.5f);
            ASSERT_FLOAT_EQ(control->weight(), 0.5f);
        }
        if (c.easeIn) {
            control->easeIn(c.seconds);
        } else {
            control->easeOut(c.seconds);
        }
        std::vector<float> weights;
        for (const float step : c.steps) {
            control->advance(step);
            weights.push_back(control->weight());
        }
        // An assertion rather than an expectation, because the loop below indexes both lists by
        // the size of the first.
        ASSERT_EQ(weights.size(), c.weights.size());
        for (std::size_t i = 0; i < weights.size(); ++i) {
            EXPECT_NEAR(weights[i], c.weights[i], 1e-6f) << "after step " << i;
        }
        std::vector<int> slots;
        for (const auto& notice : listener.notices) {
            // Loop notices can come in between: in the third case 0.5 + 1 + 1 = 2.5 s runs past
            // the end of the 2 s clip.
            if (notice.slot >= 2) {
                slots.push_back(notice.slot);
            }
        }
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(control->easing(), Control::Easing::None);
    }
}

TEST(Controls, AListenerThatGoesAwayOrLeavesDuringANoticeIsNotToldAgain)
{
    const auto control = Core::makeRef<Control>(KitRig::turningBone1(1.0f, 90.0f));
    {
        RecordingListener gone;
        control->addListener(&gone);
        EXPECT_EQ(control->listenerCount(), 1u);
    }
    // The listener took itself off when it was destroyed. Without that the control would keep a
    // pointer to a dead object and call it at the next notice.
    EXPECT_EQ(control->listenerCount(), 0u);

    // The first listener takes the second off the control while it is told.
    struct Remover : anim::ControlListener {
        anim::ControlListener* other = nullptr;
        // Called again at the second loop below, when the other listener is already off, so
        // removing one that is not there has to be harmless.
        void loopWrapped(Control& c) override { c.removeListener(other); }
    } remover;
    RecordingListener second;
    remover.other = &second;
    // The order matters: the remover must be told first, or the second listener would have its
    // notice before it could be taken off.
    control->addListener(&remover);
    control->addListener(&second);
    // The clip lasts 1 s, so this one step reaches its end and gives a loop notice.
    control->advance(1.0f);
    EXPECT_TRUE(second.notices.empty());

    // A listener that outlives its control is left alone.
    RecordingListener survivor;
    {
        const auto shortLived = Core::makeRef<Control>(KitRig::turningBone1(1.0f, 90.0f));
        shortLived->addListener(&survivor);
    }
    // The survivor's first control is gone by now. It must have forgotten that one, so that it can
    // join another control and, at the end of the test, be destroyed without reaching back to it.
    control->addListener(&survivor);
    control->advance(1.0f);
    EXPECT_EQ(survivor.notices.size(), 1u);
}

TEST(Poses, AModelTransformIsTheLocalOneFollowedByItsParentsAndTheBoxEnclosesTheBones)
{
    auto skeleton = Core::makeRef<anim::Skeleton>();
    QsTransform root;
    root.translation = {1, 2, 3, 0};
    root.rotation = anim::Quaternion::fromAxisAngle({0, 0, 1, 0}, KitRig::kPi / 2);
    skeleton->addBone("root", -1, root);
    QsTransform arm;
    arm.translation = {1, 0, 0, 0};
    skeleton->addBone("arm", 0, arm);
    QsTransform leg;
    leg.translation = {-2, 0, 0, 0};
    leg.rotation = anim::Quaternion::fromAxisAngle({1, 0, 0, 0}, KitRig::kPi / 2);
    skeleton->addBone("leg", 0, leg);
    QsTransform foot;
    foot.translation = {0, 0, 1, 0};
    skeleton->addBone("foot", 2, foot);

    Pose pose(skeleton);
    // A new pose has no model transforms worked out yet; they are made when asked for.
    for (int bone = 0; bone < pose.boneCount(); ++bone) {
        EXPECT_TRUE(pose.isModelStale(bone));
    }
    // Row vectors: model = local × parent's model, as the matrices multiply.
    const QsTransform& armModel = pose.modelTransform(1);
    const kit::Matrix4 product = kit::multiply4(arm.toMatrix(), root.toMatrix());
    const kit::Matrix4 model = armModel.toMatrix();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(model[static_cast<std::size_t>(i)], product[static_cast<std::size_t>(i)], 1e-5f) << i;
    }
    EXPECT_FALSE(pose.isModelStale(0));
    EXPECT_FALSE(pose.isModelStale(1));
    EXPECT_TRUE(pose.isModelStale(3)) << "only the bones asked for are brought up to date";

    struct Case {
        int bone;
        Vector4 position;
    };
    // The root turns x into y; the leg turns its z into -y before that.
    const Case cases[] = {{0, {1, 2, 3, 0}}, {1, {1, 3, 3, 0}}, {2, {1, 0, 3, 0}}, {3, {2, 0, 3, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bone);
        // modelTransforms() brings the whole pose up to date, so the checks that the foot is still
        // stale have to come before this loop.
        expectNear(pose.modelTransforms()[static_cast<std::size_t>(c.bone)].translation, c.position);
    }
    // The box goes round the bones' model positions: x from 1 to the foot's 2, y from the leg's 0
    // to the arm's 3, and z flat at 3.
    const anim::Box box = pose.modelBox();
    expectNear(box.min, {1, 0, 3, 0});
    expectNear(box.max, {2, 3, 3, 0});

    // A new local transform makes the bone and those below it stale, and no other.
    QsTransform longer = leg;
    longer.translation = {-3, 0, 0, 0};
    pose.setLocalTransform(2, longer);
    EXPECT_FALSE(pose.isModelStale(0));
    EXPECT_FALSE(pose.isModelStale(1));
    EXPECT_TRUE(pose.isModelStale(2));
    EXPECT_TRUE(pose.isModelStale(3));
    // The leg's extra unit along -x becomes one along -y under the root's turn, so the foot goes
    // from y 0 to -1. The leg itself moves to (1, -1, 3), which is where the box's new minimum
    // comes from.
    expectNear(pose.modelTransform(3).translation, {2, -1, 3, 0});
    expectNear(pose.modelBox().min, {1, -1, 3, 0});
}

TEST(AnimatedSkeletons, CombineTheirControlsByWeightOverTheReferencePose)
{
    struct Held {
        float degrees;
        float x;       // bone 1's translation is (x, 1, 0)
        float value;   // the float track
        // Use 1, 0.5 or 0. Another value below 1 is eased to 0.5 by the code below and then
        // stopped by the assertion there.
        float weight;  // through half of a 1 s ease-out when 0.5
        bool enabled;
    };
    struct Case {
        const char* name;
        std::vector<Held> controls;
        float degrees;
        float x;
        float slot;
    };
    // Weights that add up to less than 1 leave the rest to the reference pose: at 0.5 the slot is
    // 0.5 × 4 + 0.5 × 0 = 2. A sum above 1 is divided out: two full controls give (90 + 0) / 2 =
    // 45 degrees. Two halves make exactly 1, so the reference has no part: 0.5 × 4 + 0.5 × 2 = 3.
    // With a sum of 0 the reference stands alone.
    const Case cases[] = {
        {"no control: the reference pose", {}, 0.0f, 0.0f, 0.0f},
        {"one at full weight", {{90, 2, 4, 1, true}}, 90.0f, 2.0f, 4.0f},
        {"one at half weight: half way from the reference", {{90, 2, 4, 0.5f, true}}, 45.0f, 1.0f, 2.0f},
        {"two at full weight share", {{90, 2, 4, 1, true}, {0, 0, 0, 1, true}}, 45.0f, 1.0f, 2.0f},
        {"two at half weight fill the whole", {{90, 2, 4, 0.5f, true}, {-90, -2, 2, 0.5f, true}}, 0.0f, 0.0f, 3.0f},
        {"a disabled control counts for nothing", {{90, 2, 4, 1, false}}, 0.0f, 0.0f, 0.0f},
        {"nor one eased out", {{90, 2, 4, 0, true}}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto skeleton = KitRig::twoBones();
        const auto animated = Core::makeRef<AnimatedSkeleton>(skeleton);
        for (const Held& held : c.controls) {
            const auto control = Core::makeRef<Control>(KitRig::holdingBone1(held.degrees, {held.x, 1, 0, 0}, held.value));
            control->setEnabled(held.enabled);
            if (held.weight < 1.0f) {
                control->easeOut(1.0f);
                // Advancing is what moves the ease along: the whole second takes the weight to 0,
                // half of it to 0.5. The clip holds its values, so the time spent here does not
                // change what is sampled later.
                control->advance(held.weight == 0.0f ? 1.0f : 0.5f);
                ASSERT_FLOAT_EQ(control->weight(), held.weight);
            }
            animated->addControl(control);
        }
        Pose pose(skeleton);
        // A leftover value that sampling has to overwrite, even when no control has a say; the
        // expected slot is then the reference's 0.
        pose.floatSlots()[0] = 7.0f;
        animated->sampleAndCombine(pose);
        EXPECT_NEAR(degreesAboutY(pose.localTransform(1).rotation), c.degrees, 1e-3f);
        expectNear(pose.localTransform(1).translation, {c.x, 1, 0, 0});
        EXPECT_NEAR(pose.floatSlots()[0], c.slot, 1e-6f);
        EXPECT_TRUE(pose.isModelStale(1));
        // The root keeps its identity transform, so bone 1's model translation equals its local
        // one.
        expectNear(pose.modelTransform(1).translation, {c.x, 1, 0, 0});
    }
}

TEST(AnimatedSkeletons, HoldAControlOnceAndLetItGoDuringTheirOwnAdvance)
{
    const auto skeleton = KitRig::twoBones();
    const auto animated = Core::makeRef<AnimatedSkeleton>(skeleton);
    const auto control = Core::makeRef<Control>(KitRig::turningBone1(1.0f, 90.0f));
    animated->addControl(control);
    // Adding the same control again changes nothing. A second entry would advance it twice per
    // step.
    animated->addControl(control);
    EXPECT_EQ(animated->controlCount(), 1);

    // Eased out, the listener takes the control off the skeleton while it is being advanced.
    struct Releaser : anim::ControlListener {
        AnimatedSkeleton* from = nullptr;
        // This shortens the skeleton's list of controls in the middle of its advance over them,
        // which the advance has to withstand. The local reference in the test keeps the control
        // itself alive meanwhile.
        void easedOut(Control& c) override { from->removeControl(&c); }
    } releaser;
    releaser.from = animated.get();
    control->addListener(&releaser);
    control->easeOut(0.5f);
    // The step equals the length of the ease, so the ease ends and the notice goes out within this
    // one call.
    animated->advance(0.5f);
    EXPECT_FALSE(animated->hasControl(control.get()));
    EXPECT_FALSE(animated->removeControl(control.get()));
    // One reference is the test's own. A count of 2 would mean that the skeleton, or the repeated
    // addControl, still held one.
    EXPECT_EQ(control->referenceCount(), 1u) << "the skeleton let its reference go";
}

TEST(AnimatedSkeletonsDeathTest, ABindingForBonesTheSkeletonLacksIsFatal)
{
    // Bone 0 is the only bone here, while the clip's binding drives bone 1.
    auto oneBone = Core::makeRef<anim::Skeleton>();
    oneBone->addBone("root", -1, {});
    const auto animated = Core::makeRef<AnimatedSkeleton>(oneBone);
    // The statement runs in a child process, so its failure leaves this process's skeleton as it
    // was, still with one bone for the check below.
    EXPECT_DEATH(animated->addControl(Core::makeRef<Control>(KitRig::turningBone1(1.0f, 90.0f))),
                 "Error in 'anim::AnimatedSkeleton::addControl' :\nthe binding names a bone or slot the skeleton "
                 "does not have");
    // The new bone would get index 1 itself, so a parent of 1 would make it its own parent.
    EXPECT_DEATH(oneBone->addBone("loop", 1, {}),
                 "Error in 'anim::Skeleton::addBone' :\nthe parent of bone 1 must come before it");
}

} // namespace
