/*
 * Moves an object by posting move messages to its container and updating that container with
 * absolute times, then compares the object's transform with values worked out by hand. Posting
 * only queues a move; the next update reads it and also advances to its own time, so most tests
 * update once to set the clock, post, and update again at the same time. The decomposition of a
 * transform and the grouping of a sound component's entries are checked directly, without
 * messages.
 */
#include "components/BaseInterpolatorComponent.h"
#include "components/Container.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/SoundComponent.h"
#include "core/Messaging/MessagingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Components::BaseInterpolatorComponent;
using Components::Container;
using Components::MsgMoveTo;
using Components::Object;

anim::QsTransform poseAt(float x, float y, float z, anim::Quaternion rotation = {})
{
    anim::QsTransform pose;
    pose.translation = {x, y, z, 0.0f};
    pose.rotation = rotation;
    return pose;
}

// One container holds one object with one interpolator. The object pointer is bare and belongs to
// the container, so it is not to be used once the container is released.
class InterpolatorTest : public MessagingTest::MessagingFixture {
protected:
    void SetUp() override
    {
        MessagingFixture::SetUp();
        m_container = Core::makeRef<Container>();
        m_object = m_container->create(1);
        m_interpolator = Core::makeRef<BaseInterpolatorComponent>();
        m_object->addInterface(m_interpolator.get());
    }
    void TearDown() override
    {
        m_interpolator.reset();
        m_container.reset();
        MessagingFixture::TearDown();
    }

    void moveTo(const anim::QsTransform& target, float duration)
    {
        // The message is addressed by the object's message number but posted to the container,
        // which hands it on during its next update.
        auto message = Core::makeRef<MsgMoveTo>(m_object->messageNumber(), target, duration);
        m_container->post(*message);
    }
    anim::Vector4 position() const { return m_object->transform().translation(); }

    Core::RefPtr<Container> m_container;
    Object* m_object = nullptr;
    Core::RefPtr<BaseInterpolatorComponent> m_interpolator;
};

TEST_F(InterpolatorTest, AMoveCoversTheShareOfTheTimeLeftAndLandsOnTheTarget)
{
    m_container->update(10.0f);
    moveTo(poseAt(8.0f, 0.0f, -4.0f), 2.0f);
    m_container->update(10.0f); // the move is read; the step from 10 to 10 moves nothing
    struct Step {
        float time;
        float x;
        float z;
    };
    // The end time is 10 + 2 = 12. The step to 10.5 covers 0.5 of the 2 seconds left, a quarter of
    // 8, giving x = 2. The step to 11 covers 0.5 of 1.5, a third of the remaining 6, giving 4. At
    // 12.5 the end has passed, so x is the target itself and stays there.
    for (const Step step : {Step{10.5f, 2.0f, -1.0f}, Step{11.0f, 4.0f, -2.0f}, Step{12.5f, 8.0f, -4.0f},
                            Step{13.0f, 8.0f, -4.0f}}) {
        m_container->update(step.time);
        EXPECT_NEAR(position().x, step.x, 1e-5f) << "at " << step.time;
        EXPECT_NEAR(position().z, step.z, 1e-5f) << "at " << step.time;
    }
}

TEST_F(InterpolatorTest, ADurationOfZeroMovesNothing)
{
    m_container->update(3.0f);
    moveTo(poseAt(5.0f, 5.0f, 5.0f), 0.0f);
    m_container->update(4.0f);
    EXPECT_EQ(position().x, 0.0f);
    // The end time is the last update's time plus the duration, 3 + 0, although the move is read
    // during the update at 4.
    EXPECT_EQ(m_interpolator->endTime(), 3.0f);
}

TEST_F(InterpolatorTest, AMoveBeforeAnyTimerLandsOnTheTargetAtTheFirstTimer)
{
    moveTo(poseAt(1.0f, 2.0f, 3.0f), 0.5f);
    m_container->update(100.0f);
    // Before the first timer the last time stands at -1, so the end is -1 + 0.5 = -0.5. That lies
    // before 100, and the object goes straight to the target.
    EXPECT_EQ(m_interpolator->endTime(), -0.5f) << "duration - 1";
    EXPECT_NEAR(position().x, 1.0f, 1e-6f);
    EXPECT_NEAR(position().y, 2.0f, 1e-6f);
    EXPECT_NEAR(position().z, 3.0f, 1e-6f);
}

