// The reply actions: content values sent once, conditions applied in stream order, the world
// text, the players' convoy speeds refreshed, and the checked reading of their counts.
#include "ActionWorld.h"

#include "database/Fleet/Trek.h"
#include "database/World/World.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"
#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"
#include "shared/DbAction/Reply/DbActionReplyTrekContent.h"
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;

// The client's classes keep what they read for the client core to show.
template <class A>
class Shown : public TestSupport::ClientDbUpdate<A> {
public:
    // Runs the normal client update first, then keeps a counted reference to this very action, so
    // a test can still read what it carried after run() has returned.
    void execute(Shared::ActionContext& context) override
    {
        TestSupport::ClientDbUpdate<A>::execute(context);
        s_last = Core::RefPtr<A>(this);
    }
    // Each action type has its own slot, and a later action of that type replaces the earlier one.
    // When two replies of one type travel in a single run, the tests see the second.
    static inline Core::RefPtr<A> s_last;
};

// Builds by hand the bytes a peer would send, for streams that the server's own actions would not
// write, such as wrong counts or unusual end marks. Calls chain in the order the bytes are to
// stand.
struct PeerStream {
    std::vector<std::uint8_t> bytes;
    PeerStream& u8(std::uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    PeerStream& u32(std::uint32_t value)
    {
        // Lowest byte first: 0x80000000 goes out as 0, 0, 0, 0x80.
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
};

class ReplyActionsTest : public SharedTest::ActionWorld {
protected:
    // Gives the player two convoys and a trek with a cargo of its own. They are made before
    // startReplies(), so the tests can ask for the client's copies of them.
    void SetUp() override
    {
        ActionWorld::SetUp();
        first = convoy(lubeck.get(), player.get(), {ship(kCogType, nullptr, player.get())});
        second = convoy(visby.get(), player.get(), {ship(kSmallType, nullptr, player.get())});
        trek = Core::makeRef<Database::Trek>();
        trek->initialize(player.get(), 0, visby.get(), Core::makeRef<Database::GoodsContainer>().get(), 0);
        player->treks.push_back(trek);
    }
    // The slots are static and outlive the fixture. They are emptied before the base class takes
    // the world down, because the kept actions refer to records of that world.
    void TearDown() override
    {
        Shown<DbActionReplyConvoyContent>::s_last.reset();
        Shown<DbActionReplyTrekContent>::s_last.reset();
        Shown<DbActionReplyWorldinfo>::s_last.reset();
        ActionWorld::TearDown();
    }

    // Registers the recording classes for the replies whose contents the tests read back. The
    // speed and state replies are not among them: they are judged by what they change in the
    // client's world.
    TestSupport::ActionLoopback& startReplies()
    {
        auto& l = start();
        l.receiveQueue().add<Shown<DbActionReplyConvoyContent>>();
        l.receiveQueue().add<Shown<DbActionReplyTrekContent>>();
        l.receiveQueue().add<Shown<DbActionReplyWorldinfo>>();
        return l;
    }

    Core::RefPtr<Database::Convoy> first;
    Core::RefPtr<Database::Convoy> second;
    Core::RefPtr<Database::Trek> trek;
};

TEST_F(ReplyActionsTest, EachPendingContentValueIsSentOnce)
{
    first->cargo()->setCapacity(500);
    first->cargo()->setGoods(kTimber, 40, 1.0f);
    trek->cargo()->setGoods(kPitch, 7, 1.0f);
    // Leaves the second convoy with nothing pending, so the first reply is expected to list
    // exactly one record.
    second->cargo()->clearContentsChanged();
    auto& l = startReplies();
    // The same two questions are asked twice with no change of goods between them. The first round
    // takes 40 and 7, the second must come back empty.
    for (int ask = 0; ask < 2; ++ask) {
        auto* reply = new ServerDbUpdate<DbActionReplyConvoyContent>(player.get());
        reply->addAll();
        l.push(reply);
        auto* treks = new ServerDbUpdate<DbActionReplyTrekContent>(player.get());
        treks->addAll();
        l.push(treks);
        l.run();
        const ContentList& convoys = Shown<DbActionReplyConvoyContent>::s_last->entries();
        const ContentList& trekValues = Shown<DbActionReplyTrekContent>::s_last->entries();
        // Checked in both rounds: a reply with nothing to report still names its trader.
        EXPECT_EQ(Shown<DbActionReplyConvoyContent>::s_last->trader(), client(player.get()));
        if (ask == 0) {
            // An ASSERT, because the next line indexes the first record.
            ASSERT_EQ(convoys.records.size(), 1u);
            EXPECT_EQ(convoys.records[0].get(), client(first.get()));
            EXPECT_EQ(convoys.values, std::vector<std::uint32_t>{40});
            EXPECT_EQ(trekValues.values, std::vector<std::uint32_t>{7});
        } else {
            EXPECT_TRUE(convoys.records.empty()) << "the first reply took the pending values";
            EXPECT_TRUE(trekValues.values.empty());
        }
    }
}

TEST_F(ReplyActionsTest, AReplyForNoTraderIsTwoZeroWords)
{
    auto& l = startReplies();
    l.push(new ServerDbUpdate<DbActionReplyConvoyContent>(nullptr));
    const std::vector<std::uint8_t> stream = l.run();
    // The type byte 120, then four bytes of trader id and four of count, both zero.
    EXPECT_EQ(stream, (std::vector<std::uint8_t>{120, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Shown<DbActionReplyConvoyContent>::s_last->trader(), nullptr);
    EXPECT_TRUE(Shown<DbActionReplyConvoyContent>::s_last->entries().records.empty());
}

TEST_F(ReplyActionsTest, ChangedConditionsTravelAndApplyOnTheClient)
{
    auto& l = startReplies();
    first->setCondition(55);
    // Only the first convoy keeps a pending condition, so the second must not appear in the
    // stream.
    second->clearChangeBits();
    l.push(new ServerDbUpdate<DbActionReplyConvoyState>(player.get()));
    l.push(new ServerDbUpdate<DbActionReplyConvoyState>(nullptr));
    const std::vector<std::uint8_t> stream = l.run();
    // The first reply is a type byte, a convoy id of four bytes, its condition in one byte and a
    // closing id of four: 10 bytes. The reply without a trader is a type byte and the closing id:
    // 5 more.
    EXPECT_EQ(stream.size(), 1u + 4 + 1 + 4 + 1 + 4);
    EXPECT_EQ(client(first.get())->condition(), 55);
    // Applying the condition also marks it as changed on the client, while the convoy that was not
    // listed stays unmarked.
    EXPECT_NE(client(first.get())->changeBits() & Database::Convoy::kChangeCondition, 0u);
    EXPECT_EQ(client(second.get())->changeBits() & Database::Convoy::kChangeCondition, 0u);
    EXPECT_TRUE(l.sameSaveForms());

    // Any id of 0 or below ends the list; the next action follows.
    PeerStream peer;
    // Pairs of id and condition byte, closed by id 0. No condition byte follows the closing id, so
    // the next type byte comes straight after it.
    peer.u8(123).u32(second->id()).u8(70).u32(first->id()).u8(12).u32(0);
    // The count is in 16-bit units and leaves out the closing zero: 2 units for the text, then two
    // more zero bytes.
    peer.u8(124).u32(2).u8('o').u8(0).u8('k').u8(0).u8(0).u8(0);
    // Read as a signed number 0x80000000 is below zero, so it closes the list just as 0 does. The
    // first convoy now has two conditions in one stream, 12 and then 33, and the later one must
    // stand.
    peer.u8(123).u32(first->id()).u8(33).u32(0x80000000);
    const ActionStreamResult result = l.receiveQueue().deserializePeer(peer.bytes, l.clientTranslation());
    ASSERT_TRUE(result.ok()) << result.describe();
    l.receiveQueue().executeAll(l.clientContext());
    EXPECT_EQ(client(second.get())->condition(), 70);
    EXPECT_EQ(client(first.get())->condition(), 33) << "applied in stream order";
    EXPECT_EQ(Shown<DbActionReplyWorldinfo>::s_last->text(), u"ok");
}

// A player's convoy whose cargo capacity no longer matches its ships is recalculated on both
// sides; a merchant's is left as it stands.
TEST_F(ReplyActionsTest, ASpeedReplyRecalculatesThePlayersConvoys)
{
    auto merchants = convoy(visby.get(), merchant.get(), {ship(kSmallType, nullptr, merchant.get())});
    // Both traders are listed in the world, so the merchant's convoy is passed over for its
    // owner's kind and not because its owner could not be found.
    world->traders().push_back(player);
    world->traders().push_back(merchant);
    // Taken before the capacities are spoilt below; this is the value the recalculation has to
    // bring back.
    const std::uint32_t capacity = first->cargo()->capacity();
    for (Database::Convoy* stale : {first.get(), second.get(), merchants.get()}) {
        stale->cargo()->setCapacity(1);
    }
    auto& l = startReplies();

    // The loop variable only says what to expect. The first round sets the flag and the second
    // finds it set, because nothing in between takes it away.
    for (const bool flagSet : {false, true}) {
        SCOPED_TRACE(flagSet);
        // Clears what the previous round left, so the bits checked below come from this reply
        // alone.
        client(world.get())->clearChangeBits();
        // Spoilt again in each round: the second shows that the capacities are recalculated even
        // when the flag was already set.
        client(first.get())->cargo()->setCapacity(1);
        l.push(new ServerDbUpdate<DbActionReplyConvoySpeed>(world.get()));
        l.run();
        for (const Database::World* side : {world.get(), client(world.get())}) {
            EXPECT_EQ(side->stateFlags(), Database::World::kConvoySpeedsFlag);
        }
        EXPECT_EQ(client(world.get())->changeBits(), flagSet ? 0u : Database::World::kChangeStateFlags)
            << "a flag already set touches no change bit";
        EXPECT_EQ(client(first.get())->cargo()->capacity(), capacity);
        EXPECT_EQ(first->cargo()->capacity(), capacity);
        EXPECT_NE(client(second.get())->cargo()->capacity(), 1u);
        EXPECT_EQ(client(merchants.get())->cargo()->capacity(), 1u) << "not a player's convoy";
        EXPECT_TRUE(l.sameSaveForms());
    }

    // An unmapped world does nothing.
    PeerStream peer;
    // The type byte 122 and an id the client has no record for. The stream still reads without
    // error; the action simply has no world to work on when it is executed.
    peer.u8(122).u32(0x7FFF0000);
    client(first.get())->cargo()->setCapacity(1);
    ASSERT_TRUE(l.receiveQueue().deserializePeer(peer.bytes, l.clientTranslation()).ok());
    l.receiveQueue().executeAll(l.clientContext());
    EXPECT_EQ(client(first.get())->cargo()->capacity(), 1u);
}

TEST_F(ReplyActionsTest, WorldTextAndCountsBeyondTheBytes)
{
    auto& l = startReplies();
    l.push(new ServerDbUpdate<DbActionReplyWorldinfo>(u"Lübeck: 12 ships"));
    l.push(new ServerDbUpdate<DbActionReplyWorldinfo>(u""));
    const std::vector<std::uint8_t> stream = l.run();
    EXPECT_EQ(Shown<DbActionReplyWorldinfo>::s_last->text(), u"");
    // The first text has 16 units: type byte, count, 32 bytes of text and 2 of closing zero make
    // 39. The empty text still carries its count and closing zero, 7 bytes.
    EXPECT_EQ(stream.size(), 1u + 4 + 16 * 2 + 2 + 1 + 4 + 2);

    PeerStream text;
    // Claims 1000 units, but only the four bytes of two letters follow.
    text.u8(124).u32(1000).u32(0x00410041);
    PeerStream content;
    // Claims 100 pairs of eight bytes each, 800 bytes in all, and supplies a single pair.
    content.u8(120).u32(player->id()).u32(100).u32(first->id()).u32(5);
    PeerStream negative;
    // The count is -1 when read as signed. It is taken as an empty list, unlike the counts above,
    // which are refused.
    negative.u8(121).u32(player->id()).u32(0xFFFFFFFF);
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>& stream;
        ActionStreamError error;
    };
    const Case cases[] = {
        {"a text longer than the stream", text.bytes, ActionStreamError::CountTooLarge},
        {"more pairs than the stream holds", content.bytes, ActionStreamError::CountTooLarge},
        {"a negative count reads as none", negative.bytes, ActionStreamError::None},
    };
    for (const Case& c : cases) {
        const ActionStreamResult result = l.receiveQueue().deserializePeer(c.stream, l.clientTranslation());
        EXPECT_EQ(result.error(), c.error) << c.what;
        // Executed after refused streams too, to show that nothing left from them does harm, and
        // so that each case starts on a drained queue.
        l.receiveQueue().executeAll(l.clientContext());
    }
}

} // namespace
