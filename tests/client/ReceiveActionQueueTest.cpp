// The client's receive queue: what it makes for each number of the server's stream, reading the
// server's batches (its own server's and a host's) and executing them at the client's update.
#include "client/Action/Receive/ReceiveActionQueue.h"

#include "ClientDataDouble.h"

#include "client/Action/Receive/ClientActions.h"
#include "platform/os/Fatal.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipWorld.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionWorld.h"
#include "shared/DbAction/Convoy/DbActionConvoyStop.h"
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"
#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"
#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipDestroy.h"
#include "shared/DbAction/World/DbActionWorldUpdateUniversities.h"
#include "shared/Map/SeaMap.h"
#include "shared/Sync/Translation.h"
#include "support/Bytes.h"
#include "support/ClientHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <span>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

using Client::ReceiveActionQueue;
using Context = ReceiveActionQueue::Context;
using Kind = ReceiveActionQueue::Kind;
using TestSupport::Bytes;

// Numbers whose action gets the sea map but holds no client. The table test accepts this context
// for Kind::Shared rows alone, so a number listed here must also be one whose shared class is
// taken as it is.
const std::set<std::uint32_t> kSeaMapOnly{17, 21, 26, 63, 65, 147, 154};
// Numbers that need both the client and the sea map. The kind checks below leave Kind::Client as
// the one kind these may have: shared rows may not hold a client, and among the DbUpdate rows just
// 89 and 90 may see the sea map.
const std::set<std::uint32_t> kClientAndSeaMap{10, 11, 12, 13, 15, 19, 33, 34, 75, 76, 95, 96, 144};
// The sea battles' wrappers: their steps take the sea map from the context.
const std::set<std::uint32_t> kWrappersWithSeaMap{89, 90};
// Holes inside the table: their rows exist but have no creator, so they must behave like the
// numbers past its end.
const std::set<std::uint32_t> kUnassigned{98, 99, 100};

// The sets above are the expected table. Each check compares two yes/no answers, so it fails both
// when a listed number lacks the property and when an unlisted one has it. A change to a row's
// context therefore needs the matching change in the sets.
TEST(ReceiveActionQueueTableTest, KindsAndContextsOfEveryNumber)
{
    std::map<Kind, int> kinds;
    for (std::uint32_t number = 0; number < ReceiveActionQueue::kNumbers; ++number) {
        const ReceiveActionQueue::Row row = ReceiveActionQueue::row(number);
        ++kinds[row.kind];
        SCOPED_TRACE(number);
        EXPECT_EQ(row.kind == Kind::None, kUnassigned.contains(number));
        EXPECT_EQ(row.create == nullptr, row.kind == Kind::None);
        EXPECT_EQ(row.context == Context::SeaMap, kSeaMapOnly.contains(number));
        EXPECT_EQ(row.context == Context::ClientAndSeaMap,
                  kClientAndSeaMap.contains(number) || kWrappersWithSeaMap.contains(number));
        // The kind limits which contexts make sense: a shared class has no place for a client,
        // while a wrapper or client class needs one.
        switch (row.kind) {
        case Kind::Shared:
            EXPECT_TRUE(row.context == Context::None || row.context == Context::SeaMap);
            break;
        case Kind::DbUpdate:
            EXPECT_EQ(row.context,
                      kWrappersWithSeaMap.contains(number) ? Context::ClientAndSeaMap : Context::Client);
            break;
        case Kind::Client:
            // The pause notice without action is the one client class that holds nothing.
            if (number == 129) {
                EXPECT_EQ(row.context, Context::None);
            } else {
                EXPECT_TRUE(row.context == Context::Client || row.context == Context::ClientAndSeaMap);
            }
            break;
        case Kind::None:
            EXPECT_EQ(row.context, Context::None);
            break;
        }
        // The function used at execution has to agree with the row's context. For example 17 (sea
        // map alone), 10 (client and sea map) and 89 (wrapper) give true, while 1 is in none of
        // the sets and gives false.
        EXPECT_EQ(ReceiveActionQueue::executesWithSeaMap(number),
                  kSeaMapOnly.contains(number) || kClientAndSeaMap.contains(number) ||
                      kWrappersWithSeaMap.contains(number));
    }
    // The totals add up to the whole table: 65 + 43 + 61 + 3 = 172. They also catch what the loop
    // cannot: a row moved from DbUpdate to Client with its context still Client passes each check
    // above, but shifts two of these counts.
    EXPECT_EQ(kinds[Kind::DbUpdate], 65);
    EXPECT_EQ(kinds[Kind::Shared], 43);
    EXPECT_EQ(kinds[Kind::Client], 61);
    EXPECT_EQ(kinds[Kind::None], 3);

    // 172 is the first number past the table and 255 the last that fits the stream's one byte. 256
    // would turn into the assigned number 0 if it were cut to a byte, so the lookup must compare
    // the full width.
    for (const std::uint32_t beyond : {172u, 200u, 255u, 256u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ReceiveActionQueue::row(beyond).kind, Kind::None) << beyond;
        EXPECT_FALSE(ReceiveActionQueue::executesWithSeaMap(beyond)) << beyond;
    }
}

