#pragma once
#include "services/integration/Matchmaking/Lobby2Message.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Network {
class System;
} // namespace Network

namespace Integration {

class ClientApp;
class Lobby2Client;
struct ProcessCallbackBase;

// What waits for the answers to a process's messages: it keeps the result code of each message
// number it waits for and whether it arrived. Registered with the lobby client under the next
// number of a process-wide 8-bit counter.
class ProcessResult : public Lobby2Callbacks {
public:
    ProcessResult(Lobby2Client* client, std::initializer_list<std::uint8_t> messageIds);
    ~ProcessResult() override;
    ProcessResult(const ProcessResult&) = delete;
    ProcessResult& operator=(const ProcessResult&) = delete;

    void messageResult(Lobby2Message& message) override;
    // Forgets what arrived, so that the message can be sent again.
    void reset();

    bool received(std::uint8_t messageId) const;
    std::uint32_t code(std::uint8_t messageId) const;
    // The matches of the searches' answers, in the order the answers came.
    const std::vector<net::lobby2::Match>& matches() const { return m_matches; }

private:
    struct Slot {
        std::uint8_t messageId;
        bool received = false;
        std::uint32_t code = 0;
    };
    const Slot* find(std::uint8_t messageId) const;

    Lobby2Client* m_client;
    std::vector<Slot> m_slots;
    std::vector<net::lobby2::Match> m_matches;
};

// One lobby process: its pending request (shared with the client), kind and state. Stepped by
// the console utility until it reports that it has finished.
class Process {
public:
    // Connection notices.
    static constexpr int kNoticeAccepted = 0;
    static constexpr int kNoticeLost = 1;
    static constexpr int kNoticeDisconnected = 2;

    Process(int kind, Lobby2Client* client, Network::System* system);
    virtual ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False when the process has finished: its result delivered and let go of by the client.
    // Does nothing while the client holds the pending request.
    bool step(ClientApp& client);
    // Drops the pending request; the cancelled state.
    virtual void cancel();
    virtual void onConnectionNotice(ClientApp&, int) {}

    int kind() const { return m_kind; }
    int state() const { return m_state; }
    bool isDelivered() const { return m_delivered; }

protected:
    virtual void stepState(ClientApp& client) = 0;
    // Hands the client the request with the code; the process is then delivered.
    void deliver(ClientApp& client, std::shared_ptr<ProcessCallbackBase> request, std::uint32_t code);
    void dropPending();
    // Sends the message under the result object; false without a message factory.
    bool send(Lobby2Message& message, ProcessResult& result);
    bool hasFactory() const;

    Lobby2Client* m_lobby;
    Network::System* m_system;
    std::shared_ptr<ProcessCallbackBase> m_pending;
    int m_kind;
    int m_state = 0;
    bool m_delivered = false;
};

} // namespace Integration
