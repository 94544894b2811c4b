#pragma once
// A client's request as the server reads it: the request classes hold who sent the stream they
// came in and act on the server whose context their execute receives (ServerData::of), handing
// its rule context to the rules that need no more. The host's own client sends from slot 0; a
// peer is known by the GUID of its transport, which no field of its stream can change.
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace Database {
class Trader;
}

namespace Server {

class ClientList;
class RuleContext;
class ServerData;

// Who sent a request stream.
struct RequestSender {
    std::optional<std::uint64_t> peer; // none: the host's own client

    static RequestSender host() { return {}; }
    static RequestSender fromPeer(std::uint64_t guid) { return {guid}; }
    bool isHost() const { return !peer.has_value(); }
};

class ServerRequest : public Shared::Cl2SvAction {
public:
    static constexpr std::uint8_t kHostSlot = 0;

    // The sender of the stream the request was read from.
    void setSender(const RequestSender& sender) { m_sender = sender; }
    const RequestSender& sender() const { return m_sender; }

    // The slot the sender's client holds among the server's clients: the host's is 0; a peer's is
    // the one holding its GUID, 255 when it holds none.
    std::uint8_t senderSlot(const ClientList& clients) const;
    // The slot a request acts for: the host's own client's requests name it themselves; a peer
    // acts for its own slot whatever slot its request names.
    std::uint8_t actingSlot(const ClientList& clients, std::uint8_t named) const
    {
        return m_sender.isHost() ? named : senderSlot(clients);
    }
    // Whether the request acts for the host's slot (the host's own client naming it, when its
    // request names a slot): every request that changes the game as a whole needs it.
    bool fromHostSlot(const ClientList& clients, std::uint8_t named = kHostSlot) const
    {
        return actingSlot(clients, named) == kHostSlot;
    }
    // The trader the sender's client plays; none for a sender without a slot or a linked trader.
    Database::Trader* senderTrader(const ClientList& clients) const;
    // Whether a record with this owner is the sender's: its owner is the trader the sender's
    // client plays (no trader, no record of his). Every record a request changes is checked here.
    bool sendersOwn(const ClientList& clients, const Database::Trader* owner) const
    {
        const Database::Trader* sender = senderTrader(clients);
        return sender != nullptr && owner == sender;
    }
    // The named trader when he is the one the sender's client plays; none otherwise.
    Database::Trader* sendersTrader(const ClientList& clients, const Core::RefPtr<Database::Trader>& named) const
    {
        return named && sendersOwn(clients, named.get()) ? named.get() : nullptr;
    }
    // The named record (a convoy, a cart train) when it is the sender's; none otherwise.
    template <class Record>
    Record* sendersRecord(const ClientList& clients, const Core::RefPtr<Record>& record) const
    {
        return record && sendersOwn(clients, record->owner()) ? record.get() : nullptr;
    }

protected:
    explicit ServerRequest(Shared::Cl2SvActionType type) : Shared::Cl2SvAction(type) {}
    ~ServerRequest() override = default;

private:
    RequestSender m_sender;
};

// A request that reads a shared payload (shared/Request) and handles it in its execute, where
// m_payload holds what the sender asked for.
template <Shared::NumberedPayload P>
class PayloadRequest : public Shared::PayloadAction<P, ServerRequest> {
public:
    static constexpr Shared::Cl2SvActionType kType = P::kType;

    PayloadRequest() = default;
    // A request built in place, as a test or the server's own code asks.
    explicit PayloadRequest(P payload) : Shared::PayloadAction<P, ServerRequest>(std::move(payload)) {}

protected:
    ~PayloadRequest() override = default;
};

} // namespace Server