TEST(ReceiveActionQueueTableTest, EveryObjectCarriesItsNumberAndStartsEmpty)
{
    ClientTest::ClientDataDouble client;
    ReceiveActionQueue queue;
    queue.setOwner(&client);
    // Runs over each value a number byte can have, not just the table: 169 of them make an object,
    // and the three holes and 172 to 255 give null.
    for (std::uint32_t number = 0; number < 256; ++number) {
        SCOPED_TRACE(number);
        ReceiveActionQueue::Action* action = queue.create(number);
        const bool made = number < ReceiveActionQueue::kNumbers && !kUnassigned.contains(number);
        ASSERT_EQ(action != nullptr, made);
        if (action == nullptr) {
            continue;
        }
        EXPECT_EQ(static_cast<std::uint32_t>(action->type()), number);
        EXPECT_EQ(action->typeByte(), number);
        EXPECT_EQ(action->next(), nullptr);
        // The one reference belongs to the caller, as create() does not queue the object. The loop
        // has to give it back with removeReference() below.
        EXPECT_EQ(action->referenceCount(), 1u);
        std::vector<Database::Data*> held;
        // A class may report its empty reference slots as null entries or report none at all; both
        // pass. What must not appear is a record before read() has filled the action.
        action->collectReferences(held);
        for (const Database::Data* record : held) {
            EXPECT_EQ(record, nullptr);
        }
        action->removeReference();
    }
    EXPECT_TRUE(queue.empty()) << "creating queues nothing";
}

// Every row of the shared table makes the shared class or one derived from it, the shared class itself
// exactly where the row takes it as it is.
TEST(ReceiveActionQueueTableTest, EverySharedNumberMakesItsSharedClassOrOneDerivedFromIt)
{
    ClientTest::ClientDataDouble client;
    ReceiveActionQueue queue;
    queue.setOwner(&client);
    std::size_t rows = 0;
    // The lambda is called once for each row with the row as its type. An ASSERT in it returns
    // from the lambda alone, so one bad row does not hide the results of the rows after it.
    Shared::SharedSv2ClActions::forEach([&]<class Row>() {
        using SharedClass = typename Row::Class;
        ++rows;
        SCOPED_TRACE(Row::kNumber);
        // adopt() takes over the reference that create() returned without adding another, so the
        // action is released on each way out of the lambda, a failed ASSERT included.
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(queue.create(Row::kNumber));
        ASSERT_NE(action, nullptr);
        EXPECT_NE(dynamic_cast<SharedClass*>(action.get()), nullptr);
        // typeid compares the exact class, where the dynamic_cast above also accepts a derived
        // one. Together they demand the shared class itself for Kind::Shared and a subclass for
        // the other kinds.
        EXPECT_EQ(typeid(*action) == typeid(SharedClass), ReceiveActionQueue::row(Row::kNumber).kind == Kind::Shared);
    });
    // Without this count a forEach that visited no rows, or too few, would pass unnoticed.
    EXPECT_EQ(rows, Shared::SharedSv2ClActions::kRows);
}

// Each object holds the queue's owner wherever its class holds a client; only the shared classes
// taken as they are hold none.
TEST(ReceiveActionQueueTableTest, EveryObjectHoldsTheOwnerWhereItsClassHoldsTheClient)
{
    ClientTest::ClientDataDouble client;
    ReceiveActionQueue queue;
    queue.setOwner(&client);
    Client::ClientSv2ClActions::forEach([&]<class Row>() {
        using Class = typename Row::Class;
        SCOPED_TRACE(Row::kNumber);
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(queue.create(Row::kNumber));
        auto* made = dynamic_cast<Class*>(action.get());
        ASSERT_NE(made, nullptr);
        // Decided at compile time for each class: one with a client() accessor must return the
        // queue's owner. One without it must be a Kind::Shared row, so a wrapper or client class
        // that lacks the accessor fails here instead of being skipped.
        if constexpr (requires(const Class& held) { held.client(); }) {
            EXPECT_EQ(made->client(), &client);
        } else {
            EXPECT_EQ(ReceiveActionQueue::row(Row::kNumber).kind, Kind::Shared);
        }
    });
}

