/*
 * Carries voice between peers, with one Channel of codecs and sample queues for each guid in
 * m_channels. After init has set the rate, requestVoiceChannel sends it and keeps an inactive
 * channel; the other side's onOpenRequest opens its own and answers, and onOpenReply makes ours
 * active. From then on sendFrame encodes and sends whole frames, onData decodes arriving ones into
 * a queue, and receiveFrame mixes the queues of all channels into one buffer. A close message, a
 * lost connection or a shutdown drops the channel with whatever was still queued.
 */
#include "services/integration/Voice/RakVoice.h"

#include "platform/audio/SpeexCodec.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/PacketPriority.h"
#include "platform/net/RakPeerInterface.h"

#include <algorithm>
#include <limits>

namespace Integration {

namespace {

// The identifier and the four rate bytes that sendControl appends. Callers compare the length with
// this before readRate, which checks nothing itself.
constexpr std::size_t kRateMessageSize = 5;

std::uint32_t readRate(const net::Packet& packet)
{
    // Low byte first, as sendControl writes it: 48000 arrives as 80 BB 00 00.
    return static_cast<std::uint32_t>(packet.data[1]) | static_cast<std::uint32_t>(packet.data[2]) << 8 |
           static_cast<std::uint32_t>(packet.data[3]) << 16 | static_cast<std::uint32_t>(packet.data[4]) << 24;
}

} // namespace

struct RakVoice::Channel {
    Channel(std::uint32_t rate) : encoder(rate), decoder(rate) {}

    bool active = false; // answered: frames go both ways
    // Only stored for getPeerFlag and setPeerFlag; sending and mixing do not look at it.
    bool flag = false;
    audio::SpeexEncoder encoder;
    audio::SpeexDecoder decoder;
    std::vector<std::int16_t> outgoing; // samples waiting for a whole codec frame
    std::deque<std::int16_t> incoming;  // decoded, waiting to be mixed
};

RakVoice::RakVoice() = default;
RakVoice::~RakVoice() = default;

bool RakVoice::init(std::uint32_t sampleRate, std::uint32_t bufferSizeBytes)
{
    // Samples are 16 bits wide, so an odd byte count could not hold whole ones.
    if (sampleRate == 0 || bufferSizeBytes == 0 || bufferSizeBytes % 2 != 0) {
        return false;
    }
    // Closes channels whose codecs were made for the earlier rate. It also zeroes both settings,
    // so it has to run before they are assigned.
    deinit();
    m_sampleRate = sampleRate;
    m_bufferSizeBytes = bufferSizeBytes;
    return true;
}

void RakVoice::deinit()
{
    if (rakPeerInterface != nullptr) {
        for (const auto& [guid, channel] : m_channels) {
            sendControl(net::ID_RAKVOICE_CLOSE_CHANNEL, guid, false);
        }
    }
    m_channels.clear();
    // A rate of 0 makes requestVoiceChannel and onOpenRequest refuse until the next init.
    m_sampleRate = 0;
    m_bufferSizeBytes = 0;
}

bool RakVoice::admitted(std::uint64_t guid, const net::SystemAddress& address) const
{
    // With no peer check set, nobody is admitted.
    return m_peerCheck && m_peerCheck(guid, address);
}

RakVoice::Channel& RakVoice::openChannel(std::uint64_t guid, bool active)
{
    // A new guid gets an empty pointer here that is filled at once, so the other methods can use
    // the entries without a null test. An existing channel keeps its codecs and queues.
    std::unique_ptr<Channel>& channel = m_channels[guid];
    if (!channel) {
        channel = std::make_unique<Channel>(m_sampleRate);
        configure(*channel);
    }
    // Asking again for a channel that is already active must not turn it back into a waiting one.
    channel->active = channel->active || active;
    return *channel;
}

void RakVoice::configure(Channel& channel) const
{
    channel.encoder.setComplexity(m_encoderComplexity);
    channel.encoder.setVariableBitRate(m_variableBitRate);
    channel.encoder.setVoiceActivityDetection(m_voiceActivityDetection);
    channel.encoder.setNoiseSuppression(m_noiseFilter);
}

bool RakVoice::sendControl(std::uint8_t identifier, std::uint64_t guid, bool withRate)
{
    if (rakPeerInterface == nullptr) {
        return false;
    }
    std::vector<char> bytes{static_cast<char>(identifier)};
    if (withRate) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((m_sampleRate >> shift) & 0xFF));
        }
    }
    return rakPeerInterface->Send(bytes.data(), static_cast<int>(bytes.size()), net::HIGH_PRIORITY,
                                  net::RELIABLE_ORDERED, 0, net::RakNetGUID(guid), false) != 0;
}

