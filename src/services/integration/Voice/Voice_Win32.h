#pragma once
// Voice chat over a network system of its own (port 60060 unless the settings say otherwise)
// with the voice plug-in, recording and playing through the sound service it is given. Voice is
// exchanged only with the peers the owner admits (setPeerCheck): connections from others are
// closed, their channel requests and frames dropped.

#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "services/integration/Voice/RakVoice.h"
#include "services/integration/Voice/Voice.h"
#include "services/integration/Voice/VoiceAdapter_Fmod.h"

#include <vector>

namespace Integration {

class Voice_Win32 : public Voice {
public:
    static constexpr std::uint16_t kDefaultPort = 60060;

    Voice_Win32();
    ~Voice_Win32() override;

    // False without a sound service, for a rate of 0 or above kMaxSampleRate, when the network
    // system does not start, or (with a sound system) when recording cannot start.
    bool init(const Settings& settings) override;
    void shutdown() override;
    Network::System* getSystem() override { return m_system.get(); }
    void setMicMuted(bool muted) override;
    void setTalking(bool talking) override;
    bool getPeerFlag(std::uint64_t guid) override { return m_plugin.getPeerFlag(guid); }
    void setPeerFlag(std::uint64_t guid, bool flag) override { m_plugin.setPeerFlag(guid, flag); }
    bool isNoiseFilterOn() override { return m_plugin.isNoiseFilterOn(); }
    void setNoiseFilter(bool on) override { m_plugin.setNoiseFilter(on); }
    bool isVoiceActivityDetectionOn() override { return m_plugin.isVoiceActivityDetectionOn(); }
    bool isVariableBitRateOn() override { return m_plugin.isVariableBitRateOn(); }
    void setVariableBitRate(bool on) override { m_plugin.setVariableBitRate(on); }
    int getEncoderComplexity() override { return m_plugin.getEncoderComplexity(); }
    void setEncoderComplexity(int complexity) override { m_plugin.setEncoderComplexity(complexity); }
    bool isMicMuted() override;
    bool isTalking() override;
    bool requestChannel(std::uint64_t guid) override { return m_plugin.requestVoiceChannel(guid); }
    bool hasActiveChannel() override { return m_plugin.isAnyChannelActive(); }
    void update() override;

    // Which peers voice is exchanged with (none until a check is given).
    void setPeerCheck(RakVoice::PeerCheck check);
    bool isInitialized() const { return m_initialized; }
    RakVoice& plugin() { return m_plugin; }
    VoiceAdapter_Fmod& adapter() { return m_adapter; }

private:
    void onConnectionAccepted(const Core::Message& message);
    void onNewIncomingConnection(const Core::Message& message);
    void onConnectionLost(const Core::Message& message);
    void onPunchthroughFailed(const Core::Message& message);
    void onChannelRequest(const Core::Message& message);
    void onChannelReply(const Core::Message& message);
    void onChannelClosed(const Core::Message& message);
    bool admitted(std::uint64_t guid, const net::SystemAddress& address) const;

    Core::RefPtr<Network::System> m_system;
    RakVoice m_plugin;
    Settings m_settings;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
    bool m_initialized = false;
    VoiceAdapter_Fmod m_adapter;
    RakVoice::PeerCheck m_peerCheck;
};

} // namespace Integration