TEST(ReceiveActionQueueTableTest, SharedRowsMakeTheSharedActionItself)
{
    const std::map<std::uint32_t, std::type_index> cases{
        {14, typeid(Shared::DbActionFollowConvoy)},    {1, typeid(Shared::DbActionShipDestroy)},
        {17, typeid(Shared::DbActionConvoyStop)},      {122, typeid(Shared::DbActionReplyConvoySpeed)},
        {147, typeid(Shared::DbActionEventExpeditionReturn)}, {154, typeid(Shared::DbActionHideoutCreate)},
        {166, typeid(Shared::DbActionWorldUpdateUniversities)},
    };
    // This queue has no owner on purpose of the cases: each makes a shared class, which has no
    // client to be given.
    ReceiveActionQueue queue;
    for (const auto& [number, type] : cases) {
        ReceiveActionQueue::Action* action = queue.create(number);
        ASSERT_NE(action, nullptr) << number;
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
        action->removeReference();
    }
}

// An action that notes what it was executed with.
class SpyAction final : public Shared::Sv2ClAction {
public:
    struct Seen {
        std::uint32_t number;
        bool seaMap;
        Shared::Translation* translation;
    };

    // The number is free to be any value, even an unassigned one, because the queue picks the
    // context by the action's number and not by its class. The optional callback runs inside
    // execute(), which lets a test act on the queue in the middle of a run.
    SpyAction(std::uint32_t number, std::vector<Seen>& log, std::function<void()> during = {})
        : ActionBase(static_cast<Shared::Sv2ClActionType>(number)), m_log(log), m_during(std::move(during))
    {
    }

    void execute(Shared::ActionContext& context) override
    {
        // Logged before the callback, so whatever the callback sets off comes later in the log.
        // The sea map is noted at this moment because the queue may show the next action a
        // different one.
        m_log.push_back({typeByte(), context.seaMap() != nullptr, context.translation()});
        if (m_during) {
            m_during();
        }
    }
    // The spies are appended directly and do not pass through a stream, so there is nothing to
    // write or read.
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void read(Shared::Translation&, Shared::ActionReader&) override {}

private:
    // A reference to the test's own log, which has to be alive whenever the action is executed.
    std::vector<Seen>& m_log;
    std::function<void()> m_during;
};

class ReceiveActionQueueExecuteTest : public ::testing::Test {
protected:
    Shared::DataMgr rules;
    Shared::SeaMap seaMap{rules};
    Shared::Translation ids;
    // Holds the addresses of the three members above, which therefore have to be declared before
    // it. It starts with the sea map set, so a spy that sees none shows that the queue withheld
    // it.
    Shared::ActionContext context{&seaMap, &ids, &rules};
    ReceiveActionQueue queue;
    std::vector<SpyAction::Seen> log;
};

TEST_F(ReceiveActionQueueExecuteTest, EachActionSeesTheSeaMapOnlyWhereItsRowGivesIt)
{
    for (std::uint32_t number = 0; number < ReceiveActionQueue::kNumbers; ++number) {
        queue.append(new SpyAction(number, log));
    }
    queue.execute(context);
    EXPECT_TRUE(queue.empty());
    // Has to stop the test on failure, since the loop below indexes the log by number.
    ASSERT_EQ(log.size(), ReceiveActionQueue::kNumbers);
    for (std::uint32_t number = 0; number < ReceiveActionQueue::kNumbers; ++number) {
        EXPECT_EQ(log[number].number, number) << "arrival order";
        EXPECT_EQ(log[number].seaMap, ReceiveActionQueue::executesWithSeaMap(number)) << number;
        EXPECT_EQ(log[number].translation, &ids) << number;
    }
    EXPECT_EQ(context.seaMap(), &seaMap) << "the client's context is left as it was";
}

TEST_F(ReceiveActionQueueExecuteTest, ActionsArrivingDuringARunWaitForTheNext)
{
    // The first run logs 1 and leaves 2 queued; the second logs 2. If execute() also took what was
    // appended while it ran, an action that keeps queuing another would never let the run end.
    auto first = Core::RefPtr<SpyAction>::adopt(new SpyAction(1, log, [this] { queue.append(new SpyAction(2, log)); }));
    // append() takes over a reference instead of adding its own. The creation reference stays with
    // the test, so the count is 2 while queued and 1 after the run.
    first->addReference(); // the queue's
    queue.append(first.get());
    queue.execute(context);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(first->referenceCount(), 1u) << "the queue let it go";
    EXPECT_EQ(queue.size(), 1u);
    queue.execute(context);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].number, 2u);
    EXPECT_TRUE(queue.empty());
}

