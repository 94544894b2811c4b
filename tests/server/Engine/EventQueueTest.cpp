// The server's event queue: order by due step and then by insertion, events that come due again
// within a pass, events inserted while the pass runs, finished events, the guard against an
// event that never leaves its step; and the two event shapes over database records.
#include "server/ServerFixture.h"
#include "core/Report.h"
#include "database/Events/Event.h"
#include "database/Towns/Town.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Server::Event;
using Server::EventQueue;
using Server::ServerData;

// An event that notes each run and asks for the next due step its plan gives.
class NotingEvent final : public Event {
public:
    using Plan = std::function<std::uint32_t(std::uint32_t due, int run)>;

    static constexpr std::uint32_t kKind = 99;

    NotingEvent(std::string name, std::uint32_t due, std::vector<std::string>& log, Plan plan = {},
                std::uint32_t kind = kKind)
        : m_name(std::move(name)), m_due(due), m_log(log), m_plan(std::move(plan)), m_kind(kind)
    {
    }
    ~NotingEvent() override { m_log.push_back("~" + m_name); }

    std::uint32_t kind() const override { return m_kind; }
    std::uint32_t dueStep() const override { return m_due; }
    std::uint32_t execute(ServerData&) override
    {
        m_log.push_back(m_name + "@" + std::to_string(m_due));
        m_due = m_plan ? m_plan(m_due, m_runs++) : 0;
        return m_due;
    }
    void setDueStep(std::uint32_t step) override { m_due = step; }

private:
    std::string m_name;
    std::uint32_t m_due;
    std::vector<std::string>& m_log;
    Plan m_plan;
    std::uint32_t m_kind;
    int m_runs = 0;
};

class EventQueueTest : public ServerTest::ServerFixture {
protected:
    EventQueue& queue() { return m_server.eventQueue(); }
    void add(const std::string& name, std::uint32_t due, NotingEvent::Plan plan = {},
             std::uint32_t kind = NotingEvent::kKind)
    {
        queue().insert(std::make_unique<NotingEvent>(name, due, m_log, std::move(plan), kind));
    }

    void TearDown() override { queue().clear(); } // while the log the events note their end in lives

    std::vector<std::string> m_log;
};

TEST_F(EventQueueTest, RunsDueEventsByStepThenByInsertion)
{
    add("late", 30);
    add("a", 10);
    add("b", 20);
    add("c", 10);
    add("d", 20);
    queue().runDue(20);
    EXPECT_EQ(m_log, (std::vector<std::string>{"a@10", "~a", "c@10", "~c", "b@20", "~b", "d@20", "~d"}));
    ASSERT_EQ(queue().size(), 1u);
    queue().forEach([](const Event& event) { EXPECT_EQ(event.dueStep(), 30u); });
}

TEST_F(EventQueueTest, AnEventDueAgainWithinThePassRunsAgainAfterItsEquals)
{
    // "p" is due again at once the first time, then a day later; "q" was already waiting at 10.
    add("p", 5, [](std::uint32_t, int run) { return run == 0 ? 10u : 266u; });
    add("q", 10);
    queue().runDue(10);
    EXPECT_EQ(m_log, (std::vector<std::string>{"p@5", "q@10", "~q", "p@10"}));
    ASSERT_EQ(queue().size(), 1u);
    queue().forEach([](const Event& event) { EXPECT_EQ(event.dueStep(), 266u); });
}

TEST_F(EventQueueTest, EventsInsertedDuringThePassRunWhenDue)
{
    add("maker", 3, [this](std::uint32_t, int) {
        add("now", 3);
        add("later", 4);
        add("tomorrow", 300);
        return 0u;
    });
    queue().runDue(4);
    EXPECT_EQ(m_log, (std::vector<std::string>{"maker@3", "~maker", "now@3", "~now", "later@4", "~later"}));
    EXPECT_EQ(queue().size(), 1u);
    queue().clear();
    EXPECT_EQ(m_log.back(), "~tomorrow");
    EXPECT_TRUE(queue().empty());
}

