/*
 * Runs voice services against each other over real loopback connections and follows a tone from
 * one party's recording ring to the other's playback. connectPair() does the shared setup: start
 * both, let them admit each other's port, connect one to the other and wait for the channel.
 * Everything advances through update() calls made by the test, so a party that is not updated does
 * not take part. The later tests cover muting, a refused stranger and the reconnect through a
 * lobby after a lost connection.
 */
#include "VoiceFixture.h"

#include "network/GuidMessage.h"
#include "network/NetMessage.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/lobby/LobbyServer.h"

#include <algorithm>
#include <cstdlib>

namespace {

using VoiceTest::Party;

// Counts the voice frames a peer sends.
class SentFrames : public net::PluginInterface2 {
public:
    void OnSend(const unsigned char* data, unsigned int length, net::RakNetGUID) override
    {
        // The length is tested first so that an empty message is not read; the conditional applies
        // to the whole `&&` expression.
        count += length > 0 && data[0] == net::ID_RAKVOICE_DATA ? 1 : 0;
    }
    int count = 0;
};

class VoiceLoopbackTest : public VoiceTest::VoiceFixture {
protected:
    // Two parties that admit each other, with a voice channel open between them and voice
    // activity detection off (a tone is sent whole).
    void connectPair()
    {
        // These ASSERTs leave only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(a->voice->init(a->settings()));
        ASSERT_TRUE(b->voice->init(b->settings()));
        // Possible only after both inits, which fill in the ports.
        admitPorts(*a, {b->port});
        admitPorts(*b, {a->port});
        a->voice->plugin().setVoiceActivityDetection(false);
        b->voice->plugin().setVoiceActivityDetection(false);
        // One side connects; the channel then has to open on both.
        ASSERT_TRUE(a->voice->getSystem()->connectToServer("127.0.0.1", b->port));
        ASSERT_TRUE(until([&] { return a->voice->hasActiveChannel() && b->voice->hasActiveChannel(); },
                          {a.get(), b.get()}));
        EXPECT_TRUE(a->voice->plugin().isChannelActive(b->guid()));
        EXPECT_TRUE(b->voice->plugin().isChannelActive(a->guid()));
    }

    SentFrames sent; // outlives the parties' peers
    std::unique_ptr<Party> a = party();
    std::unique_ptr<Party> b = party();
};

TEST_F(VoiceLoopbackTest, RecordedToneIsHeardByThePeer)
{
    ASSERT_NO_FATAL_FAILURE(connectPair());
    // One request answered by one reply opens the channel at both ends.
    EXPECT_EQ(reportsContaining("Got new channel request"), 1);
    EXPECT_EQ(reportsContaining("Got new channel reply"), 1);
    a->voice->setTalking(true);
    // The flag sticks because the channel is open; without one it would be dropped.
    b->voice->setPeerFlag(a->guid(), true);
    EXPECT_TRUE(b->voice->getPeerFlag(a->guid()));

    std::uint32_t captured = 0;
    int loudest = 0;
    // Each round captures 1024 samples at a, plays 1024 at b and then updates both, so sound
    // recorded in one round is heard in a later one. The loop ends at the first sample above 1000,
    // well below the tone's peak of 8000 to allow for the lossy codec.
    const bool heard = until([&] { return loudest > 1000; }, {a.get(), b.get()}, [&] {
        a->ring->capture(0, tone(captured));
        captured += 1024;
        for (const std::int16_t sample : b->ring->play(1024)) {
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
    });
    EXPECT_TRUE(heard) << "loudest sample heard: " << loudest;
}

TEST_F(VoiceLoopbackTest, MutedOrSilentSendsNothingWhileTheRecordPositionMovesOn)
{
    ASSERT_NO_FATAL_FAILURE(connectPair());
    a->voice->getSystem()->attachPlugin(&sent);
    struct Case {
        bool muted;
        bool talking;
        bool sends;
    };
    // Frames go out only when unmuted and talking. That case comes last, so none of its frames can
    // be counted in a silent one.
    const Case cases[] = {{false, false, false}, {true, true, false}, {true, false, false}, {false, true, true}};
    std::uint32_t captured = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "muted " << c.muted << ", talking " << c.talking);
        a->voice->setMicMuted(c.muted);
        a->voice->setTalking(c.talking);
        sent.count = 0;
        for (int frame = 0; frame < 3; ++frame) {
            a->ring->capture(0, tone(captured));
            captured += 1024;
            // Updating a alone is enough, since frames are counted as they are sent.
            a->voice->update();
            // The recording ring holds 4096 samples, four buffers of 1024, so the position runs
            // 1024, 2048, 3072, 0 and starts over. It has to advance in the silent cases too, or
            // old sound would be waiting when talking starts.
            EXPECT_EQ(a->voice->adapter().lastRecordPosition(), captured % 4096);
        }
        EXPECT_EQ(sent.count > 0, c.sends) << sent.count << " frames sent";
    }
}

