/*
 * Pins the byte form of five actions that a server sends to its clients, and checks that the
 * client side reads the same values back. An action goes through write, which serializes it in a
 * queue of its own, and then through readBack, which feeds the stream to the fixture's receive
 * queue and returns the action found there. SetUp has to register the types with that queue first.
 * Two further tests work on ClientInfo and ServerInfo directly, without a queue.
 */
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/DbAction/Net/ServerInfo.h"

#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/Sync/Translation.h"
#include "support/ActionQueueDoubles.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Shared::Sv2ClActionType;

Core::WideString wide(const char* text)
{
    Core::WideString s;
    s.assignUtf8(text);
    return s;
}

class NetActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.add<Shared::DbActionNetClient>();
        client.add<Shared::DbActionNetChat>();
        client.add<Shared::DbActionNetKick>();
        client.add<Shared::DbActionNetServer>();
        client.add<Shared::DbActionNetServerInfo>();
    }

    // Callers pass a newly created action and do not touch it again. The stream starts with the
    // action's type byte; no count or header stands before it.
    Bytes write(Shared::Sv2ClAction* action)
    {
        Shared::Sv2ClActionQueue queue;
        queue.append(action);
        Bytes stream;
        queue.serialize(ids, stream);
        return stream;
    }

    // Reads a stream of one action, checked as from a peer.
    template <class A>
    const A& readBack(const Bytes& stream)
    {
        // Empties the queue so that exactly one action is expected in it. A reference from an
        // earlier readBack must not be used after this call.
        client.clear();
        const Shared::ActionStreamResult result = client.deserializePeer(stream, ids);
        EXPECT_TRUE(result.ok()) << result.describe();
        EXPECT_EQ(client.size(), 1u);
        // Stands in when the action has another type or the queue is empty. The caller then gets a
        // valid default action, and the test fails in its comparisons instead of following a null
        // pointer. It is static because a reference to it is returned.
        static const A none;
        const auto* action = dynamic_cast<const A*>(client.head());
        return action != nullptr ? *action : none;
    }

    // Declared before the queue, so it is built before it and destroyed after it.
    TestSupport::FreshSingletons singletons; // the archive walkers of the client entry
    Shared::Translation ids;
    TestSupport::ReceiveQueue<Sv2ClActionType> client;
};

TEST_F(NetActionsTest, ChatTravelsAsSenderZeroByteAndText)
{
    const Bytes stream = write(new Shared::DbActionNetChat(2, wide("abc")));
    // Behind the type byte 0xA8 come the sender, a zero byte and a 32-bit count of 4, which is
    // three characters and the closing zero. Each character takes two bytes, low byte first.
    EXPECT_EQ(stream, (Bytes{0xA8, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0x00, 0x00}));
    const auto& chat = readBack<Shared::DbActionNetChat>(stream);
    EXPECT_EQ(chat.sender(), 2);
    EXPECT_EQ(chat.text(), wide("abc"));
    EXPECT_FALSE(chat.executeAtOnce());
    EXPECT_EQ(ids.size(), 0u) << "no record reference";
}

TEST_F(NetActionsTest, ClientEntryTravelsByteForByte)
{
    Shared::ClientInfo info;
    // Eight different bytes make the byte order visible: the stream holds them from 8 down to 1.
    info.peerId = 0x0102030405060708;
    info.name = wide("Jo");
    info.traderId = 0x11;
    info.avatar = 3;
    info.ping = 0x22;
    info.speedFlag = 1;
    info.observing = 1;
    info.tradeTown = 7;
    info.voice = 0x33;
    info.valueH = 0x44;
    const Bytes stream = write(new Shared::DbActionNetClient(info, 1, 2));
    EXPECT_EQ(stream, (Bytes{167, 1, 2, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 3, 0, 0, 0, 'J', 0, 'o', 0, 0, 0,
                             0x11, 0, 0, 0, 3, 0x22, 0, 0, 0, 1, 1, 7, 0x33, 0, 0, 0, 0x44, 0, 0, 0}));
    const auto& action = readBack<Shared::DbActionNetClient>(stream);
    EXPECT_EQ(action.slot(), 1);
    EXPECT_EQ(action.slotCount(), 2);
    EXPECT_EQ(action.client(), info);
}