// Follows the owner through the client's life: null before the start, the client while it runs,
// null again after shutdown. Between these, appended actions wait until a frame executes them.
TEST(ReceiveActionQueueClientTest, TheClientExecutesWhatArrivedAtItsNextUpdate)
{
    TestSupport::ClientHarness harness;
    ReceiveActionQueue* queue = harness.client->getReceiveQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->owner(), nullptr);
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(queue->owner(), harness.client.get()) << "set when the client is ready";

    std::vector<SpyAction::Seen> log;
    queue->append(new SpyAction(17, log));
    queue->append(new SpyAction(1, log));
    EXPECT_TRUE(log.empty());
    harness.frame();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].number, 17u);
    EXPECT_EQ(log[1].number, 1u);
    EXPECT_EQ(log[0].translation, harness.client->getTranslation());
    EXPECT_TRUE(queue->empty());
    harness.frame();
    EXPECT_EQ(log.size(), 2u) << "each action runs once";

    harness.client->shutdown();
    EXPECT_EQ(queue->owner(), nullptr);
}

// Batches read into the client's queue over the ship world: the server's actions come through the
// loopback's send queue, the client reads them with its own Translation.
class ReceiveActionQueueBatchTest : public SharedTest::ActionWorld {
protected:
    // The ship is laid up before start() so that the client's copy has it too; the damaged-batch
    // test looks it up by its id in the client's Translation.
    void SetUp() override
    {
        ActionWorld::SetUp();
        laidUp = ship(kCogType, lubeck.get(), player.get());
        start();
        queue.setOwner(&owner);
    }
    // Some tests leave actions queued, such as the ship destroy at the end of the damaged-batch
    // test. They have to go before the world they were read against is taken down.
    void TearDown() override
    {
        queue.clear();
        ActionWorld::TearDown();
    }

    ClientTest::ClientDataDouble owner;
    ReceiveActionQueue queue;
    Core::RefPtr<Database::Ship> laidUp;
};

TEST_F(ReceiveActionQueueBatchTest, AnEmptyBatchCreatesNothing)
{
    std::vector<SpyAction::Seen> log;
    // One waiting action makes the size checks tell more: an empty batch must neither add to the
    // queue nor drop what already waits there.
    queue.append(new SpyAction(68, log));
    const std::size_t mapped = loop->clientTranslation().size();
    queue.deserialize({}, loop->clientTranslation());
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(queue.deserializePeer({}, loop->clientTranslation()).ok());
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(loop->clientTranslation().size(), mapped);
}

TEST_F(ReceiveActionQueueBatchTest, ActionsExecuteInArrivalOrderAtTheNextRun)
{
    // Both actions concern the same ship and travel in one batch. The client must resolve the
    // destroy's id to a ship that the create before it has just introduced, although neither has
    // been executed yet.
    auto* create = new TestSupport::ServerDbUpdate<Shared::DbActionCreateShip>(*tables, player.get(), lubeck.get(),
                                                                             kCogType, true);
    const Core::RefPtr<Database::Ship> made(create->ship());
    loop->push(create);
    loop->push(new TestSupport::ServerDbUpdate<Shared::DbActionShipDestroy>(made.get()));
    std::vector<std::uint8_t> stream;
    loop->sendQueue().flush(stream);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(stream.front(), 0);

    queue.deserialize(stream, loop->clientTranslation());
    ASSERT_EQ(queue.size(), 2u);
    auto* created = dynamic_cast<Shared::DbActionCreateShip*>(queue.head());
    ASSERT_NE(created, nullptr);
    ASSERT_NE(dynamic_cast<Shared::DbActionShipDestroy*>(queue.head()->next()), nullptr);
    // Our own reference keeps the client's ship alive past its destroy, so its hit points and
    // owner can still be checked after the run.
    const Core::RefPtr<Database::Ship> copy(created->ship());
    ASSERT_NE(copy, nullptr) << "reading made the ship";
    // 0 here and 20000 after execute() separate the two phases: reading makes the record and its
    // id, and executing fills it in.
    EXPECT_EQ(copy->hitPoints(), 0u) << "nothing runs while reading";

    queue.execute(loop->clientContext());
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(copy->hitPoints(), 20000u) << "the ship was made";
    EXPECT_EQ(copy->owner(), nullptr) << "and then let go";
    auto* clientTown = client(lubeck.get());
    ASSERT_NE(clientTown, nullptr);
    for (const auto& ship : clientTown->dataPart->laidUpShips) {
        EXPECT_NE(ship.get(), copy.get()) << "not laid up any more";
    }
    EXPECT_TRUE(loop->sameSaveForms());
    EXPECT_TRUE(loop->sameIds());
}

