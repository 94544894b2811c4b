#pragma once
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/Cl2SvActionType.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Client {

class ClientData;

// The client's outgoing requests of one frame, in push order. Once per frame the game writes
// them as one stream into an action message for the server and drops them. The queue never
// reads a stream: it has no creator for any number.
class SendActionQueue : public Shared::ActionBaseQueue<Shared::Cl2SvActionType> {
public:
    // The action message that carries the requests to the server.
    static constexpr std::uint32_t kMessageId = 11;
    // Posts one message kMessageId with the stream (empty when nothing could be written).
    using Sink = std::function<void(std::vector<std::uint8_t> stream)>;

    SendActionQueue() = default;
    ~SendActionQueue() override = default;

    // Appends the request behind the real end of the queue (also behind a chain the last request
    // brought with it) and takes over the caller's reference; no request is ignored.
    void push(Action* request) { append(request); }

    // The client object whose Translation names the records; none before its set-up and after
    // its shutdown.
    ClientData* owner() const { return m_owner; }
    void setOwner(ClientData* owner) { m_owner = owner; }
    void setSink(Sink sink) { m_sink = std::move(sink); }

    // The frame's packing: with requests queued, writes each (its type byte, then its fields
    // through the owner's Translation) when the queue has an owner with one, releases them all
    // and hands the stream to the sink. Nothing happens without requests.
    void send();

private:
    ClientData* m_owner = nullptr;
    Sink m_sink;
};

} // namespace Client