TEST_F(NetActionsTest, AnEmptyNameTravelsAsCountOneAndLeavesTheReadersName)
{
    Shared::ClientInfo sent;
    Bytes bytes;
    {
        // The inner block ends the archive and its writer before the bytes are examined.
        kit::ArrayStreamWriter sink(bytes);
        Serialization::BinaryOutArchive out(sink);
        Shared::saveNetClientInfo(out, sent);
    }
    // Between the 4 bytes of the count and the 4 of the trader id there is nothing: the count says
    // 1, but not even a closing zero is written for an empty name.
    EXPECT_EQ(bytes.size(), 8u + 1 + 4 + 4 + 1 + 4 + 3 + 4 + 4);
    // The count lies behind the 8 bytes of the peer id and one zero byte, so its low byte has
    // index 9.
    EXPECT_EQ(bytes[9], 1);

    Shared::ClientInfo received;
    // Both members are filled beforehand to tell them apart: the name survives the load, while the
    // avatar is overwritten by the sender's default.
    received.name = wide("kept");
    received.avatar = 9;
    kit::MemoryStreamReader source(bytes.data(), bytes.size());
    Serialization::BinaryInArchive in(source, Serialization::ReadMode::Checked);
    Shared::loadNetClientInfo(in, received);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(received.name, wide("kept"));
    EXPECT_EQ(received.avatar, Shared::ClientInfo::kNoAvatar);
    // Had the reader taken a character for the count of 1, the members behind the name would have
    // shifted and the data run short.
    EXPECT_EQ(in.remaining(), 0u);
}

TEST_F(NetActionsTest, SetNameResetsTheEntry)
{
    Shared::ClientInfo info;
    info.peerId = 5;
    info.avatar = 2;
    info.ping = 40;
    info.tradeTown = 1;
    info.setName(u"Ann", 3);
    Shared::ClientInfo expected;
    expected.name = wide("Ann");
    // Only the name differs from a new entry, so setName also puts peer id, avatar, ping and town
    // back to their defaults.
    EXPECT_EQ(info, expected);
}

TEST_F(NetActionsTest, KickAndServerEntryTravelByteForByte)
{
    Bytes stream = write(new Shared::DbActionNetKick(0x8877665544332211, 0));
    EXPECT_EQ(stream, (Bytes{169, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0}));
    EXPECT_EQ(readBack<Shared::DbActionNetKick>(stream).peerId(), 0x8877665544332211u);

    stream = write(new Shared::DbActionNetServer(1, 3, -2, 9, "10.0.0.1", true));
    // After the type byte come three 32-bit numbers, of which -2 is FE FF FF FF, then 9 as a
    // 64-bit number, the text with its closing zero, and the flag.
    EXPECT_EQ(stream, (Bytes{170, 1, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0, 0, 0, 0, 0,
                             '1', '0', '.', '0', '.', '0', '.', '1', 0, 1}));
    const auto& entry = readBack<Shared::DbActionNetServer>(stream);
    EXPECT_EQ(entry.entryId(), -2);
    EXPECT_EQ(entry.text(), "10.0.0.1");
    EXPECT_TRUE(entry.flag());

    // An empty text is a single zero byte; a text with a zero byte ends there; any flag byte but
    // 0 is true.
    stream = write(new Shared::DbActionNetServer(0, 1, 0, 0, std::string("ab\0cd", 5), false));
    EXPECT_EQ(Bytes(stream.end() - 4, stream.end()), (Bytes{'a', 'b', 0, 0}));
    stream = write(new Shared::DbActionNetServer(0, 1, 0, 0, "", false));
    EXPECT_EQ(stream.size(), 1u + 4 + 4 + 4 + 8 + 1 + 1);
    stream.back() = 7;
    const auto& empty = readBack<Shared::DbActionNetServer>(stream);
    EXPECT_EQ(empty.text(), "");
    EXPECT_TRUE(empty.flag());

    // Flag and closing zero are removed, leaving 1 + 12 + 8 = 21 bytes, so the stream ends exactly
    // where the text should begin.
    stream.pop_back();
    stream.pop_back(); // no zero byte left for the text
    EXPECT_EQ(client.deserializePeer(stream, ids).error(), Shared::ActionStreamError::ShortRead);
}

