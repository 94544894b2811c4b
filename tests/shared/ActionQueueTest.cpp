/*
 * Checks how queues of actions are written to bytes, read back, run, filtered and refused. Tests
 * build actions whose run order lands in a global list, serialize them with one Translation and
 * read them with another, then compare bytes, queue contents and run order. Two ways of reading
 * are set against each other: deserialize treats damage as fatal and ends the process, while
 * deserializePeer returns an error and leaves queue and Translation untouched. Reading just queues
 * actions; running them is a separate step. A queue needs a creator registered for a type number
 * before it can read that type.
 */
#include "shared/DbAction/ActionBaseQueue.h"

#include "database/Teardown.h"
#include "platform/os/Fatal.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"
#include "support/ActionQueueDoubles.h"
#include "support/SampleActions.h"

#include "SampleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Shared::ActionStreamError;
using Shared::Sv2ClActionType;
using Bytes = std::vector<std::uint8_t>;

// Notes the order in which actions run; a tag travels as u32.
std::vector<std::uint32_t> g_executed;

// A minimal action whose body is one u32 tag. The type number and the at-once answer are template
// parameters, so two instantiations are unrelated classes and can be told apart by dynamic_cast.
template <Sv2ClActionType Number, bool AtOnce>
class Probe : public Shared::Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Number;

    // Leaves the tag at 0 until read() fills it from the stream.
    Probe() : Shared::Sv2ClAction(kType) {}
    explicit Probe(std::uint32_t tag) : Shared::Sv2ClAction(kType), m_tag(tag) {}

    bool executeAtOnce() const override { return AtOnce; }
    void execute(Shared::ActionContext&) override { g_executed.push_back(m_tag); }
    void write(Shared::Translation&, Shared::ActionWriter& out) const override { out.u32(m_tag); }
    void read(Shared::Translation&, Shared::ActionReader& in) override { m_tag = in.u32(); }

    std::uint32_t tag() const { return m_tag; }

private:
    std::uint32_t m_tag = 0;
};

// A request with an empty body: write and read touch no bytes, so in a stream it consists of its
// type byte alone.
class Cheat : public Shared::Cl2SvAction {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cheat;
    Cheat() : Shared::Cl2SvAction(kType) {}
    void execute(Shared::ActionContext&) override {}
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void read(Shared::Translation&, Shared::ActionReader&) override {}
};

using Ordinary = Probe<Sv2ClActionType::GameActivity, false>;
using AtOnce = Probe<Sv2ClActionType::GameModeChange, true>;

// Holds a receiving queue and two separate Translations, one for the writing side and one for the
// reading side. Ids mapped in clientIds are therefore unknown to serverIds, as with two processes.
class ActionQueueTest : public SharedTest::SampleFixture {
protected:
    void SetUp() override
    {
        SampleFixture::SetUp();
        // The list is global and outlives a single test, so tags left by an earlier test in the
        // same process would otherwise show up here.
        g_executed.clear();
        // Without these creators the type numbers used below could not be turned into actions, and
        // reading them would end the process or be refused.
        client.add<Ordinary>();
        client.add<AtOnce>();
        Samples::addSampleCreators(client);
    }

    // Lists the tags from head to tail without changing the queue. Classes derived from Ordinary,
    // such as the local Requeue ones, match the first cast. Actions of other classes add nothing,
    // so the result can be shorter than the queue.
    std::vector<std::uint32_t> tagsOf(const TestSupport::ReceiveQueue<Sv2ClActionType>& queue) const
    {
        std::vector<std::uint32_t> tags;
        for (const Shared::Sv2ClAction* a = queue.head(); a != nullptr; a = a->next()) {
            if (const auto* o = dynamic_cast<const Ordinary*>(a)) {
                tags.push_back(o->tag());
            } else if (const auto* n = dynamic_cast<const AtOnce*>(a)) {
                tags.push_back(n->tag());
            }
        }
        return tags;
    }

    Shared::Translation serverIds;
    Shared::Translation clientIds;
    Shared::ActionContext context;
    TestSupport::ReceiveQueue<Sv2ClActionType> client;
};

// An empty stream is valid on both reading paths: it is neither damage for deserialize nor an
// error for deserializePeer.
TEST_F(ActionQueueTest, AnEmptyQueueWritesNothingAndNoBytesReadNothing)
{
    Shared::Sv2ClActionQueue queue;
    Bytes stream;
    queue.serialize(serverIds, stream);
    EXPECT_TRUE(stream.empty());
    client.deserialize(stream, clientIds);
    EXPECT_TRUE(client.empty());
    EXPECT_TRUE(client.deserializePeer(stream, clientIds).ok());
    EXPECT_TRUE(client.empty());
}

