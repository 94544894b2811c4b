#pragma once
// The voice plug-in of a network system: voice channels to single peers, opened on request and
// answer; recorded frames are Speex-encoded and sent unsequenced on the voice channel of the
// connection, received frames are decoded and mixed for playback.
//
// Wire (the first byte is the identifier):
//   47 open request, 48 open reply: the sender's sample rate (u32, little-endian)
//   49 close: nothing more
//   50 voice data: one encoded frame (1 .. SpeexDecoder::kMaxFrameBytes bytes)

#include "platform/net/PluginInterface2.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace audio {
class SpeexDecoder;
class SpeexEncoder;
} // namespace audio

namespace Integration {

class RakVoice : public net::PluginInterface2 {
public:
    // The ordering channel (and the connection's channel) that voice data travels on.
    static constexpr char kVoiceChannel = 1;
    static constexpr int kDefaultEncoderComplexity = 2;
    // Whether voice may be exchanged with a peer: the owner admits the peers it plays with.
    using PeerCheck = std::function<bool(std::uint64_t guid, const net::SystemAddress& address)>;

    RakVoice();
    ~RakVoice() override;

    // Buffers of `bufferSizeBytes` bytes of 16-bit samples at the rate: what sendFrame takes and
    // receiveFrame gives. False for a rate of 0 or an odd or empty buffer size.
    bool init(std::uint32_t sampleRate, std::uint32_t bufferSizeBytes);
    // Closes every channel and drops the buffers.
    void deinit();
    std::uint32_t getSampleRate() const { return m_sampleRate; }
    std::uint32_t getBufferSizeBytes() const { return m_bufferSizeBytes; }

    void setPeerCheck(PeerCheck check) { m_peerCheck = std::move(check); }
    // Asks the peer for a voice channel; false when the peer is not admitted or nothing was sent.
    bool requestVoiceChannel(std::uint64_t guid);
    void closeVoiceChannel(std::uint64_t guid);
    // Whether any channel has been answered (opened on both sides).
    bool isAnyChannelActive() const;
    bool isChannelActive(std::uint64_t guid) const;

    // Adds one buffer of samples for the peer; every whole codec frame gathered is sent. False when
    // no channel to the peer is open.
    bool sendFrame(std::uint64_t guid, std::span<const std::int16_t> samples);
    // Fills the buffer with the received voices mixed (silence where none arrived).
    void receiveFrame(std::span<std::int16_t> out);

    // The flag kept with a peer's channel; false (and nothing set) without a channel.
    bool getPeerFlag(std::uint64_t guid) const;
    void setPeerFlag(std::uint64_t guid, bool flag);

    bool isNoiseFilterOn() const { return m_noiseFilter; }
    void setNoiseFilter(bool on);
    bool isVoiceActivityDetectionOn() const { return m_voiceActivityDetection; }
    void setVoiceActivityDetection(bool on);
    bool isVariableBitRateOn() const { return m_variableBitRate; }
    void setVariableBitRate(bool on);
    int getEncoderComplexity() const { return m_encoderComplexity; }
    // Values of 10 and more are ignored.
    void setEncoderComplexity(int complexity);

    net::PluginReceiveResult OnReceive(net::Packet* packet) override;
    void OnClosedConnection(const net::SystemAddress& address, net::RakNetGUID guid,
                            net::PI2_LostConnectionReason reason) override;
    void OnRakPeerShutdown() override;

private:
    struct Channel;

    bool admitted(std::uint64_t guid, const net::SystemAddress& address) const;
    Channel& openChannel(std::uint64_t guid, bool active);
    void configure(Channel& channel) const;
    bool sendControl(std::uint8_t identifier, std::uint64_t guid, bool withRate);
    net::PluginReceiveResult onOpenRequest(const net::Packet& packet);
    net::PluginReceiveResult onOpenReply(const net::Packet& packet);
    net::PluginReceiveResult onClose(const net::Packet& packet);
    void onData(const net::Packet& packet);

    std::uint32_t m_sampleRate = 0;
    std::uint32_t m_bufferSizeBytes = 0;
    std::map<std::uint64_t, std::unique_ptr<Channel>> m_channels;
    PeerCheck m_peerCheck;
    bool m_noiseFilter = false;
    bool m_voiceActivityDetection = true;
    bool m_variableBitRate = false;
    int m_encoderComplexity = kDefaultEncoderComplexity;
};

} // namespace Integration
