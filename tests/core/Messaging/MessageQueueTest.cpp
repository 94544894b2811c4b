/*
 * Follows messages through queues: post hands a message to the queues of a channel, postLocal to
 * one queue, and dispatchAll or dispatchFor later call the handlers connected for the message's
 * id. A queue built for direct dispatch calls them during the post instead. A queued entry holds
 * one reference, so the tests read reference counts and TestMessage::s_live to see who still owns
 * a message. The rest covers dynamic ids, handlers that post, time budgets and changes in channel
 * membership.
 */
#include "MessagingFixture.h"

#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "platform/kit/TickSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Core::Message;
using Core::MessageId;
using Core::MessageQueue;
using Core::RefPtr;
using MessagingTest::MessagingFixture;
using MessagingTest::TestMessage;

constexpr std::uint32_t kPing = MessageId(5, 1);

// Records what reached it, with the message's count at the time.
struct Recorder {
    explicit Recorder(std::vector<std::string>* log = nullptr, std::string name = {}) : log(log), name(std::move(name)) {}
    void onMessage(const Message& message)
    {
        // The cast is unchecked, so a Recorder may be connected only to ids whose messages are
        // TestMessage objects.
        const auto& m = static_cast<const TestMessage&>(message);
        values.push_back(m.value);
        // Read during the call, before the dispatching queue lets go of its reference.
        countsSeen.push_back(m.referenceCount());
        if (log != nullptr) {
            log->push_back(name + std::to_string(m.value));
        }
    }
    std::vector<int> values;
    std::vector<int> countsSeen;
    std::vector<std::string>* log = nullptr;
    std::string name;
};

RefPtr<TestMessage> makeMessage(std::uint32_t id, int value)
{
    return Core::makeRef<TestMessage>(id, value);
}

using MessageQueueTest = MessagingFixture;

TEST_F(MessageQueueTest, ChannelPostReachesEveryMemberOnceAndTheMessageDiesAfterTheLast)
{
    auto q1 = Core::makeRef<MessageQueue>("!System!");
    auto q2 = Core::makeRef<MessageQueue>("!System!");
    auto q3 = Core::makeRef<MessageQueue>("!System!");
    ASSERT_NE(q1->channel(), nullptr);
    EXPECT_EQ(q1->channel(), q2->channel());
    EXPECT_EQ(q1->channel()->memberCount(), 3u);

    Recorder r1, r2, r3;
    auto c1 = q1->connect(kPing, &r1, &Recorder::onMessage);
    auto c2 = q2->connect(kPing, &r2, &Recorder::onMessage);
    auto c3 = q3->connect(kPing, &r3, &Recorder::onMessage);

    // Held by raw pointer so that the poster's reference can be dropped at a chosen point, before
    // dispatching.
    auto* first = new TestMessage(kPing, 1); // the poster's count
    auto* second = new TestMessage(kPing, 2);
    q1->post(*first);
    EXPECT_EQ(first->referenceCount(), 4) << "the poster's reference and one per queue";
    q2->post(*second);
    first->removeReference();
    second->removeReference();
    EXPECT_EQ(TestMessage::s_live, 2);

    q2->dispatchAll();
    q3->dispatchAll();
    // q1 has not dispatched yet, so its references keep both messages alive.
    EXPECT_EQ(TestMessage::s_live, 2);
    q1->dispatchAll();
    EXPECT_EQ(TestMessage::s_live, 0);

    for (const Recorder* r : {&r1, &r2, &r3}) {
        EXPECT_EQ(r->values, (std::vector<int>{1, 2})) << "each queue once, in posting order";
    }
    // q2 dispatches first, while q1, q2 and q3 each still hold a reference: 3. By q3's turn q2 has
    // released its own, leaving 2, and q1 comes last with 1.
    EXPECT_EQ(r2.countsSeen, (std::vector<int>{3, 3})) << "handlers own no reference";
    EXPECT_EQ(r3.countsSeen, (std::vector<int>{2, 2}));
    EXPECT_EQ(r1.countsSeen, (std::vector<int>{1, 1}));
}