bool RakVoice::requestVoiceChannel(std::uint64_t guid)
{
    // The interface is tested before it is used to find the address that the peer check wants.
    if (m_sampleRate == 0 || rakPeerInterface == nullptr ||
        !admitted(guid, rakPeerInterface->GetSystemAddressFromGuid(net::RakNetGUID(guid)))) {
        return false;
    }
    if (!sendControl(net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST, guid, true)) {
        return false;
    }
    // Made only after the request was accepted for sending; otherwise a channel would wait for an
    // answer to a message that never left.
    openChannel(guid, false);
    return true;
}

void RakVoice::closeVoiceChannel(std::uint64_t guid)
{
    // The peer is told only if there was a channel, so closing twice sends one message.
    if (m_channels.erase(guid) != 0) {
        sendControl(net::ID_RAKVOICE_CLOSE_CHANNEL, guid, false);
    }
}

bool RakVoice::isAnyChannelActive() const
{
    return std::any_of(m_channels.begin(), m_channels.end(), [](const auto& entry) { return entry.second->active; });
}

bool RakVoice::isChannelActive(std::uint64_t guid) const
{
    const auto found = m_channels.find(guid);
    return found != m_channels.end() && found->second->active;
}

bool RakVoice::sendFrame(std::uint64_t guid, std::span<const std::int16_t> samples)
{
    const auto found = m_channels.find(guid);
    // Samples for a channel not yet answered are refused rather than queued, so old speech does
    // not burst out once it opens.
    if (found == m_channels.end() || !found->second->active || rakPeerInterface == nullptr) {
        return false;
    }
    Channel& channel = *found->second;
    channel.outgoing.insert(channel.outgoing.end(), samples.begin(), samples.end());
    const std::size_t frame = channel.encoder.frameSize();
    std::size_t used = 0;
    std::vector<std::uint8_t> encoded;
    // Only whole frames are encoded and the rest waits for the next call: with a frame of 160 and
    // 400 samples waiting, two frames go and 80 samples stay.
    for (; channel.outgoing.size() - used >= frame; used += frame) {
        if (!channel.encoder.encode(std::span<const std::int16_t>(channel.outgoing).subspan(used, frame), encoded)) {
            // The loop still steps past the frame, so its samples are dropped and not tried again.
            continue; // no speech in this frame
        }
        std::vector<char> bytes{static_cast<char>(net::ID_RAKVOICE_DATA)};
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        // Voice goes unreliable, so a lost packet is not sent again, unlike the control messages,
        // which must arrive and in order.
        rakPeerInterface->Send(bytes.data(), static_cast<int>(bytes.size()), net::HIGH_PRIORITY, net::UNRELIABLE,
                               kVoiceChannel, net::RakNetGUID(guid), false);
    }
    channel.outgoing.erase(channel.outgoing.begin(), channel.outgoing.begin() + static_cast<std::ptrdiff_t>(used));
    // True means the samples were taken; with less than a frame waiting, nothing has been sent
    // yet.
    return true;
}

void RakVoice::receiveFrame(std::span<std::int16_t> out)
{
    // Starts from silence, so a channel with too few samples, or no channel at all, leaves zeros
    // in the rest.
    std::fill(out.begin(), out.end(), std::int16_t{0});
    for (const auto& [guid, channel] : m_channels) {
        const std::size_t count = std::min(out.size(), channel->incoming.size());
        for (std::size_t i = 0; i < count; ++i) {
            // The sum is made in int so that it cannot wrap: 30000 + 10000 is held at 32767. The
            // limit applies after each channel, so a third sample of -10000 gives 22767, not
            // 30000.
            const int mixed = out[i] + channel->incoming[i];
            out[i] = static_cast<std::int16_t>(std::clamp(mixed, int{std::numeric_limits<std::int16_t>::min()},
                                                          int{std::numeric_limits<std::int16_t>::max()}));
        }
        channel->incoming.erase(channel->incoming.begin(), channel->incoming.begin() + static_cast<std::ptrdiff_t>(count));
    }
}

bool RakVoice::getPeerFlag(std::uint64_t guid) const
{
    const auto found = m_channels.find(guid);
    return found != m_channels.end() && found->second->flag;
}

void RakVoice::setPeerFlag(std::uint64_t guid, bool flag)
{
    const auto found = m_channels.find(guid);
    if (found != m_channels.end()) {
        found->second->flag = flag;
    }
}

void RakVoice::setNoiseFilter(bool on)
{
    // Stored before the loop because configure reads the members; channels opened later pick up
    // the same value in openChannel.
    m_noiseFilter = on;
    for (const auto& entry : m_channels) {
        configure(*entry.second);
    }
}