TEST_F(ActionQueueTest, ActionsOfOneTypeReadBackInOrderWithTheirOwnFields)
{
    Shared::Sv2ClActionQueue queue;
    for (std::uint32_t tag : {5u, 6u, 7u}) {
        queue.append(new Ordinary(tag));
    }
    Bytes stream;
    queue.serialize(serverIds, stream);
    EXPECT_EQ(queue.size(), 3u) << "writing leaves the queue as it is";
    // An action is its type byte followed by its own fields, here 68 and the tag as four
    // little-endian bytes, so tag 5 gives 68, 5, 0, 0, 0. No count comes before the actions and no
    // end mark after them; the three take 15 bytes.
    EXPECT_EQ(stream, (Bytes{68, 5, 0, 0, 0, 68, 6, 0, 0, 0, 68, 7, 0, 0, 0}));

    client.deserialize(stream, clientIds);
    EXPECT_EQ(tagsOf(client), (std::vector<std::uint32_t>{5, 6, 7}));
    client.deserialize(stream, clientIds); // a second stream joins behind the first
    EXPECT_EQ(client.size(), 6u);
    client.executeAll(context);
    EXPECT_TRUE(client.empty());
    EXPECT_EQ(g_executed, (std::vector<std::uint32_t>{5, 6, 7, 5, 6, 7}));
}

// The server queue treats an at-once action differently twice: push runs it immediately, and it
// goes to the front of the outgoing stream. Ordinary actions wait for flush, which both writes and
// runs them. Both sides thus end up with the same order, 3, 1, 2.
TEST_F(ActionQueueTest, AnAtOnceActionRunsAndTravelsBeforeTheOnesQueuedEarlier)
{
    TestSupport::ServerSendQueue server(serverIds, context);
    server.push(new Ordinary(1));
    server.push(new Ordinary(2));
    server.push(new AtOnce(3));
    EXPECT_EQ(g_executed, (std::vector<std::uint32_t>{3}));
    // A null push is accepted and leaves no trace: the order after flush still holds just three
    // tags.
    server.push(nullptr);

    Bytes stream;
    server.flush(stream);
    EXPECT_EQ(g_executed, (std::vector<std::uint32_t>{3, 1, 2}));
    EXPECT_EQ(stream.front(), static_cast<std::uint8_t>(Sv2ClActionType::GameModeChange));

    g_executed.clear();
    // On the receiving side the at-once answer changes nothing. The action waits like the others,
    // and its place at the front of the stream is what makes it run first.
    client.deserialize(stream, clientIds);
    EXPECT_TRUE(g_executed.empty()) << "reading executes nothing";
    client.executeAll(context);
    EXPECT_EQ(g_executed, (std::vector<std::uint32_t>{3, 1, 2}));
}

TEST_F(ActionQueueTest, AppendFollowsAChainToItsRealEndAndClearExecutesNothing)
{
    Shared::Sv2ClActionQueue queue;
    auto* first = new Ordinary(1);
    queue.append(first);
    // The queue is not told about this link, so the tail it knows may still be the first action.
    // The next append has to follow the chain to action 2; attaching 3 directly to action 1 would
    // lose 2, and the size would not be 3.
    first->append(new Ordinary(2)); // linked behind the tail by hand
    queue.append(new Ordinary(3));
    queue.append(nullptr);
    EXPECT_EQ(queue.size(), 3u);
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(g_executed.empty());
}

