// The network proxy's mute buttons of other players over a voice channel that is really open:
// two voice parties on 127.0.0.1, the client's the first, another player's the second.
#include "../ClientDataDouble.h"
#include "client/Ui/UiProxyNet.h"
#include "services/gui/GuiMovieBase.h"
#include "services/integration/Voice/VoiceFixture.h"
#include "support/ServerAccessDouble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace {

using Client::UiProxyNet;

// These are ids of game connections, not of voice connections. VoiceServer translates between the
// two, and the host's id never gets an entry in its map.
constexpr std::uint64_t kHostGuid = 0x0101;
constexpr std::uint64_t kTalkerGuid = 0x0303;
constexpr std::uint64_t kSilentGuid = 0x0404;

// The game's connections and their voice connections, as the game object maps them.
class VoiceServer final : public TestSupport::ServerAccessDouble {
public:
    // The argument is both input and output: it arrives as a game connection's guid and leaves as
    // the voice guid. A miss returns false and leaves it unchanged, while an entry holding 0 still
    // returns true with guid 0.
    bool getVoiceGuid(std::uint64_t& guid) override
    {
        const auto found = voiceGuids.find(guid);
        if (found == voiceGuids.end()) {
            return false;
        }
        guid = found->second;
        return true;
    }
    std::map<std::uint64_t, std::uint64_t> voiceGuids;
};

class VoiceClient final : public ClientTest::ClientDataDouble {
public:
    Integration::Voice_Win32* getVoice() override { return voice; }
    // Borrowed from a Party, which keeps ownership; null until a test sets it.
    Integration::Voice_Win32* voice = nullptr;
};

class NetVoiceTest : public VoiceTest::VoiceFixture {
protected:
    // An ASSERT failure here returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void connectPair()
    {
        ASSERT_TRUE(own->voice->init(own->settings()));
        ASSERT_TRUE(other->voice->init(other->settings()));
        admitPorts(*own, {other->port});
        admitPorts(*other, {own->port});
        ASSERT_TRUE(own->voice->getSystem()->connectToServer("127.0.0.1", other->port));
        // Only own starts the connection, so the wait covers both ends before any flag is read.
        ASSERT_TRUE(until([&] { return own->voice->hasActiveChannel() && other->voice->hasActiveChannel(); },
                          {own.get(), other.get()}));
    }
    static Shared::ClientInfo peer(std::uint64_t guid)
    {
        Shared::ClientInfo info;
        info.peerId = guid;
        return info;
    }

    // The parties are declared before client and so destroyed after it, which keeps its raw voice
    // pointer valid.
    std::unique_ptr<VoiceTest::Party> own = party();
    std::unique_ptr<VoiceTest::Party> other = party();
    VoiceServer server;
    VoiceClient client;
};

TEST_F(NetVoiceTest, MutingAnotherPlayerSetsHisVoiceChannelsFlagOnly)
{
    ASSERT_NO_FATAL_FAILURE(connectPair());
    server.voiceGuids[kTalkerGuid] = other->guid();
    server.voiceGuids[kSilentGuid] = 0; // no voice connection yet
    client.serverAccess = &server;
    client.voice = own->voice.get();
    UiProxyNet net;
    net.setClient(&client);
    // Slots 0, 2 and 3 are filled; slot 1 stays empty.
    net.onClientInfo(peer(kHostGuid), 0, 4);
    net.onClientInfo(peer(kTalkerGuid), 2, 4);
    net.onClientInfo(peer(kSilentGuid), 3, 4);

    EXPECT_FALSE(net.isPlayerMuted(2));
    net.setPlayerMuted(2, true);
    // The flag is looked up by the voice guid, so this also proves that kTalkerGuid was
    // translated.
    EXPECT_TRUE(own->voice->getPeerFlag(other->guid()));
    EXPECT_TRUE(net.isPlayerMuted(2));
    EXPECT_FALSE(net.isPlayerMuted(0)) << "the host has no voice connection";
    EXPECT_FALSE(other->voice->getPeerFlag(own->guid())) << "the other side hears on";

    // Slot 0 fails the guid lookup, 3 maps to guid 0, 1 is empty and 9 was never announced.
    for (const std::uint8_t slot : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{3}, std::uint8_t{9}}) {
        net.setPlayerMuted(slot, true); // without a voice connection, an empty or unknown slot
        EXPECT_FALSE(net.isPlayerMuted(slot)) << int(slot);
    }
    // The ignored requests must leave the talker's mute in place.
    EXPECT_TRUE(net.isPlayerMuted(2));

    net.setPlayerMuted(2, false);
    EXPECT_FALSE(own->voice->getPeerFlag(other->guid()));
    EXPECT_FALSE(net.isPlayerMuted(2));
    net.reset();
}

} // namespace
