#pragma once
#include "core/CoreInternals.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/os/Poller.h"
#include "platform/os/Socket.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Core {

class HttpdModule;

// A small HTTP/1.0 and HTTP/1.1 server that shows the file tree to a browser. It has no
// thread of its own: the listening socket and every connection are non-blocking and are
// polled once per frame from the per-frame tick; between frames a loop with nothing else to
// do can wait for them (see addWaits). What a request yields is decided by its modules in
// priority order; response bodies stream through a `FileLoader`, except disk files larger
// than one of its windows, which go from the file to the connection without a copy.
// Requests are answered in the order their heads arrived; a head and the body bytes ready
// behind it leave in one send.
class Httpd : public ReferencedObject {
public:
    class Request;

    struct Module {
        std::int32_t priority;
        RefPtr<HttpdModule> module;
    };

    static constexpr std::int32_t kMaxConnections = 500;
    static constexpr std::size_t kMaxResponsesInFlight = 8;
    // No address holds more than its share, so that a few clients can never keep the others
    // out: a connection past this many from one address is closed as it is accepted, and a
    // request from an address with this many answers going out lets the others' requests by.
    static constexpr std::int32_t kMaxConnectionsPerAddress = 16;
    static constexpr std::size_t kMaxAnswersPerAddress = kMaxResponsesInFlight / 2;
    static constexpr int kListenBacklog = 40;
    // A head must be complete this long after the accept or the end of the previous response.
    static constexpr std::int32_t kHeadTimeoutMs = 20000;
    // A body send that keeps blocking this long ends the connection. A request waits for a
    // free response slot no longer: an answer older than this gives its slot up to it.
    static constexpr std::int32_t kSendTimeoutMs = 15000;
    // A client that is behind for a whole period must have taken at least this many bytes in
    // it (4 KiB a second), or its answer ends.
    static constexpr std::int32_t kRatePeriodMs = kSendTimeoutMs;
    static constexpr std::uint64_t kMinBytesPerRatePeriod = 4096 * (kRatePeriodMs / 1000);
    static constexpr std::size_t kHeaderBufferSize = 2048;
    // Site code of the connection reports.
    static constexpr std::uint32_t kReportCode = 43765;
    static constexpr const char* kServerName = "TSL 1.0";

    // Settings of the registry page "Application": the listening address (IPv4 in host order)
    // and port; loopback and the standard port unless set.
    static constexpr const char* kAddressKey = "HttpAddress";
    static constexpr const char* kPortKey = "HttpPort";
    static constexpr std::uint32_t kDefaultAddress = os::kLoopbackIpv4;
    static constexpr std::uint16_t kDefaultPort = 80;

    // The process clock in signed milliseconds; tests replace it.
    using Clock = std::int32_t (*)();

    // Adds the core's modules: directories, files, "not found", other methods, chunked bodies.
    Httpd();
    ~Httpd() override;

    // The new entry goes before the first entry of lower priority.
    void addModule(HttpdModule* module, std::int32_t priority);
    const std::vector<Module>& modules() const { return m_modules; }

    // Listens on the address of the settings; see start(address).
    bool start();
    // Stops, then listens on the address with a backlog of 40 and joins the per-frame tick.
    // False (with startError saying why) when the socket cannot be set up; nothing stays open.
    bool start(os::SocketAddress address);
    // Leaves the tick, closes the listener and every connection.
    void stop();
    bool isListening() const { return m_listener.has_value(); }
    const std::string& startError() const { return m_startError; }
    // The bound address (the chosen port when started with port 0).
    std::optional<os::SocketAddress> localAddress() const;
    std::int32_t openConnectionCount() const { return m_openCount; }
    // Parsed requests waiting for a response slot, and the answers going out.
    std::size_t waitingRequestCount() const { return m_requests.size(); }
    std::size_t answersInFlight() const { return m_sending.size(); }
    // Open connections from the address (IPv4 in host order).
    std::int32_t openConnectionCount(std::uint32_t address) const;
    // The real path of the working folder at start: only files inside it are served.
    const std::string& servedFolder() const { return m_servedFolder; }

