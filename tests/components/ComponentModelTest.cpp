/*
 * Tests how components, objects and their container work together, using a probe component that
 * writes the messages it hears into a log owned by the fixture. Objects come from the container,
 * probes go into an object's interface table, and the container's update delivers the queued
 * position messages along with a timer message. The tests then read back the log, the table and a
 * static count of live probes. Probes hold the log by plain pointer, so the container has to be
 * released while the log still exists.
 */
#include "components/Component.h"
#include "components/Container.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "core/Messaging/MessagingFixture.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Components::Component;
using Components::Container;
using Components::MsgPositionSet;
using Components::MsgTimer;
using Components::Object;

// What the probes saw, in delivery order: "<probe>:timer <step>" or "<probe>:position <object id>".
struct Log {
    std::vector<std::string> entries;
};

// A component that logs the container's timer messages and its owner's position messages.
class Probe final : public Component {
public:
    // The log is kept by address and must outlive the probe. The interface name is the key under
    // which the object's table files the component, so two probes of one name cannot share an
    // object.
    Probe(std::string label, Log& log, const char* interfaceName = "LogicInterface")
        : Component(interfaceName, "Probe"), m_label(std::move(label)), m_log(&log)
    {
        ++s_live;
    }
    ~Probe() override { --s_live; }

    // Asks the owner for its message number, so an owner must be set before this runs. That number
    // is part of the position id, which keeps the moves of other objects away from this probe.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override
    {
        ids.push_back(MsgTimer::kId);
        ids.push_back(Components::componentMessageId(Components::ComponentMessageKind::PositionSet,
                                                     owner()->messageNumber()));
    }
    void onMessage(const Core::Message& message) override
    {
        // Only two ids are subscribed, so whatever is not the timer is taken as a position
        // message. A third subscription would need its own branch here.
        if (message.id() == MsgTimer::kId) {
            const auto& timer = static_cast<const MsgTimer&>(message);
            // std::to_string prints a float with six decimals, so a step of 0.5 is logged as
            // "0.500000".
            m_log->entries.push_back(m_label + ":timer " + std::to_string(timer.timeStep));
            if (m_moveOnTimer) {
                // Cleared before the move so that one request gives exactly one position message,
                // however many timers follow.
                m_moveOnTimer = false;
                owner()->setTransform(anim::Transform::identity());
            }
        } else {
            m_log->entries.push_back(m_label + ":position " + std::to_string(owner()->id()));
        }
    }

    // The next timer message makes the component move its object (a post during the dispatch).
    void moveOnNextTimer() { m_moveOnTimer = true; }

    // Static, so a test can still ask whether a probe was released when it no longer has a valid
    // pointer to it.
    static inline int s_live = 0;

private:
    std::string m_label;
    Log* m_log;
    bool m_moveOnTimer = false;
};

class ComponentModelTest : public MessagingTest::MessagingFixture {
protected:
    void SetUp() override
    {
        MessagingFixture::SetUp();
        // Starts from zero so that a probe left over by an earlier test does not fail this one
        // too.
        Probe::s_live = 0;
        m_container = Core::makeRef<Container>();
    }
    void TearDown() override
    {
        // Dropping the container releases its objects and their probes. This has to come before
        // the count is checked and before the base fixture goes.
        m_container.reset();
        EXPECT_EQ(Probe::s_live, 0) << "a component outlived its object";
        MessagingFixture::TearDown();
    }

    // The local reference ends on return, so the pointer is usable only while the object's table
    // holds the probe.
    Probe* addProbe(Object* object, const std::string& label, const char* interfaceName = "LogicInterface")
    {
        auto probe = Core::makeRef<Probe>(label, m_log, interfaceName);
        object->addInterface(probe.get());
        return probe.get();
    }
    // Interned text has one address per content, which lets the tests compare class names as
    // pointers.
    const char* name(const char* text) { return strings().intern(text); }

    Core::RefPtr<Container> m_container;
    Log m_log;
};