TEST_F(VoiceLoopbackTest, PeersTheGameDoesNotKnowAreTurnedAway)
{
    ASSERT_TRUE(b->voice->init(b->settings()));
    admitPorts(*b, {1}); // nobody here
    std::unique_ptr<Party> stranger = party();
    ASSERT_TRUE(stranger->voice->init(stranger->settings()));
    // The stranger does admit b, so the refusal can only come from b.
    admitPorts(*stranger, {b->port});
    struct Flag {
        bool set = false;
        void on(const Core::Message&) { set = true; }
    } closed;
    // Connected before the connection attempt so that the closing message cannot be missed.
    const Core::MessageQueue::ConnectionRef onClosed = stranger->voice->getSystem()->queue().connect(
        Network::NetMessage::key(Network::NetMessage::kDisconnected, stranger->voice->getSystem()->channel()), &closed,
        &Flag::on);
    ASSERT_TRUE(stranger->voice->getSystem()->connectToServer("127.0.0.1", b->port));
    ASSERT_TRUE(until([&] { return closed.set; }, {b.get(), stranger.get()}));
    EXPECT_FALSE(b->voice->hasActiveChannel());
    EXPECT_FALSE(stranger->voice->hasActiveChannel());
    // The stranger is turned away before a channel request gets through.
    EXPECT_EQ(reportsContaining("Got new channel request"), 0);
}

TEST_F(VoiceLoopbackTest, ALostVoiceConnectionPunchesThroughToThatPeerAgain)
{
    net::LobbyServer lobby;
    net::LobbyServer::Settings lobbySettings;
    // Port 0 lets the system choose a free port; lobby.port() gives the actual one once the lobby
    // has started.
    lobbySettings.port = 0;
    lobbySettings.bindAddress = "127.0.0.1";
    ASSERT_TRUE(lobby.start(lobbySettings));
    Integration::Voice::Settings settings = a->settings();
    settings.punchthroughPort = lobby.port();
    ASSERT_TRUE(a->voice->init(settings));

    // Uses the upper and lower 32 bits, so a guid cut short on the way to the punch-through
    // manager would not match.
    constexpr std::uint64_t kLostPeer = 0x1234567890ABCDEFull;
    Network::GuidMessage lost(Network::NetMessage::kConnectionLost, kLostPeer);
    // Posted by hand: no such peer was ever connected, and the service has only the message to go
    // by.
    a->voice->getSystem()->postMessage(lost);
    Network::System& system = *a->voice->getSystem();
    // The lobby runs on this thread as well, so it is updated in every round.
    ASSERT_TRUE(until([&] { return system.getConnectionState(true) == Network::System::kConnected; }, {a.get()},
                      [&] { lobby.update(); }));
    EXPECT_EQ(system.punchthroughManager().target(), kLostPeer);
    EXPECT_EQ(reportsContaining("connection lost detected. Try to reconnect."), 1);
    // The client goes first, while its lobby is still running.
    a.reset();
    lobby.shutdown();
}

} // namespace
