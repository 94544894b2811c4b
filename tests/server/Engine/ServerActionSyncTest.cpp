// The change synchronisation's stream: the sections of the set in their travelling order, an
// unmapped record without a body, the end marker; and the reading side's refusals of a damaged
// stream, which apply nothing.
#include "server/Engine/ServerActionSync.h"
#include "server/Engine/ServerMessages.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/Sync/SyncAction.h"
#include "support/ActionQueueDoubles.h"
#include "support/Bytes.h"

#include "server/SyncWorldFixture.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::Bytes;
using TestSupport::hex;

// The byte 0x80 opens a synchronisation. After it come the 32-bit mask of sections, the sections
// themselves and kEnd.
constexpr std::uint8_t kSync = 128;
// Numbers travel low byte first, so this marker stands in a stream as FE AF DE BA.
constexpr std::uint32_t kEnd = 0xBADEAFFE;

// Each test changes records of the fixture's world, adds them to the fixture's set and compares
// the bytes that come out. Both the stream and the state left behind matter: what was written must
// not be sent again.
class ServerActionSyncTest : public ServerTest::SyncWorldTest {
protected:
    // Uses the set up: afterwards its mask is 0 and its lists are empty. Records have to be added
    // before the call, and added again before a second one.
    std::vector<std::uint8_t> writeSet()
    {
        m_server.sendQueue().push(new Server::ServerActionSync(m_server, set()));
        return flush();
    }
};

TEST_F(ServerActionSyncTest, AConvoyWithOnlyItsFlagWordChanged)
{
    Database::Convoy& convoy = this->convoy(1);
    convoy.setFlags(0x4, true);
    // The expected body holds the flag word alone, so a change bit left over from building the
    // world would lengthen it. This stops the test before the bytes are compared.
    ASSERT_EQ(convoy.changeBits(), Database::Convoy::kChangeFlags);
    set().addConvoy(&convoy);

    // Type byte, section mask, count of records, then per record its id, its change bits and the
    // fields those bits name: 1 + 4 + 4 + 4 + 4 + 2 + 4 = 23 bytes with the marker.
    const std::vector<std::uint8_t> expected = Bytes()
                                                   .u8(kSync)
                                                   .u32(Shared::SyncBit::kConvoy)
                                                   .u32(1)
                                                   .u32(convoy.id())
                                                   .u32(Database::Convoy::kChangeFlags)
                                                   .u16(convoy.flagWord())
                                                   .u32(kEnd);
    EXPECT_EQ(hex(writeSet()), hex(expected));
    // The bits are cleared by the write itself, so the same change does not go out twice.
    EXPECT_EQ(convoy.changeBits(), 0u);
    EXPECT_EQ(set().mask(), 0u);
    EXPECT_TRUE(set().records<Database::Convoy>().empty());
}

TEST_F(ServerActionSyncTest, ARecordTheTranslationLacksGoesWithoutABodyAndKeepsItsBits)
{
    Database::Convoy& convoy = this->convoy(1);
    // Without its entry in the translation the convoy has no id a client could know it by.
    m_server.translation().remove(convoy);
    convoy.setFlags(0x4, true);
    set().addConvoy(&convoy);
    set().addConvoy(&convoy);

    // The id 0xFFFFFFFF is followed at once by the marker, with neither change bits nor fields
    // between them. The count is 1 although the convoy was added twice.
    const std::vector<std::uint8_t> expected =
        Bytes().u8(kSync).u32(Shared::SyncBit::kConvoy).u32(1).u32(0xFFFFFFFF).u32(kEnd);
    EXPECT_EQ(hex(writeSet()), hex(expected)) << "a record is listed once";
    // Nothing of the convoy was sent, so its change stays marked, unlike that of a written record.
    EXPECT_EQ(convoy.changeBits(), Database::Convoy::kChangeFlags);
}

TEST_F(ServerActionSyncTest, APlayersMoneyWrittenIsToldToTheServersListeners)
{
    struct Listener {
        void onMoney(const Core::Message& message)
        {
            // The cast is unchecked. It holds because this method is connected to the money
            // message alone; another message id would need its own handler.
            const auto& about = static_cast<const Server::ObjectMessage<Database::Trader>&>(message);
            traders.push_back(about.record());
            values.push_back(about.value());
        }
        std::vector<Database::Trader*> traders;
        std::vector<std::int32_t> values;
    } listener;
    const auto connection = m_server.messages().connect(
        Server::serverMessageId(Server::MessageCode::TraderMoneyChanged), &listener, &Listener::onMoney);
    Database::Trader& player = m_world.traderAt(0);
    Database::Trader& merchant = m_world.traderAt(1);
    player.addMoney(500, 0);
    merchant.addMoney(500, 0);
    // This is the same trader as player, so money and rank go out in one write and still give one
    // message.
    m_world.traderAt(0).setRank(3);
    set().addTrader(&player);
    set().addTrader(&merchant);
    writeSet();
    m_server.messages().dispatchAll();
    EXPECT_EQ(listener.traders, (std::vector<Database::Trader*>{&player})) << "a player's only";
    // The message carries 0 as its value, not the 500 that was added.
    EXPECT_EQ(listener.values, (std::vector<std::int32_t>{0}));

    // The first write cleared the money's change, so this one carries the rank only and must not
    // raise a second message.
    player.setRank(4);
    set().addTrader(&player);
    writeSet();
    m_server.messages().dispatchAll();
    EXPECT_EQ(listener.traders.size(), 1u) << "only when the money went";
}