TEST_F(ComponentModelTest, TimerStepsAndPositionMessagesArriveInPostingOrder)
{
    Object* a = m_container->create(1);
    Object* b = m_container->create(2);
    addProbe(a, "a");
    addProbe(b, "b");

    // There is no earlier time to subtract on the first update, so the step is 0 and not 10.
    m_container->update(10.0f);
    std::sort(m_log.entries.begin(), m_log.entries.end()); // handlers of one message run in no set order
    EXPECT_EQ(m_log.entries, (std::vector<std::string>{"a:timer 0.000000", "b:timer 0.000000"}))
        << "the first update's step is 0";

    m_log.entries.clear();
    // Setting an equal transform still posts a message, and two posts are not merged into one.
    a->setTransform(anim::Transform::identity());
    a->setTransform(anim::Transform::identity());
    m_container->update(10.5f);
    ASSERT_EQ(m_log.entries.size(), 4u);
    // Only the two timer entries are sorted. Sorting the whole log would put "position" before
    // "timer" by spelling and hide a wrong delivery order.
    std::sort(m_log.entries.begin() + 2, m_log.entries.end());
    EXPECT_EQ(m_log.entries,
              (std::vector<std::string>{"a:position 1", "a:position 1", "a:timer 0.500000", "b:timer 0.500000"}))
        << "both position messages before the timer, and none at b";
}

TEST_F(ComponentModelTest, MessagesPostedDuringTheDispatchArriveInTheSameUpdate)
{
    Object* a = m_container->create(7);
    Probe* probe = addProbe(a, "a");
    // Uses up the first update with its step of 0, so that the next one gives 1.25 - 1.0 = 0.25.
    m_container->update(1.0f);
    probe->moveOnNextTimer();
    m_log.entries.clear();
    m_container->update(1.25f);
    EXPECT_EQ(m_log.entries, (std::vector<std::string>{"a:timer 0.250000", "a:position 7"}));
}

TEST_F(ComponentModelTest, TheInterfaceTableReplacesByNameAndFillsRemovalsFromTheEnd)
{
    Object* object = m_container->create(3);
    Probe* first = addProbe(object, "first", "VisibleInterface");
    addProbe(object, "second", "SoundInterface");
    Probe* third = addProbe(object, "third", "ColorInterface");
    ASSERT_EQ(object->interfaceCount(), 3u);
    EXPECT_EQ(object->findInterface(name("SoundInterface"))->className(), name("Probe"));
    EXPECT_EQ(object->findInterface(name("RenderableInterface")), nullptr);

    // A second component of one interface name replaces the first, which is detached and released.
    Probe* replacement = addProbe(object, "replacement", "VisibleInterface");
    EXPECT_EQ(object->interfaceCount(), 3u);
    EXPECT_EQ(object->findInterface(name("VisibleInterface")), replacement);
    EXPECT_EQ(Probe::s_live, 3) << "the replaced component was released";
    (void)first;

    // Removing the first entry moves the last one into its place.
    EXPECT_TRUE(object->removeInterface(name("VisibleInterface")));
    EXPECT_FALSE(object->removeInterface(name("VisibleInterface")));
    ASSERT_EQ(object->interfaceCount(), 2u);
    EXPECT_EQ(object->interfaceAt(0), third);
    EXPECT_EQ(Probe::s_live, 2);

    // A removed component hears nothing any more (the handlers of one message run in no set order).
    m_container->update(0.0f);
    std::sort(m_log.entries.begin(), m_log.entries.end());
    EXPECT_EQ(m_log.entries, (std::vector<std::string>{"second:timer 0.000000", "third:timer 0.000000"}));
}

TEST_F(ComponentModelTest, AFullTableRefusesTheSeventeenthInterfaceWithAReport)
{
    TestSupport::RecordedReports reports;
    Object* object = m_container->create(4);
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i) {
        names.push_back("Interface" + std::to_string(i));
    }
    // The names are complete before the first c_str() is taken, because a growing vector moves its
    // strings and would invalidate earlier pointers.
    for (const std::string& each : names) {
        addProbe(object, each, each.c_str());
    }
    // Indices 0 to 15 fill the sixteen places, so "Interface16" is the one turned away.
    EXPECT_EQ(object->interfaceCount(), Object::kMaxInterfaces);
    EXPECT_EQ(object->findInterface(name("Interface16")), nullptr);
    EXPECT_EQ(Probe::s_live, 16) << "the refused component is not kept";
    EXPECT_TRUE(reports.said("'Interface16' is not added"));
}