TEST_F(EventQueueTest, PostponedEventsOfAKindMoveOnByWholePeriodsToTheirFirstStepAfterIt)
{
    constexpr std::uint32_t kDaily = 7;
    add("yesterday", 10, {}, kDaily);
    add("other kind", 10);
    add("today", 20, {}, kDaily);
    add("at the step", 30, {}, kDaily);
    add("tomorrow", 40, {}, kDaily);
    add("with today", 36);
    queue().postpone(kDaily, 30, 16);
    // 10 and 20 lie two and one periods back, 30 is the step itself; 40 is after it and stays.
    queue().runDue(100);
    EXPECT_EQ(m_log, (std::vector<std::string>{"other kind@10", "~other kind", "with today@36", "~with today",
                                               "today@36", "~today", "tomorrow@40", "~tomorrow", "yesterday@42",
                                               "~yesterday", "at the step@46", "~at the step"}));
}

TEST_F(EventQueueTest, AnEventThatNeverLeavesItsStepMovesOnAfterEightRuns)
{
    static std::vector<std::string> reports;
    reports.clear();
    const Core::ReportSink previous = Core::replaceReportSink([](std::uint32_t code, int, const char* text, int length) {
        reports.push_back(std::to_string(code) + " " + std::string(text, static_cast<std::size_t>(length)));
    });
    add("stuck", 7, [](std::uint32_t due, int) { return due; });
    add("next", 8);
    queue().runDue(7);
    Core::replaceReportSink(previous);

    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "stuck@7"), EventQueue::kRunsPerPass);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("40010 ", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find("kind 99"), std::string::npos) << reports[0];
    // It waits behind the event already due at the next step.
    m_log.clear();
    queue().runDue(8);
    EXPECT_EQ(m_log.front(), "next@8");
    EXPECT_EQ(m_log[2], "stuck@8");
}

}

namespace {

// A stored event class of this test only.
class TestStoredEvent final : public Database::Record<TestStoredEvent, Database::Event> {
public:
    static constexpr const char* kTypeName = "TestStoredEvent";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 98;

    TestStoredEvent() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace

namespace Server {
// A logic event kind of this test only, over a town: due again 256 steps later, twice.
template <>
std::uint32_t runLogicEvent<Database::Town, 99>(ServerData&, Database::Town&, std::uint32_t due)
{
    return due < 600 ? due + 256 : 0;
}
// The stored event of this test only runs once.
template <>
std::uint32_t runStoredEvent<Database::Town, TestStoredEvent>(ServerData&, Database::Town&, TestStoredEvent&)
{
    return 0;
}
} // namespace Server
namespace {

TEST_F(EventQueueTest, ALogicEventKeepsItsDueStepAndItsRecord)
{
    auto town = Core::makeRef<Database::Town>();
    const std::uint32_t held = town->referenceCount();
    queue().insert(std::make_unique<Server::LogicEvent<Database::Town, 99>>(town.get(), 100));
    EXPECT_EQ(town->referenceCount(), held + 1);
    queue().runDue(400);
    ASSERT_EQ(queue().size(), 1u);
    queue().forEach([](const Event& event) {
        EXPECT_EQ(event.kind(), 99u);
        EXPECT_EQ(event.dueStep(), 612u);
    });
    queue().runDue(700);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(town->referenceCount(), held);
}

TEST_F(EventQueueTest, AStoredEventTakesKindAndScheduleFromItsRecord)
{
    auto town = Core::makeRef<Database::Town>();
    auto stored = Core::makeRef<TestStoredEvent>();
    stored->setDueTime(50);
    queue().insert(std::make_unique<Server::DbEvent<Database::Town, TestStoredEvent>>(town.get(), stored.get()));
    queue().forEach([](const Event& event) {
        EXPECT_EQ(event.kind(), 98u);
        EXPECT_EQ(event.dueStep(), 50u);
    });
    queue().runDue(49);
    EXPECT_EQ(queue().size(), 1u);
    queue().runDue(50);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(stored->dueTime(), 50u) << "a finished event leaves its record's schedule as it ran";
}

} // namespace