void RakVoice::setVoiceActivityDetection(bool on)
{
    m_voiceActivityDetection = on;
    for (const auto& entry : m_channels) {
        configure(*entry.second);
    }
}

void RakVoice::setVariableBitRate(bool on)
{
    m_variableBitRate = on;
    for (const auto& entry : m_channels) {
        configure(*entry.second);
    }
}

void RakVoice::setEncoderComplexity(int complexity)
{
    // Values of 10 and above are ignored and the earlier setting stays.
    if (complexity >= 10) {
        return;
    }
    m_encoderComplexity = complexity;
    for (const auto& entry : m_channels) {
        configure(*entry.second);
    }
}

net::PluginReceiveResult RakVoice::OnReceive(net::Packet* packet)
{
    // The length is tested before the first byte is read as the identifier.
    if (packet == nullptr || packet->length == 0 || packet->wasGeneratedLocally) {
        return net::RR_CONTINUE_PROCESSING;
    }
    switch (packet->data[0]) {
    case net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST:
        return onOpenRequest(*packet);
    case net::ID_RAKVOICE_OPEN_CHANNEL_REPLY:
        return onOpenReply(*packet);
    case net::ID_RAKVOICE_CLOSE_CHANNEL:
        return onClose(*packet);
    case net::ID_RAKVOICE_DATA:
        // Voice packets end here whether or not they could be used; the handlers of control
        // messages decide for themselves whether the owner sees theirs.
        onData(*packet);
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    default:
        return net::RR_CONTINUE_PROCESSING;
    }
}

// A request from an admitted peer at our rate opens the channel and is answered; the owner sees
// it (event 30). Any other is dropped.
net::PluginReceiveResult RakVoice::onOpenRequest(const net::Packet& packet)
{
    if (m_sampleRate == 0 || packet.length != kRateMessageSize || readRate(packet) != m_sampleRate ||
        !admitted(packet.guid.g, packet.systemAddress)) {
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    openChannel(packet.guid.g, true);
    // The answer carries the rate because onOpenReply refuses one without it.
    sendControl(net::ID_RAKVOICE_OPEN_CHANNEL_REPLY, packet.guid.g, true);
    return net::RR_CONTINUE_PROCESSING;
}

// The answer to a request of ours (event 31); an unasked one is dropped.
net::PluginReceiveResult RakVoice::onOpenReply(const net::Packet& packet)
{
    const auto found = m_channels.find(packet.guid.g);
    if (found == m_channels.end() || packet.length != kRateMessageSize || readRate(packet) != m_sampleRate) {
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    found->second->active = true;
    return net::RR_CONTINUE_PROCESSING;
}

net::PluginReceiveResult RakVoice::onClose(const net::Packet& packet)
{
    // A close for a channel that is already gone is dropped, so the owner does not see a second
    // one.
    if (packet.length != 1 || m_channels.erase(packet.guid.g) == 0) {
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    return net::RR_CONTINUE_PROCESSING;
}

void RakVoice::onData(const net::Packet& packet)
{
    const auto found = m_channels.find(packet.guid.g);
    // At least one byte of voice must follow the identifier, and no more than the decoder takes.
    if (found == m_channels.end() || !found->second->active || packet.length < 2 ||
        packet.length - 1 > audio::SpeexDecoder::kMaxFrameBytes) {
        return;
    }
    Channel& channel = *found->second;
    std::vector<std::int16_t> decoded(channel.decoder.frameSize());
    if (!channel.decoder.decode(std::span<const std::uint8_t>(packet.data + 1, packet.length - 1), decoded)) {
        return;
    }
    channel.incoming.insert(channel.incoming.end(), decoded.begin(), decoded.end());
    // At most four buffers wait; a listener that falls behind loses the oldest voice.
    const std::size_t limit = 4 * static_cast<std::size_t>(m_bufferSizeBytes / 2);
    // With a buffer of 4096 bytes the limit is 4 * 2048 = 8192 samples; if 8300 wait, the oldest
    // 108 go.
    if (channel.incoming.size() > limit) {
        channel.incoming.erase(channel.incoming.begin(),
                               channel.incoming.begin() + static_cast<std::ptrdiff_t>(channel.incoming.size() - limit));
    }
}

void RakVoice::OnClosedConnection(const net::SystemAddress&, net::RakNetGUID guid, net::PI2_LostConnectionReason)
{
    // No close message is sent, as the connection that would carry it is gone.
    m_channels.erase(guid.g);
}

void RakVoice::OnRakPeerShutdown() { m_channels.clear(); }

} // namespace Integration
