#pragma once
#include "core/RefPtr.h"
#include "network/Message.h"
#include "network/NetMessage.h"

namespace Network {

// A received payload delivered as an event (code 34); holds one reference to it.
class DataMessage : public NetMessage {
public:
    explicit DataMessage(Network::Message* payload) : NetMessage(kData), m_payload(payload) {}

    Network::Message* payloadMessage() const { return m_payload.get(); }

private:
    Core::RefPtr<Network::Message> m_payload;
};

} // namespace Network