TEST_F(ReceiveActionQueueBatchTest, APeersDamagedBatchIsRefusedWhole)
{
    Shared::Translation& ids = loop->clientTranslation();
    Database::Data* const shipCopy = ids.find(laidUp->id());
    ASSERT_NE(shipCopy, nullptr);
    const std::uint32_t shipId = laidUp->id();
    const std::uint32_t townId = lubeck->id();
    // Takes the laid-up ship out of the Translation while it is read: the refusal must map it again.
    const Bytes destroy = Bytes().u8(1).u8(1).u32(shipId);
    struct Case {
        const char* what;
        Bytes tail;
        Shared::ActionStreamError error;
    };
    // Each tail follows a valid destroy, so the failure comes after the batch has already changed
    // something. The count case claims 16,777,215 entries with no bytes behind them. The cut case
    // uses an id ten past the next free one, so that it is not refused as in use before the bytes
    // run out.
    const std::vector<Case> cases{
        {"unassigned 98", Bytes().u8(98), Shared::ActionStreamError::UnknownType},
        {"unassigned 100", Bytes().u8(100), Shared::ActionStreamError::UnknownType},
        {"beyond the table", Bytes().u8(172), Shared::ActionStreamError::UnknownType},
        {"the last byte", Bytes().u8(255), Shared::ActionStreamError::UnknownType},
        {"a created id in use", Bytes().u8(0).u8(1).u32(townId).u32(townId).u32(0).u8(0),
         Shared::ActionStreamError::IdInUse},
        {"a count beyond the bytes left", Bytes().u8(21).u32(0).u32(0x00FFFFFF),
         Shared::ActionStreamError::CountTooLarge},
        {"a town where a ship belongs", Bytes().u8(1).u8(1).u32(townId), Shared::ActionStreamError::WrongClass},
        {"cut inside an action", Bytes().u8(0).u8(1).u32(ids.nextId() + 10).u16(0),
         Shared::ActionStreamError::ShortRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Size and next id are taken before each case, and the refusal must restore both. The ids
        // built into the tails above rely on this, as they were computed once for the whole list.
        const std::size_t mapped = ids.size();
        const std::uint32_t next = ids.nextId();
        const std::vector<std::uint8_t> stream = Bytes(destroy).append(c.tail.get()).get();
        const Shared::ActionStreamResult result = queue.deserializePeer(stream, ids);
        EXPECT_EQ(result.error(), c.error) << result.describe();
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(ids.size(), mapped);
        EXPECT_EQ(ids.nextId(), next);
        // Compares the pointer, not just that the id is found: a new record mapped under the old
        // id would leave the rest of the client's world pointing at a different ship.
        EXPECT_EQ(ids.find(shipId), shipCopy);
        EXPECT_EQ(shipCopy->id(), shipId);
    }

    // The same start read alone is taken.
    EXPECT_TRUE(queue.deserializePeer(destroy.get(), ids).ok());
    EXPECT_EQ(queue.size(), 1u);
    // Shows that reading the destroy alone does unmap the ship, so the lookups in the loop above
    // passed because the refusal put it back.
    EXPECT_EQ(ids.find(shipId), nullptr);
}

// The client's own server is handled differently from a peer: deserialize() returns no error but
// ends the process on a number without a creator, where deserializePeer() reports UnknownType.
TEST_F(ReceiveActionQueueBatchTest, AnUnassignedNumberInAnOwnBatchEndsTheProcess)
{
    for (const std::uint8_t number : {98, 99, 100, 172}) {
        // The number under test comes third, after a short ship destroy of two bytes. The expected
        // message names it in brackets, so the reader must have finished the first action and
        // taken this byte as the next number.
        const std::vector<std::uint8_t> stream{1, 0, number};
        const std::string expected = "DbAction.ActionBase.*Error in "
                                     "'Shared::ActionBaseQueue<enum Shared::Sv2ClActionType>::deserialize' :\n"
                                     "m_Creators\\[" +
                                     std::to_string(number) + "\\] == HK_NULL";
        // The statement runs in a child process, so its exit leaves this test's queue and
        // Translation as they were for the next number.
        EXPECT_EXIT(queue.deserialize(stream, loop->clientTranslation()),
                    ::testing::ExitedWithCode(os::kFatalExitCode), expected);
    }
}

} // namespace
