// The real-time event list: insertion by due time behind events due at the same time, running
// the due events with their new times, the release of finished ones, and the teardown of a long
// list.
#include "core/RefPtr.h"
#include "shared/Sync/RtEventList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list is built over one Owner and passes it to each run, so the order and times of the runs
// can be read back from log.
struct Owner {
    std::vector<std::string> log;
};

using List = Shared::RtEventList<Owner>;
using EventRef = Core::RefPtr<Shared::RtEvent<Owner>>;

// Logs its name and returns the next due times it is given, one per run (then 0: finished).
class Scripted : public Shared::RtEvent<Owner> {
public:
    Scripted(std::string name, float due, std::vector<float> next = {}, int* released = nullptr)
        : RtEvent(due), m_name(std::move(name)), m_next(std::move(next)), m_released(released)
    {
    }
    ~Scripted() override
    {
        if (m_released != nullptr) {
            ++*m_released;
        }
    }
    float run(Owner& owner, float now) override
    {
        owner.log.push_back(m_name + "@" + std::to_string(static_cast<int>(now)));
        // m_runs moves on only when a time is handed out. With {5, 20} the runs return 5, 20 and
        // then 0 from there on.
        if (m_runs >= m_next.size()) {
            return 0.0f;
        }
        return m_next[m_runs++];
    }

private:
    std::string m_name;
    std::vector<float> m_next;
    std::size_t m_runs = 0;
    int* m_released;
};

EventRef event(std::string name, float due, std::vector<float> next = {}, int* released = nullptr)
{
    return EventRef::adopt(new Scripted(std::move(name), due, std::move(next), released));
}

std::vector<float> dueTimes(const List& list)
{
    std::vector<float> times;
    for (auto* e = list.head(); e != nullptr; e = e->next()) {
        times.push_back(e->dueTime());
    }
    return times;
}

TEST(RtEventListTest, EventsDueAtTheSameTimeKeepTheirInsertionOrder)
{
    Owner owner;
    List list(owner);
    // The test keeps its own references so that it can compare the nodes' addresses after the
    // inserts.
    const EventRef first = event("first 5", 5.0f);
    const EventRef second = event("second 5", 5.0f);
    const EventRef three = event("3", 3.0f);
    list.insert(first);
    list.insert(second);
    list.insert(three);
    EXPECT_EQ(list.head(), three.get());
    EXPECT_EQ(three->next(), first.get());
    EXPECT_EQ(first->next(), second.get());
    EXPECT_EQ(second->next(), nullptr);

    list.insert(event("head time", 3.0f));
    list.insert(event("last", 9.0f));
    list.insert(event("before all", 1.0f));
    list.insert(event("between", 4.0f));
    EXPECT_EQ(dueTimes(list), (std::vector<float>{1, 3, 3, 4, 5, 5, 9}));
    EXPECT_EQ(list.head()->next(), three.get()) << "an event due with the head goes behind it";
    // An empty reference is ignored: the count stays at the seven events inserted above.
    list.insert(EventRef());
    EXPECT_EQ(dueTimes(list).size(), 7u);
}

TEST(RtEventListTest, DueEventsRunInOrderAndGoBackInAtTheirNextTime)
{
    Owner owner;
    List list(owner);
    int released = 0;
    list.insert(event("a", 5.0f, {8.0f}, &released));
    list.insert(event("b", 5.0f, {}, &released));
    list.insert(event("c", 3.0f, {5.0f, 20.0f}, &released));
    list.insert(event("d", 8.0f, {}, &released));

    // c (due 3) runs first and goes back in at 5, then a (5) goes back in at 8 behind d, and b
    // returns 0 and is dropped. Although 5 is not after 6, c does not run a second time in this
    // call.
    list.runDue(6.0f);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"c@6", "a@6", "b@6"}))
        << "c asked for 5 again, not after now: it waits for the next run";
    EXPECT_EQ(released, 1) << "b is finished";
    EXPECT_EQ(dueTimes(list), (std::vector<float>{5, 8, 8}));
    EXPECT_EQ(list.now(), 6.0f);

    owner.log.clear();
    // An event due exactly at the given time runs too. c now returns 20, while d and a return 0,
    // which with b makes three released.
    list.runDue(8.0f);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"c@8", "d@8", "a@8"})) << "a went in behind d";
    EXPECT_EQ(released, 3);
    EXPECT_EQ(dueTimes(list), (std::vector<float>{20}));

    owner.log.clear();
    list.runDue(19.0f);
    EXPECT_TRUE(owner.log.empty());
}

TEST(RtEventListTest, AnEventThatIsAlwaysDueRunsOncePerRun)
{
    Owner owner;
    List list(owner);
    // Each returned time is already past, so a loop that ran until nothing was due would use up
    // all the returns in the first call and log four runs.
    list.insert(event("eager", 1.0f, {1.0f, 1.0f, 1.0f}));
    list.runDue(2.0f);
    list.runDue(2.0f);
    EXPECT_EQ(owner.log.size(), 2u);
}

TEST(RtEventListTest, ALongListIsReleasedWithoutRecursion)
{
    Owner owner;
    int released = 0;
    {
        List list(owner);
        // Counting down makes each new event earlier than the head, so no insert has to walk the
        // list. The closing brace then tears down 200000 linked nodes, where one nested destructor
        // call per node could exhaust the stack.
        for (int i = 200000; i > 0; --i) {
            list.insert(event("earlier", static_cast<float>(i), {}, &released)); // goes in front
        }
        EXPECT_EQ(released, 0);
    }
    EXPECT_EQ(released, 200000);
}

} // namespace