TEST_F(MessageQueueTest, PostLocalReachesOnlyThatQueue)
{
    auto q1 = Core::makeRef<MessageQueue>("Sound");
    auto q2 = Core::makeRef<MessageQueue>("Sound");
    Recorder r1, r2;
    auto c1 = q1->connect(kPing, &r1, &Recorder::onMessage);
    auto c2 = q2->connect(kPing, &r2, &Recorder::onMessage);
    auto m = makeMessage(kPing, 7);
    q1->postLocal(*m);
    EXPECT_EQ(m->referenceCount(), 2);
    q1->dispatchAll();
    q2->dispatchAll();
    EXPECT_EQ(r1.values, std::vector<int>{7});
    EXPECT_TRUE(r2.values.empty());
    EXPECT_TRUE(q2->isEmpty());
}

TEST_F(MessageQueueTest, UnnamedQueuePostIsALocalPost)
{
    auto member = Core::makeRef<MessageQueue>("Network");
    auto loner = Core::makeRef<MessageQueue>();
    EXPECT_EQ(loner->channel(), nullptr);
    Recorder r;
    auto c = loner->connect(kPing, &r, &Recorder::onMessage);
    auto m = makeMessage(kPing, 3);
    // loner has no channel to post to, so the message gains one queued reference besides m's own,
    // which makes 2.
    loner->post(*m);
    EXPECT_EQ(m->referenceCount(), 2);
    EXPECT_TRUE(member->isEmpty());
    loner->dispatchAll();
    EXPECT_EQ(r.values, std::vector<int>{3});
}