    // The per-frame step: accept, receive heads, answer requests, send bodies.
    void update(std::uint32_t frameArgument);
    // What the next frame waits for: new connections, heads, room for unsent answer bytes, and
    // bodies read on the worker (connected to the wait delegate while started).
    void addWaits(os::Poller& poller);
    // Up to this many idle connections a wait watches them (and the listener) itself, and the
    // frame after it needs no look at the event set.
    static constexpr std::size_t kDirectWaitMax = 16;
    // Raised when a body read on the worker has bytes ready; shared with the loaders.
    const std::shared_ptr<os::WakeSignal>& wakeSignal() const { return m_wake; }


    static const char* reasonPhrase(std::int32_t code);
    // The address of the settings of the registry page "Application".
    static os::SocketAddress configuredAddress();

    // The request the calling thread is reading a body for, and its server; null outside.
    static Request* currentRequest();
    static Httpd* currentServer();
    static void setCurrent(Httpd* server, Request* request);

    static Clock replaceClock(Clock clock);

private:
    using List = std::vector<RefPtr<Request>>;
    enum class HeadStep { Waiting, Complete, TooLarge, Closed };
    enum class SendStep { Sending, Finished, Closed };

    void takeEvents();
    void updateListener();
    void receiveHeads();
    HeadStep receiveHead(Request& request);
    void processRequests();
    // The first waiting request whose address has fewer answers going out than its share.
    std::deque<RefPtr<Request>>::iterator nextRequestToAnswer();
    // The answer a request gets whatever the modules say: 400, 431, or 0 for none.
    static std::int32_t refusalStatus(const Request& request);
    // Closes the oldest answer past the send limit whose slot a waiting request can take; false
    // when there is none.
    bool closeOverdueResponse();
    std::size_t answersInFlightTo(std::uint32_t address) const;
    void sendBodies();
    // One send of the unsent head and the body bytes ready behind it.
    SendStep sendResponse(Request& request);
    // The unsent head, then the file's bytes straight from the file.
    SendStep sendFileResponse(Request& request);
    // Closes on a failed send, or on one that blocks past the send limit.
    bool sendFailed(const os::TcpSocket::Sent& result, const Request& request) const;
    void addRequested(RefPtr<Request> request);
    void sendHeader(RefPtr<Request> request);
    // Returns the connection to the idle list (a request that came behind the answered one
    // goes on at once), or closes it after an HTTP/1.0 answer.
    void finishResponse(RefPtr<Request> request);
    void destroyRequest(Request& request);

    std::int32_t m_now = 0;
    std::int32_t m_openCount = 0;
    std::unordered_map<std::uint32_t, std::int32_t> m_openByAddress;
    std::optional<os::TcpListener> m_listener;
    std::vector<Module> m_modules;
    List m_idle;
    std::deque<RefPtr<Request>> m_requests;
    List m_sending;
    CoreInternals::UpdateDelegate::ConnectionRef m_updateConnection;
    CoreInternals::WaitDelegate::ConnectionRef m_waitConnection;
    std::shared_ptr<os::WakeSignal> m_wake = std::make_shared<os::WakeSignal>();
    // News of the listener (key 0) and of every connection (its request's address): a frame
    // receives only on connections that had news since their last receive found nothing.
    os::EventSet m_events;
    std::vector<std::uint64_t> m_eventKeys;
    bool m_listenerNews = false;
    // Set by a wait between frames: whether the event set had news at its end, or, when the
    // wait watched the listener and the idle connections itself, whether the listener had.
    bool m_eventsWaited = false;
    bool m_eventsReady = false;
    bool m_directWaited = false;
    bool m_listenerReady = false;
    std::string m_startError;
    std::string m_servedFolder;
};

} // namespace Core