TEST_F(ActionQueueTest, ActionsQueuedWhileExecutingWaitForTheNextRound)
{
    // Adds a new action to the very queue that is running it. A run that also took in newly added
    // actions would never end for an action that keeps requeueing itself.
    class Requeue : public Ordinary {
    public:
        explicit Requeue(TestSupport::ReceiveQueue<Sv2ClActionType>& queue) : Ordinary(1), m_queue(queue) {}
        void execute(Shared::ActionContext& context) override
        {
            Ordinary::execute(context);
            m_queue.append(new Ordinary(2));
        }

    private:
        TestSupport::ReceiveQueue<Sv2ClActionType>& m_queue;
    };
    client.append(new Requeue(client));
    // This round covers just what was queued when it began: action 1 runs, and the 2 it appends
    // stays behind as the single entry.
    client.executeAll(context);
    EXPECT_EQ(g_executed, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(client.size(), 1u);
    client.executeAll(context);
    EXPECT_EQ(g_executed, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(ActionQueueTest, ActionsHeldBackOrDiscardedByAFilterLeaveTheOthersInOrder)
{
    // Requeues a follow-up whose tag is its own plus 100, so tag 1 leaves 101 and the follow-up
    // can be told from the actions queued at the start.
    class Requeue : public Ordinary {
    public:
        Requeue(TestSupport::ReceiveQueue<Sv2ClActionType>& queue, std::uint32_t tag) : Ordinary(tag), m_queue(queue) {}
        void execute(Shared::ActionContext& context) override
        {
            Ordinary::execute(context);
            m_queue.append(new Ordinary(tag() + 100));
        }

    private:
        TestSupport::ReceiveQueue<Sv2ClActionType>& m_queue;
    };
    client.append(new Requeue(client, 1));
    for (std::uint32_t tag : {2u, 3u, 4u, 5u}) {
        client.append(new Ordinary(tag));
    }
    // Admits odd tags. Of 1 to 5 it runs 1, 3 and 5 and holds back 2 and 4. The 101 appended by
    // action 1 is odd too, yet it waits for the next round and lands behind the held ones. The
    // static_cast is valid because this test queues nothing but Ordinary and classes derived from
    // it.
    client.executeAdmitted(context, [](const Shared::Sv2ClAction& action) {
        return static_cast<const Ordinary&>(action).tag() % 2 == 1;
    });
    EXPECT_EQ(g_executed, (std::vector<std::uint32_t>{1, 3, 5}));
    EXPECT_EQ(tagsOf(client), (std::vector<std::uint32_t>{2, 4, 101}));
    // The former last action, 5, has just been run and removed. An append now shows whether the
    // queue's tail was moved to 101; a stale tail would lose the 6.
    client.append(new Ordinary(6));
    EXPECT_EQ(tagsOf(client), (std::vector<std::uint32_t>{2, 4, 101, 6})) << "the tail is the real one";
    // Admitting nothing must put the whole chain back in its old order with a usable tail, which
    // the append of 7 then checks.
    client.executeAdmitted(context, [](const Shared::Sv2ClAction&) { return false; });
    EXPECT_EQ(tagsOf(client), (std::vector<std::uint32_t>{2, 4, 101, 6}));
    client.append(new Ordinary(7));
    EXPECT_EQ(tagsOf(client), (std::vector<std::uint32_t>{2, 4, 101, 6, 7}));
    // Discard removes the actions for which the predicate is true, the reverse of the admitting
    // filter: 2, 4 and 6 go, 101 and 7 stay.
    client.discard([](const Shared::Sv2ClAction& action) { return static_cast<const Ordinary&>(action).tag() % 2 == 0; });
    EXPECT_EQ(tagsOf(client), (std::vector<std::uint32_t>{101, 7}));
    client.append(new Ordinary(8));
    client.executeAll(context);
    EXPECT_EQ(g_executed, (std::vector<std::uint32_t>{1, 3, 5, 101, 7, 8})) << "discarded ones never run";
}

TEST_F(ActionQueueTest, APeerStreamOfMoreActionsThanAllowedIsRefusedWhole)
{
    Shared::Sv2ClActionQueue queue;
    for (std::uint32_t tag : {1u, 2u, 3u}) {
        queue.append(new Ordinary(tag));
    }
    Bytes stream;
    queue.serialize(serverIds, stream);
    // The limit is inclusive: three actions fail with a limit of 2 and pass below with a limit of
    // 3. An action takes 5 bytes here, so the third starts at offset 10, and the two read before
    // it are dropped as well.
    const Shared::ActionStreamResult refused = client.deserializePeer(stream, clientIds, 2);
    EXPECT_EQ(refused.error(), ActionStreamError::TooManyActions);
    EXPECT_EQ(refused.offset(), 10u) << "found at the third action";
    EXPECT_TRUE(client.empty());
    EXPECT_TRUE(client.deserializePeer(stream, clientIds, 3).ok());
    EXPECT_EQ(client.size(), 3u);
}

TEST_F(ActionQueueTest, AReferenceToAnUnmappedIdReadsAsNoneAndItsWorkIsSkipped)
{
    auto town = Core::makeRef<Samples::Town>();
    town->wealth = 11;
    clientIds.add(2, *town);
    const auto change = static_cast<std::uint8_t>(Samples::TownChange::kType);
    // Two changes, with fields in the order type byte, town id, wealth, rating. Id 9 is not mapped
    // and id 0 stands for no record; both read as none, so running them leaves the town at 11
    // instead of 99 or 98.
    const Bytes stream{change, 9, 0, 0, 0, 99, 0, 0, 0, 3, change, 0, 0, 0, 0, 98, 0, 0, 0, 3};
    client.deserialize(stream, clientIds);
    client.executeAll(context);
    EXPECT_EQ(town->wealth, 11u);
    EXPECT_EQ(clientIds.size(), 1u) << "reading maps nothing";

    // The same layout with the mapped id 2 does reach the town, which shows that the changes above
    // were skipped because of their ids.
    const Bytes mapped{change, 2, 0, 0, 0, 55, 0, 0, 0, 4};
    client.deserialize(mapped, clientIds);
    client.executeAll(context);
    EXPECT_EQ(town->wealth, 55u);
    EXPECT_EQ(town->rating, 4u);
    clientIds.clear();
}

// Own streams keep the fatal reports.
TEST_F(ActionQueueTest, OwnStreamsEndTheProcessOnDamage)
{
    // A complete first action stands before type 98, so the failure comes at the second action.
    // EXPECT_EXIT runs its statement in a child process, so client and clientIds stay unchanged
    // here.
    const Bytes unknown{static_cast<std::uint8_t>(Sv2ClActionType::GameActivity), 1, 0, 0, 0, 98};
    EXPECT_EXIT(client.deserialize(unknown, clientIds), ::testing::ExitedWithCode(os::kFatalExitCode),
                "ActionBase.*Error in 'Shared::ActionBaseQueue<enum Shared::Sv2ClActionType>::deserialize' :\n"
                "m_Creators\\[98\\] == HK_NULL");

    TestSupport::ReceiveQueue<Shared::Cl2SvActionType> server;
    const Bytes request{117};
    EXPECT_EXIT(server.deserialize(request, serverIds), ::testing::ExitedWithCode(os::kFatalExitCode),
                "Error in 'Shared::ActionBaseQueue<enum Shared::Cl2SvActionType>::deserialize' :\n"
                "m_Creators\\[117\\] == HK_NULL");

    // The tag needs four bytes and just two follow the type.
    const Bytes cut{static_cast<std::uint8_t>(Sv2ClActionType::GameActivity), 1, 0};
    EXPECT_EXIT(client.deserialize(cut, clientIds), ::testing::ExitedWithCode(os::kFatalExitCode),
                "unexpected filesize");

    auto taken = Core::makeRef<Samples::Town>();
    clientIds.add(5, *taken);
    // A create action for id 5, which is already taken: no parent (id 0), new id 5, a value of 1,
    // then a text count of 1 that covers just the terminating zero.
    const Bytes clash{static_cast<std::uint8_t>(Samples::TownCreate::kType), 0, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Not damage: a record our own stream creates under an id in use takes the id.
    client.deserialize(clash, clientIds);
    EXPECT_NE(clientIds.find(5), nullptr);
    // The id now leads to the new record. The old one has lost its id and the reference the
    // mapping held, so the local handle is its sole remaining owner.
    EXPECT_NE(clientIds.find(5), taken.get());
    EXPECT_EQ(taken->id(), 0u);
    EXPECT_EQ(taken->referenceCount(), 1u);
    client.clear();
    clientIds.clear();
}

// A peer's stream: refused whole with the reason, nothing executed, the Translation as before.
TEST_F(ActionQueueTest, DamagedPeerStreamsAreRefusedWhole)
{
    auto world = Core::makeRef<Samples::World>();
    auto town = Core::makeRef<Samples::Town>();
    clientIds.add(1, *world);
    clientIds.add(2, *town);
    const auto create = static_cast<std::uint8_t>(Samples::TownCreate::kType);
    const auto change = static_cast<std::uint8_t>(Samples::TownChange::kType);
    const auto remove = static_cast<std::uint8_t>(Samples::TownRemove::kType);
    const auto ordinary = static_cast<std::uint8_t>(Sv2ClActionType::GameActivity);
    // A sound prefix that maps a town (id 3) and removes town 2 before the damage.
    const Bytes prefix{create, 1, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, remove, 1, 0, 0, 0, 2, 0, 0, 0};

    struct Case {
        const char* what;
        Bytes tail;
        ActionStreamError error;
        std::uint32_t type;
    };
    // Each tail follows the sound prefix and breaks one rule. New id 0 is refused because 0 means
    // none, and 0xFFFFFFFF because no next id could follow it. The count 3 has just two bytes
    // behind it, and FE FF FF FF is -2 as a signed number. The change aimed at id 1 meets the
    // world instead of a town.
    const Case cases[] = {
        {"type without a creator", {98}, ActionStreamError::UnknownType, 98},
        {"new id already mapped", {create, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0}, ActionStreamError::IdInUse, create},
        {"new id 0", {create, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0}, ActionStreamError::IdOutOfRange, create},
        {"new id without a successor", {create, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0, 1, 0, 0, 0},
         ActionStreamError::IdOutOfRange, create},
        {"reference to a record of another class", {change, 1, 0, 0, 0, 5, 0, 0, 0, 1}, ActionStreamError::WrongClass, change},
        {"text count beyond the bytes left", {create, 1, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 'a', 0},
         ActionStreamError::CountTooLarge, create},
        {"negative text count", {create, 1, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
         ActionStreamError::CountTooLarge, create},
        {"cut inside an action", {ordinary, 1, 0, 0}, ActionStreamError::ShortRead, ordinary},
        {"cut inside the last field", {create, 1, 0, 0, 0, 4, 0, 0, 0, 9, 0}, ActionStreamError::ShortRead, create},
    };
    // The same queue and Translation serve all cases, so a refusal that left something behind
    // would also upset the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream = prefix;
        stream.insert(stream.end(), c.tail.begin(), c.tail.end());
        // Counted before reading, because the prefix creates a town that must be gone again after
        // the refusal.
        const int live = Samples::g_live;
        const Shared::ActionStreamResult result = client.deserializePeer(stream, clientIds);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error) << result.describe();
        EXPECT_EQ(result.type(), c.type);
        // The prefix is 27 bytes long, so an offset from 27 on places the damage in the tail and
        // not in the sound part.
        EXPECT_GE(result.offset(), prefix.size());
        EXPECT_TRUE(client.empty()) << "nothing of a refused stream is queued";
        EXPECT_EQ(clientIds.size(), 2u);
        // The prefix mapped id 3 before the damage; the next free id must be back at 3, not left
        // at 4.
        EXPECT_EQ(clientIds.nextId(), 3u);
        EXPECT_EQ(clientIds.find(1), world.get());
        EXPECT_EQ(clientIds.find(2), town.get());
        EXPECT_EQ(town->id(), 2u);
        // One reference is the local handle, the other belongs to the restored mapping of id 2.
        EXPECT_EQ(town->referenceCount(), 2u);
        EXPECT_EQ(clientIds.find(3), nullptr);
        EXPECT_EQ(Samples::g_live, live) << "created records are freed";
    }
    EXPECT_TRUE(g_executed.empty());
    EXPECT_TRUE(world->towns.empty());

    // The prefix alone is accepted, so the refusals above came from the tails. Running it now
    // links town 3 to the world and takes town 2 out of the mapping.
    const Shared::ActionStreamResult sound = client.deserializePeer(prefix, clientIds);
    ASSERT_TRUE(sound.ok()) << sound.describe();
    client.executeAll(context);
    ASSERT_EQ(world->towns.size(), 1u);
    EXPECT_EQ(world->towns[0]->id(), 3u);
    EXPECT_EQ(clientIds.find(2), nullptr);
    EXPECT_EQ(town->id(), 0u);
    clientIds.clear();
    Database::takeApart(world.get());
}

// A creator for the request is registered, so UnknownType comes from the peer path's own rule and
// not from an unregistered number. The same single byte is accepted by deserialize.
TEST_F(ActionQueueTest, APeerMayNotSendTheCheatRequest)
{
    TestSupport::ReceiveQueue<Shared::Cl2SvActionType> server;
    server.add<Cheat>();
    const Bytes request{116};
    const Shared::ActionStreamResult result = server.deserializePeer(request, serverIds);
    EXPECT_EQ(result.error(), ActionStreamError::UnknownType);
    EXPECT_TRUE(server.empty());
    server.deserialize(request, serverIds);
    EXPECT_EQ(server.size(), 1u) << "the own client may";
}

} // namespace