TEST_F(MessageQueueTest, DirectDispatchCallsTheHandlerDuringThePostInPostingOrder)
{
    std::vector<std::string> log;
    // The second argument turns on direct dispatch, so a post calls the handlers and leaves the
    // queue empty.
    auto sender = Core::makeRef<MessageQueue>("Platform", true);
    auto other = Core::makeRef<MessageQueue>("Platform", true);
    Recorder rs(&log, "s");
    Recorder ro(&log, "o");
    auto cs = sender->connect(kPing, &rs, &Recorder::onMessage);
    auto co = other->connect(kPing, &ro, &Recorder::onMessage);
    EXPECT_TRUE(sender->isDirectDispatch());

    auto* m = new TestMessage(kPing, 1);
    sender->post(*m);
    EXPECT_EQ(log, (std::vector<std::string>{"s1", "o1"})) << "the posting queue first, then the members";
    EXPECT_EQ(rs.countsSeen, std::vector<int>{1}) << "a direct post adds no reference";
    EXPECT_TRUE(sender->isEmpty());
    m->removeReference();
    EXPECT_EQ(TestMessage::s_live, 0);

    auto unhandled = makeMessage(MessageId(5, 2), 2);
    sender->post(*unhandled); // no delegate: nothing is called
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(MessageQueueTest, DispatchingAnEmptyQueueReturnsAtOnce)
{
    auto q = Core::makeRef<MessageQueue>();
    q->dispatchAll();
    q->dispatchFor(1);
    EXPECT_TRUE(q->isEmpty());
}

TEST_F(MessageQueueTest, DynamicNumbersSelectTheReceiver)
{
    auto q = Core::makeRef<MessageQueue>();
    // The low 16 bits are the same for both ids and the dynamic number fills the high 16, so 1 and
    // 2 give 0x00010101 and 0x00020101. The cast loses nothing, as the numbers end at 65535.
    const std::uint32_t a = MessageId(1, 1, static_cast<std::uint16_t>(central().allocDynamicId(1)));
    const std::uint32_t b = MessageId(1, 1, static_cast<std::uint16_t>(central().allocDynamicId(1)));
    EXPECT_EQ(a, 0x00010101u);
    EXPECT_EQ(b, 0x00020101u);
    Recorder ra, rb;
    auto ca = q->connect(a, &ra, &Recorder::onMessage);
    auto cb = q->connect(b, &rb, &Recorder::onMessage);
    // The temporary reference ends with the statement, so the queue is left as the message's sole
    // owner.
    q->postLocal(*makeMessage(b, 20));
    q->postLocal(*makeMessage(a, 10));
    q->postLocal(*makeMessage(b, 21));
    q->dispatchAll();
    EXPECT_EQ(ra.values, std::vector<int>{10});
    EXPECT_EQ(rb.values, (std::vector<int>{20, 21}));
}

TEST_F(MessageQueueTest, MessagesWithoutHandlersAreDroppedAndReleased)
{
    auto q = Core::makeRef<MessageQueue>();
    Recorder r;
    auto c = q->connect(kPing, &r, &Recorder::onMessage);
    c.reset(); // the delegate stays in the map with no connection
    q->postLocal(*makeMessage(kPing, 1));
    q->postLocal(*makeMessage(MessageId(9, 9), 2));
    EXPECT_EQ(TestMessage::s_live, 2);
    q->dispatchAll();
    // One message had a delegate without connections and the other had no delegate; dispatching
    // must release both.
    EXPECT_EQ(TestMessage::s_live, 0);
    EXPECT_TRUE(r.values.empty()) << "dropping the last handle unsubscribed";
}

TEST_F(MessageQueueTest, DestroyingAQueueReleasesWhatItHolds)
{
    auto m1 = makeMessage(kPing, 1);
    auto m2 = makeMessage(kPing, 2);
    {
        auto q = Core::makeRef<MessageQueue>("!System!");
        Recorder r;
        auto c = q->connect(kPing, &r, &Recorder::onMessage);
        q->postLocal(*m1);
        q->postLocal(*m2);
        // m1 is queued twice and counted twice: 1 held here plus 2 entries makes 3.
        q->postLocal(*m1);
        EXPECT_EQ(m1->referenceCount(), 3);
        EXPECT_EQ(m2->referenceCount(), 2);
    }
    // At the end of the block c goes first, then r, then q, which gives back the references of its
    // undispatched entries.
    EXPECT_EQ(m1->referenceCount(), 1);
    EXPECT_EQ(m2->referenceCount(), 1);
    EXPECT_EQ(central().findChannel("!System!"), nullptr) << "the last member took the channel with it";
}

struct SelfPoster {
    void onMessage(const Message& message)
    {
        const int value = static_cast<const TestMessage&>(message).value;
        values.push_back(value);
        // The bound makes the chain end: 0 posts 1, 1 posts 2, 2 posts 3, and 3 posts nothing.
        // Without it dispatchAll would keep finding new work.
        if (value < 3) {
            auto next = makeMessage(kPing, value + 1);
            queue->post(*next);
        }
    }
    // Not owning; the test keeps the queue alive.
    MessageQueue* queue = nullptr;
    std::vector<int> values;
};

TEST_F(MessageQueueTest, HandlerPostingToItsOwnQueueIsDispatchedInTheSameCall)
{
    auto q = Core::makeRef<MessageQueue>("!System!");
    SelfPoster poster;
    poster.queue = q.get();
    auto c = q->connect(kPing, &poster, &SelfPoster::onMessage);
    q->post(*makeMessage(kPing, 0));
    q->dispatchAll();
    EXPECT_EQ(poster.values, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(q->isEmpty());
}

// A clock that advances one tick per reading, three ticks a second.
class SteppingClock : public kit::TickSource {
public:
    // The clock moves only when read, so the number of messages dispatched depends on the readings
    // and not on real time.
    std::uint64_t tickCounter() const override { return m_now++; }
    std::uint64_t ticksPerSecond() const override { return 3; }

private:
    // mutable because the reading function is const yet has to advance the clock.
    mutable std::uint64_t m_now = 100;
};

class DispatchForTest : public MessagingFixture {
protected:
    void TearDown() override
    {
        // Removes the clock a test installed, so later tests do not run on it; TearDown also runs
        // after a failed check.
        kit::TickSource::replaceInstance(nullptr);
        MessagingFixture::TearDown();
    }
};

TEST_F(DispatchForTest, ChecksTheDeadlineBeforeEachMessage)
{
    auto q = Core::makeRef<MessageQueue>();
    Recorder r;
    auto c = q->connect(kPing, &r, &Recorder::onMessage);
    for (int i = 0; i < 5; ++i) {
        q->postLocal(*makeMessage(kPing, i));
    }
    kit::TickSource::replaceInstance(std::make_unique<SteppingClock>());
    q->dispatchFor(0);
    EXPECT_TRUE(r.values.empty()) << "a budget of 0 dispatches nothing";
    // Deadline = first reading + 3; the next two readings are before it, the third is not.
    q->dispatchFor(1);
    EXPECT_EQ(r.values, (std::vector<int>{0, 1}));
    EXPECT_FALSE(q->isEmpty());
    // No deadline applies here, so the three messages left by the budget come out, still in order.
    q->dispatchAll();
    EXPECT_EQ(r.values, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DispatchForTest, WorksWithTheCounterWhenNoClockIsInstalled)
{
    kit::TickSource::replaceInstance(nullptr);
    auto q = Core::makeRef<MessageQueue>();
    Recorder r;
    auto c = q->connect(kPing, &r, &Recorder::onMessage);
    q->postLocal(*makeMessage(kPing, 1));
    q->postLocal(*makeMessage(kPing, 2));
    q->dispatchFor(0);
    EXPECT_TRUE(r.values.empty());
    // Ten seconds is far more than two short handlers need, so the result does not depend on the
    // machine's speed.
    q->dispatchFor(10);
    EXPECT_EQ(r.values, (std::vector<int>{1, 2}));
}

TEST_F(MessageQueueTest, EnqueueAndPopHandReferencesOver)
{
    auto q = Core::makeRef<MessageQueue>();
    EXPECT_FALSE(q->pop());
    auto m = makeMessage(kPing, 1);
    // The temporary adds a reference and passes it to the queue: one for m, one for the entry.
    q->enqueue(RefPtr<const Message>(m.get()));
    EXPECT_EQ(m->referenceCount(), 2);
    RefPtr<const Message> popped = q->pop();
    EXPECT_EQ(popped.get(), m.get());
    EXPECT_EQ(m->referenceCount(), 2) << "the queue's reference went to the caller";
    EXPECT_TRUE(q->isEmpty());
}

TEST_F(MessageQueueTest, ChannelMembershipFollowsTheQueues)
{
    std::vector<std::string> log;
    // Neither direct nor given a handler: its own entries of the posts wait until dispatchAll
    // drops them, and nothing of it appears in the log.
    auto sender = Core::makeRef<MessageQueue>("Network");
    auto a = Core::makeRef<MessageQueue>("Network", true);
    auto b = Core::makeRef<MessageQueue>("Network", true);
    auto c = Core::makeRef<MessageQueue>("Network", true);
    Recorder ra(&log, "a"), rb(&log, "b"), rc(&log, "c");
    auto ha = a->connect(kPing, &ra, &Recorder::onMessage);
    auto hb = b->connect(kPing, &rb, &Recorder::onMessage);
    auto hc = c->connect(kPing, &rc, &Recorder::onMessage);
    Core::MessageChannel* channel = central().findChannel("Network");
    ASSERT_NE(channel, nullptr);
    EXPECT_STREQ(channel->name(), "Network");

    sender->post(*makeMessage(kPing, 1));
    // The members were sender, a, b, c; moving c into the gap gives sender, c, b, which is why the
    // second post logs c2 before b2.
    a.reset(); // the last member takes a's place
    sender->post(*makeMessage(kPing, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "c1", "c2", "b2"}));

    b.reset();
    c.reset();
    // sender is still a member, so the channel stays the same object; only sender's reset below,
    // as the last member, removes it.
    EXPECT_EQ(central().findChannel("Network"), channel);
    sender->dispatchAll();
    sender.reset();
    EXPECT_EQ(central().findChannel("Network"), nullptr);
    central().leaveChannel(nullptr, "Network"); // an unknown channel is ignored
}

} // namespace
