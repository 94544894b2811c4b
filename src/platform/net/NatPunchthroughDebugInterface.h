#pragma once

namespace net {

// Receives the punch-through client's texts about what it does.
class NatPunchthroughDebugInterface {
public:
    NatPunchthroughDebugInterface() = default;
    NatPunchthroughDebugInterface(const NatPunchthroughDebugInterface&) = delete;
    NatPunchthroughDebugInterface& operator=(const NatPunchthroughDebugInterface&) = delete;
    virtual ~NatPunchthroughDebugInterface();

    virtual void OnClientMessage(const char* msg) = 0;
};

// Writes every text to standard output, each followed by a line break.
class NatPunchthroughDebugInterface_PacketLogger : public NatPunchthroughDebugInterface {
public:
    void OnClientMessage(const char* msg) override;
};

} // namespace net
