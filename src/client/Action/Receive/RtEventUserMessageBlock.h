#pragma once
#include "client/ClientData.h"
#include "shared/Sync/RtEvent.h"

#include <cstdint>

namespace Client {

// The end of a temporary block of one kind of user message: the messages proxy inserts it when
// it blocks the kind for a time.
class RtEventUserMessageBlock : public Shared::RtEvent<ClientData> {
public:
    RtEventUserMessageBlock(std::uint32_t kind, float dueTime) : RtEvent(dueTime), m_kind(kind) {}

    // Ends the kind's block; runs once.
    float run(ClientData& client, float now) override;

    std::uint32_t kind() const { return m_kind; }

private:
    std::uint32_t m_kind; // 0 to 50
};

} // namespace Client
