#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"

#include <cstdint>

namespace Network {

// An event of a network system, posted on its "Network" queue: the id's type is the category 6,
// its sub-type the event code and its number the channel of the system that posted it.
class NetMessage : public Core::Message {
public:
    static constexpr std::uint8_t kCategory = 6;

    // Event codes.
    static constexpr std::uint8_t kConnectionAccepted = 0;
    static constexpr std::uint8_t kConnectionAttemptFailed = 1;
    static constexpr std::uint8_t kAlreadyConnected = 2;
    static constexpr std::uint8_t kNewIncomingConnection = 3;
    static constexpr std::uint8_t kNoFreeIncomingConnections = 4;
    static constexpr std::uint8_t kDisconnected = 5;
    static constexpr std::uint8_t kConnectionLost = 6;
    static constexpr std::uint8_t kConnectionBanned = 7;
    static constexpr std::uint8_t kInvalidPassword = 8;
    static constexpr std::uint8_t kIncompatibleProtocol = 9;
    static constexpr std::uint8_t kIpRecentlyConnected = 10;
    static constexpr std::uint8_t kAdvertiseSystem = 11;
    static constexpr std::uint8_t kRemoteDisconnected = 12;
    static constexpr std::uint8_t kRemoteConnectionLost = 13;
    static constexpr std::uint8_t kRemoteNewIncomingConnection = 14;
    static constexpr std::uint8_t kDownloadProgress = 15;
    static constexpr std::uint8_t kNatPunchthroughRequest = 16;
    static constexpr std::uint8_t kNatConnectAtTime = 17;
    static constexpr std::uint8_t kNatMostRecentPort = 18;
    static constexpr std::uint8_t kNatClientReady = 19;
    static constexpr std::uint8_t kNatTargetNotConnected = 20;
    static constexpr std::uint8_t kNatTargetUnresponsive = 21;
    static constexpr std::uint8_t kNatConnectionToTargetLost = 22;
    static constexpr std::uint8_t kNatAlreadyInProgress = 23;
    static constexpr std::uint8_t kNatPunchthroughFailed = 24;
    static constexpr std::uint8_t kNatPunchthroughSucceeded = 25;
    static constexpr std::uint8_t kNatTypeDetectionResult = 27;
    static constexpr std::uint8_t kVoiceOpenRequest = 30;
    static constexpr std::uint8_t kVoiceOpenReply = 31;
    static constexpr std::uint8_t kVoiceClosed = 32;
    static constexpr std::uint8_t kData = 34;
    static constexpr std::uint8_t kOwnGuidReceived = 128;
    static constexpr std::uint8_t kSplitFinished = 131;

    // The id an event of the code has on the system with the channel.
    static constexpr std::uint32_t key(std::uint8_t code, std::uint16_t channel)
    {
        return Core::MessageId(kCategory, code, channel);
    }

    // Category 6, the code, channel 0.
    explicit NetMessage(std::uint8_t code) : Core::Message(key(code, 0)) {}

    std::uint8_t code() const { return static_cast<std::uint8_t>(id() >> 8); }
    std::uint16_t channel() const { return static_cast<std::uint16_t>(id() >> 16); }
    // The key keeps its category and code; only before the message is posted.
    void setChannel(std::uint16_t channel) { setId(key(code(), channel)); }
};

} // namespace Network