TEST_F(NetActionsTest, ServerInfoTravelsBehindItsMarkerWhichIsIgnored)
{
    Shared::ServerWorldFigures world;
    world.worldTime = 0x1234;
    world.modeByte = 1;
    world.flagWord = 0x4; // difficulty 2
    world.playerTraders.push_back({1000, 2, 5, 1, 3, 4, 6});
    Bytes stream = write(new Shared::DbActionNetServerInfo(77, &world, wide("G"), 2, 1, true, 0));
    EXPECT_EQ(stream, (Bytes{171, 0xBE, 0xBA, 0x05, 0xB1, 77, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'G', 0, 0, 0,
                             0x34, 0x12, 0, 0, 0xE8, 0x03, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0,
                             3, 4, 6, 2, 2, 1, 1, 2, 0, 1}));
    // A copy and not a reference, because the next readBack clears the queue that holds the
    // action.
    const Shared::ServerInfo sent = readBack<Shared::DbActionNetServerInfo>(stream).info();

    // Bytes 1 to 4 are the marker behind the type byte. With other values there, the rest must
    // still read the same.
    for (std::size_t i = 1; i <= 4; ++i) {
        stream[i] = 0x5A;
    }
    const auto& info = readBack<Shared::DbActionNetServerInfo>(stream);
    EXPECT_EQ(info.requestNumber(), 77u);
    EXPECT_EQ(info.info(), sent);
}

TEST_F(NetActionsTest, ServerInfoTakesTheLastPlayerTraderAndAddsTheShips)
{
    Shared::ServerWorldFigures world;
    world.worldTime = 512;
    world.modeByte = 3;
    // The difficulty is 1 for 0x2 and 2 for 0x4, so it sits one bit up; 0x8 must not leak into it.
    world.flagWord = 0x2 | 0x8; // difficulty 1, activity bits beside it
    world.playerTraders.push_back({100, 2, 4, 1, 0x102, 3, 5});
    world.playerTraders.push_back({250, 1, 2, 3, 1, 255, 9});

    Shared::ServerInfo info;
    info.keptFlag = 1;
    info.fill(&world, wide("Hanse"), 2, 4, false, 7);
    EXPECT_EQ(info.name, wide("Hanse"));
    EXPECT_EQ(info.worldTime, 512u);
    EXPECT_EQ(info.money, 250);
    EXPECT_EQ(info.rank, 9);
    EXPECT_EQ(info.convoys, 1u);
    EXPECT_EQ(info.offices, 1);
    EXPECT_EQ(info.homeTown, 255);
    // Ships are summed over both traders from their third and fourth figures, whereas money, rank,
    // convoys, offices and town come from the last trader alone.
    EXPECT_EQ(info.ships, 4u + 1 + 2 + 3);
    EXPECT_EQ(info.players, 2);
    EXPECT_EQ(info.hostAvatar, 4);
    EXPECT_EQ(info.state, Shared::ServerInfo::FilledFromWorld);
    EXPECT_EQ(info.worldByte, 3);
    EXPECT_EQ(info.worldBits, 1);
    EXPECT_EQ(info.keptFlag, 1);
    EXPECT_EQ(info.flag, 0);

    world.playerTraders.pop_back(); // offices keep their low 8 bits
    info.keptFlag = 5;
    info.fill(&world, wide("Hanse"), 2, 4, true, 7);
    // The first trader is now the last one, and 0x102 cut to 8 bits is 2.
    EXPECT_EQ(info.offices, 2);
    // A true flag resets the kept flag from 5 to 0; the call with false above left it at 1.
    EXPECT_EQ(info.keptFlag, 0);
    EXPECT_EQ(info.flag, 1);

    Shared::ServerInfo alone;
    alone.worldByte = 6;
    alone.fill(nullptr, wide("Solo"), 1, 255, false, 7);
    EXPECT_EQ(alone.state, Shared::ServerInfo::FilledWithoutWorld);
    // Without a world the rank is the last argument. With a world that argument was also 7, but
    // the trader's rank 9 won.
    EXPECT_EQ(alone.rank, 7);
    EXPECT_EQ(alone.homeTown, 255);
    EXPECT_EQ(alone.ships, 0u);
    EXPECT_EQ(alone.worldByte, 6) << "without a world the world's fields stay";
}

} // namespace