// A client's side of the stream: the records it has, read checked as a peer's stream is.
class SyncReadingTest : public ServerActionSyncTest {
protected:
    // Stands in for the client's action: the base class does the reading. Nothing is sent from
    // this side, so write has no work.
    class Reading final : public Shared::SyncAction {
    public:
        void write(Shared::Translation&, Shared::ActionWriter&) const override {}
        void execute(Shared::ActionContext&) override { ++s_applied; }
    };

    Shared::ActionStreamResult readAsPeer(const std::vector<std::uint8_t>& stream)
    {
        TestSupport::ReceiveQueue<Shared::Sv2ClActionType> queue;
        queue.setCreator(Shared::Sv2ClActionType::Sync, [] { return new Reading(); });
        // The server's own translation serves as the reader's, so the ids of the fixture's records
        // are known here and other ids are not.
        const Shared::ActionStreamResult result = queue.deserializePeer(stream, m_server.translation());
        // A refused stream must leave no action in the queue, or a half-read one could still be
        // executed.
        EXPECT_EQ(queue.empty(), !result.ok());
        queue.clear();
        return result;
    }

    static inline int s_applied = 0;
};

TEST_F(SyncReadingTest, DamagedStreamsAreRefused)
{
    // A real id is needed for the case that names a convoy in the town section: it is found, but
    // as the wrong kind.
    const std::uint32_t known = convoy(1).id();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
        Shared::ActionStreamError error;
    };
    // Each stream is sound up to the one fault it tests. 0xFFFFFFFF is -1 as a signed count. A
    // count of 3 needs at least 12 bytes of ids where 8 are left. The cut body passes the count
    // check, with 5 bytes left for one entry, and fails only when its change bits find a single
    // byte.
    const std::vector<Case> cases = {
        {"a negative count", Bytes().u8(kSync).u32(Shared::SyncBit::kConvoy).u32(0xFFFFFFFF).u32(kEnd),
         Shared::ActionStreamError::CountTooLarge},
        {"a count beyond the bytes left", Bytes().u8(kSync).u32(Shared::SyncBit::kConvoy).u32(3).u32(0).u32(kEnd),
         Shared::ActionStreamError::CountTooLarge},
        {"a positive id the reader lacks",
         Bytes().u8(kSync).u32(Shared::SyncBit::kConvoy).u32(1).u32(9999).u32(0).u32(kEnd),
         Shared::ActionStreamError::UnknownRecord},
        {"an id of a record of another kind",
         Bytes().u8(kSync).u32(Shared::SyncBit::kTown).u32(1).u32(known).u32(0).u32(kEnd),
         Shared::ActionStreamError::UnknownRecord},
        {"a wrong end marker", Bytes().u8(kSync).u32(0).u32(0x12345678), Shared::ActionStreamError::Malformed},
        {"no end marker", Bytes().u8(kSync).u32(0), Shared::ActionStreamError::ShortRead},
        {"a body cut short", Bytes().u8(kSync).u32(Shared::SyncBit::kConvoy).u32(1).u32(known).u8(8),
         Shared::ActionStreamError::ShortRead},
    };
    for (const Case& c : cases) {
        const Shared::ActionStreamResult result = readAsPeer(c.stream);
        EXPECT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what << ": " << result.describe();
    }
}

TEST_F(SyncReadingTest, EntriesWithoutAnIdCarryNoBody)
{
    // Both 0xFFFFFFFF and 0 mean no id. If the reader looked for a body after either, it would
    // take the next id or the marker for change bits and the read would fail.
    const std::vector<std::uint8_t> stream =
        Bytes().u8(kSync).u32(Shared::SyncBit::kConvoy).u32(2).u32(0xFFFFFFFF).u32(0).u32(kEnd);
    EXPECT_TRUE(readAsPeer(stream).ok());
    EXPECT_TRUE(readAsPeer(Bytes().u8(kSync).u32(0).u32(kEnd)).ok()) << "a mask of 0: the mask and the marker";
}

} // namespace