TEST_F(ComponentModelTest, DestroyingObjectsDetachesTheirComponentsAndGivesTheirNumbersBack)
{
    Object* a = m_container->create(10);
    Object* b = m_container->create(11);
    EXPECT_EQ(a->messageNumber(), 1u);
    EXPECT_EQ(b->messageNumber(), 2u);
    addProbe(a, "a");

    EXPECT_FALSE(m_container->destroyById(99));
    EXPECT_EQ(m_container->size(), 2u);
    EXPECT_TRUE(m_container->destroyById(10));
    EXPECT_EQ(m_container->find(10), nullptr);
    EXPECT_EQ(Probe::s_live, 0);
    EXPECT_FALSE(m_container->destroy(a)) << "no longer held";

    Object* c = m_container->create(12);
    // Object 10 gave back number 1 while object 11 still holds 2, so the new object gets 1 and not
    // 3.
    EXPECT_EQ(c->messageNumber(), 1u) << "a released number is taken again";
    EXPECT_TRUE(m_container->destroy(b));
    m_container->clear();
    EXPECT_EQ(m_container->size(), 0u);

    m_container->update(5.0f); // nobody left to hear it
    EXPECT_TRUE(m_log.entries.empty());
}

TEST_F(ComponentModelTest, AttachingTwiceSubscribesTwiceAndDetachingDropsEverySubscription)
{
    Object* object = m_container->create(5);
    Probe* probe = addProbe(object, "p");
    // The probe was already attached when it was added. Attaching again collects its two ids a
    // second time, giving 2 x 2 = 4 handles, yet the queue still calls it once per message.
    probe->attach(object, m_container->queue());
    EXPECT_EQ(probe->connectionCount(), 4u) << "a second handle per id";
    m_container->update(0.0f);
    EXPECT_EQ(m_log.entries.size(), 1u) << "the queue keeps one connection per method and id";

    // A null owner and queue detach the probe and drop all four handles, although the object's
    // table still holds it.
    probe->attach(nullptr, nullptr);
    EXPECT_EQ(probe->connectionCount(), 0u);
    EXPECT_EQ(probe->owner(), nullptr);
    m_log.entries.clear();
    m_container->update(1.0f);
    EXPECT_TRUE(m_log.entries.empty());
}

using ComponentModelDeathTest = ComponentModelTest;

// GoogleTest runs suites whose names end in "DeathTest" before the others, which is the reason for
// the alias.
TEST_F(ComponentModelDeathTest, AHeldIdAndTheUnsupportedUpdateAreFatal)
{
    m_container->create(0x2a);
    // The death happens in a child process, so this process goes on with its one object and can
    // still find it below. The id is printed as eight hex digits.
    EXPECT_DEATH(m_container->create(0x2a), "Re-registering id 0000002a!");
    Object* object = m_container->find(0x2a);
    Probe* probe = addProbe(object, "p");
    EXPECT_DEATH(probe->update(), "Calling this method is not supported!");
}

// Each id checked here is object number x 65536 + kind x 256 + 3. The position message of object 2
// has kind 2, so it is 131072 + 512 + 3; the timer has no object and is 256 + 3 = 259.
TEST(ComponentMessageIds, CarryTypeKindAndObjectNumber)
{
    EXPECT_EQ(MsgTimer::kId, 259u);
    EXPECT_EQ(MsgPositionSet(2).id(), 2u * 65536u + 515u);
    EXPECT_EQ(Components::MsgMoveTo(3, anim::QsTransform::identity(), 1.0f).id(), 3u * 65536u + 771u);
    EXPECT_EQ(Components::MsgMotionInfo<5>(1).id(), 65536u + 1283u);
    EXPECT_EQ(Components::MsgMotionInfo<8>(1).id(), 65536u + 0x803u);
    EXPECT_EQ(Components::MsgRenderableTransformsChanged(4).id(), 4u * 65536u + 2307u);
}

} // namespace