TEST_F(InterpolatorTest, RotationsOfOppositeHemispheresTurnTheShortWay)
{
    const anim::Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // 170° and -170° about y lie in opposite hemispheres: the short way is 20° through 180°,
    // not 340° through 0°.
    anim::QsTransform from = poseAt(0, 0, 0, anim::Quaternion::fromAxisAngle(up, 170.0f * std::numbers::pi_v<float> / 180.0f));
    anim::QsTransform to = poseAt(0, 0, 0, anim::Quaternion::fromAxisAngle(up, -170.0f * std::numbers::pi_v<float> / 180.0f));
    // Checks the premise: a negative dot product means that the two quaternions lie in opposite
    // hemispheres. Here it is about cos 170°, or -0.98.
    ASSERT_LT(anim::dot4(from.rotation.v, to.rotation.v), 0.0f);
    m_object->setTransform(from.toTransform());
    m_container->update(0.0f);
    moveTo(to, 1.0f);
    m_container->update(0.0f);
    m_container->update(0.5f);
    // Half way is 180° about y: the x axis points along -x.
    const anim::Vector4 xAxis = m_object->transform().axis(0);
    EXPECT_NEAR(xAxis.x, -1.0f, 1e-4f);
    EXPECT_NEAR(xAxis.z, 0.0f, 1e-4f);
}

TEST_F(InterpolatorTest, ATransformSetByAnotherBecomesTheNextStart)
{
    m_container->update(0.0f);
    moveTo(poseAt(10.0f, 0.0f, 0.0f), 2.0f);
    m_container->update(0.0f);
    m_container->update(1.0f);
    EXPECT_NEAR(position().x, 5.0f, 1e-5f);
    anim::Transform jumped;
    jumped.setTranslation({8.0f, 0.0f, 0.0f, 1.0f});
    m_object->setTransform(jumped);
    m_container->update(1.5f); // half the time left: half way from 8 to 10
    // The step from 1 to 1.5 covers half of the second left, so 8 goes to 9. Continuing from the
    // interpolator's own 5 would have given 7.5.
    EXPECT_NEAR(position().x, 9.0f, 1e-5f);
}

TEST(InterpolatorDecompose, SplitsScaleRotationAndTranslation)
{
    const anim::Quaternion turn =
        anim::Quaternion::fromAxisAngle({0.0f, 0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
    anim::QsTransform pose = poseAt(1.0f, 2.0f, 3.0f, turn);
    // Each axis has a different scale, so mixed-up axes would show.
    pose.scale = {2.0f, 3.0f, 4.0f, 1.0f};
    const anim::QsTransform back = BaseInterpolatorComponent::decompose(pose.toTransform());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back.scale[i], pose.scale[i], 1e-5f);
        EXPECT_NEAR(back.translation[i], pose.translation[i], 1e-5f);
    }
    // A quaternion and its negative are the same rotation, so a dot product of -1 counts as equal
    // too.
    EXPECT_NEAR(std::fabs(anim::dot4(back.rotation.v, turn.v)), 1.0f, 1e-5f);
}

using SoundComponentTest = MessagingTest::MessagingFixture;

TEST_F(SoundComponentTest, GroupsKeepFirstUseOrderAndSortEntriesByKind)
{
    Components::SoundComponent sound;
    EXPECT_EQ(sound.className(), strings().intern("SoundInterface"));
    const char* bell = strings().intern("bell");
    const char* loud = strings().intern("loud");
    // Kind 1 goes to the events and kind 0 to the sounds. The harbour gets one of each with the
    // names swapped, so an entry in the wrong list would show by its first name.
    sound.addSound("harbour", 1, bell, loud);
    sound.addSound("market", 0, bell, loud);
    sound.addSound("harbour", 0, loud, bell);
    sound.addSound("storm", 7, bell, bell); // an unknown kind still makes its group
    // Four calls make three groups because the second harbour entry joins the first one's group.
    ASSERT_EQ(sound.groups().size(), 3u);
    EXPECT_STREQ(sound.groups()[0]->name, "harbour");
    EXPECT_STREQ(sound.groups()[2]->name, "storm");
    const auto* harbour = sound.findGroup("harbour");
    ASSERT_NE(harbour, nullptr);
    ASSERT_EQ(harbour->events.size(), 1u);
    EXPECT_EQ(harbour->events[0].first, bell);
    ASSERT_EQ(harbour->sounds.size(), 1u);
    EXPECT_EQ(harbour->sounds[0].first, loud);
    EXPECT_TRUE(sound.findGroup("storm")->events.empty());
    EXPECT_TRUE(sound.findGroup("storm")->sounds.empty());
    EXPECT_EQ(sound.findGroup("rain"), nullptr);
}

} // namespace
