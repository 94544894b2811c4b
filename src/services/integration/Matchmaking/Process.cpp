/*
 * Carries a lobby process from its first message to the end of its result. A derived process sends
 * through send(), which ties the message to a ProcessResult by callback number; the answer lands
 * in a slot through messageResult(), where stepState() looks for it. deliver() then hands the
 * client a shared request, and if the client keeps it, step() idles until the status is
 * kClientDone and then reports the end.
 */
#include "services/integration/Matchmaking/Process.h"

#include "services/integration/ClientApp.h"
#include "services/integration/Matchmaking/Lobby2Client.h"
#include "services/integration/Matchmaking/ProcessRequests.h"

#include <atomic>

namespace Integration {

namespace {

// Wraps from 255 to 0, so a number is unique only among 256 results made in a row.
std::atomic<std::uint8_t> g_nextCallbackId{0};

} // namespace

ProcessResult::ProcessResult(Lobby2Client* client, std::initializer_list<std::uint8_t> messageIds) : m_client(client)
{
    callbackId = g_nextCallbackId.fetch_add(1, std::memory_order_relaxed);
    for (const std::uint8_t id : messageIds) {
        m_slots.push_back(Slot{id});
    }
}

ProcessResult::~ProcessResult()
{
    if (m_client != nullptr) {
        m_client->RemoveCallbackInterface(this);
    }
}

void ProcessResult::messageResult(Lobby2Message& message)
{
    for (Slot& slot : m_slots) {
        // A slot keeps its first answer; a repeated one is dropped, matches included, until
        // reset() opens the slot again.
        if (slot.messageId != message.messageId() || slot.received) {
            continue;
        }
        slot.received = true;
        slot.code = message.resultCode;
        if (const auto* search = dynamic_cast<const RankingSearch*>(&message)) {
            m_matches.insert(m_matches.end(), search->matches.begin(), search->matches.end());
        }
    }
}

void ProcessResult::reset()
{
    for (Slot& slot : m_slots) {
        slot.received = false;
        slot.code = 0;
    }
    m_matches.clear();
}

const ProcessResult::Slot* ProcessResult::find(std::uint8_t messageId) const
{
    for (const Slot& slot : m_slots) {
        if (slot.messageId == messageId) {
            return &slot;
        }
    }
    return nullptr;
}

bool ProcessResult::received(std::uint8_t messageId) const
{
    const Slot* slot = find(messageId);
    return slot != nullptr && slot->received;
}

std::uint32_t ProcessResult::code(std::uint8_t messageId) const
{
    const Slot* slot = find(messageId);
    // 0 also stands for an unknown number or an answer not yet in, so ask received() first.
    return slot != nullptr ? slot->code : 0;
}

Process::Process(int kind, Lobby2Client* client, Network::System* system)
    : m_lobby(client), m_system(system), m_kind(kind)
{
}

Process::~Process() { dropPending(); }

bool Process::step(ClientApp& client)
{
    if (m_pending && m_pending->status != ProcessCallbackBase::kClientDone) {
        return true;
    }
    // The step that delivers still returns true; a later one gets here and reports the end.
    if (m_delivered) {
        dropPending();
        return false;
    }
    stepState(client);
    return true;
}

void Process::cancel() { dropPending(); }

void Process::dropPending()
{
    if (m_pending) {
        // The client may still hold the request and learns from the status that the process has
        // let go.
        m_pending->status = ProcessCallbackBase::kProcessDropped;
        m_pending.reset();
    }
}

void Process::deliver(ClientApp& client, std::shared_ptr<ProcessCallbackBase> request, std::uint32_t code)
{
    // Only the first outcome counts (a connection notice can end a wait while a result is handled).
    if (m_delivered) {
        return;
    }
    request->code = code;
    // Set before the client is called, so that a deliver() from within onProcessResult() is
    // ignored.
    m_delivered = true;
    if (client.onProcessResult(m_kind, code, request)) {
        m_pending = std::move(request);
    }
}

bool Process::hasFactory() const { return m_lobby != nullptr && m_lobby->GetMessageFactory() != nullptr; }

bool Process::send(Lobby2Message& message, ProcessResult& result)
{
    if (!hasFactory()) {
        return false;
    }
    message.callbackId = result.callbackId;
    // Registered before sending, so that an answer arriving during SendMsg() already finds its
    // receiver.
    m_lobby->AddCallbackInterface(&result);
    m_lobby->SendMsg(&message);
    return true;
}

} // namespace Integration
