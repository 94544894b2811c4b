/*
 * Moves each connection through three lists: m_idle while its head is awaited, m_requests once a
 * head is parsed or refused, m_sending while an answer is still going out. update() drives this
 * once per frame on a single clock reading, m_now: it collects socket news, accepts, receives,
 * runs the modules and sends. addWaits() tells the loop between frames what to sleep on and leaves
 * flags that the next takeEvents() reads. A finished answer puts its connection back into m_idle,
 * straight into m_requests if the next head is already buffered, or closes it. Every counted
 * connection ends in destroyRequest(), which keeps the open counts and the event set in step.
 */
#include "core/Vfs/httpd/Httpd.h"

#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsHandleWin32.h"
#include "core/Vfs/httpd/ChunkedEncodingHandle.h"
#include "core/Vfs/httpd/FileLoader.h"
#include "core/Vfs/httpd/HttpdChunkedEncodingModule.h"
#include "core/Vfs/httpd/HttpdDirectoryModule.h"
#include "core/Vfs/httpd/HttpdFileNotFoundModule.h"
#include "core/Vfs/httpd/HttpdModule.h"
#include "core/Vfs/httpd/HttpdProtocolHelperModule.h"
#include "core/Vfs/httpd/HttpdRequest.h"
#include "core/Vfs/httpd/HttpdStaticFileModule.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <limits>
#include <span>
#include <utility>

namespace Core {

namespace {

// Each thread has its own pair, written together by setCurrent(), so a body read on one thread
// never sees the request of another.
thread_local Httpd::Request* t_request = nullptr;
thread_local Httpd* t_server = nullptr;

// The 32-bit value can wrap to negative, so a single reading means nothing; only differences taken
// by elapsed() do.
std::int32_t processClock() { return static_cast<std::int32_t>(os::processClockMs()); }

// Never null: replaceClock() puts processClock in for a null argument, so update() can call it
// unchecked.
std::atomic<Httpd::Clock> g_clock{&processClock};

// Milliseconds from the stamp to now, across the clock's wrap.
std::int32_t elapsed(std::int32_t now, std::int32_t stamp)
{
    // Subtracting as unsigned avoids signed overflow, which is undefined. With the stamp at
    // 0x7FFFFFF0 and now at 0x80000010 (negative as signed) the result is 0x20, 32 ms. Spans of
    // 2^31 ms (about 24 days) or more come out negative.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(stamp));
}

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    // A view, not a copy: the text must stay alive and unchanged until the send that uses it is
    // over.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string addressText(os::SocketAddress address)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", address.ipv4 >> 24, (address.ipv4 >> 16) & 0xFF,
                  (address.ipv4 >> 8) & 0xFF, address.ipv4 & 0xFF, address.port);
    return text;
}

void appendNumber(std::string& text, std::int64_t number)
{
    // The longest 64-bit number has 19 digits and a sign, 20 characters, so to_chars cannot run
    // out of room and its error needs no check.
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    text.append(digits.data(), end);
}

// Bytes the client sent beyond what was read are dropped before the connection closes, so
// that the close does not reset the connection under the answer still on its way.
constexpr std::size_t kMaxDrainedBytes = 0x10000;

} // namespace

Httpd::Httpd()
{
    // The temporary reference lives until addModule() returns, and by then the list holds its own.
    // The priorities decide the order, so the order of these calls matters only between equal
    // ones.
    addModule(makeRef<HttpdDirectoryModule>().get(), HttpdDirectoryModule::kPriority);
    addModule(makeRef<HttpdStaticFileModule>().get(), HttpdStaticFileModule::kPriority);
    addModule(makeRef<HttpdProtocolHelperModule>().get(), HttpdProtocolHelperModule::kPriority);
    addModule(makeRef<HttpdFileNotFoundModule>().get(), HttpdFileNotFoundModule::kPriority);
    addModule(makeRef<HttpdChunkedEncodingModule>().get(), HttpdChunkedEncodingModule::kPriority);
}

Httpd::~Httpd()
{
    // Goes first, so that the tick no longer calls in and the requests have dropped their loaders
    // and bodies before the modules are released.
    stop();
    m_modules.clear();
}

void Httpd::addModule(HttpdModule* module, std::int32_t priority)
{
    auto it = m_modules.begin();
    // Skipping equal priorities too keeps the list sorted from high to low and lets modules of one
    // priority run in the order they were added: a new 20 in 30, 20, 10 lands between 20 and 10.
    while (it != m_modules.end() && it->priority >= priority) {
        ++it;
    }
    m_modules.insert(it, Module{priority, RefPtr<HttpdModule>(module)});
}

bool Httpd::start() { return start(configuredAddress()); }

bool Httpd::start(os::SocketAddress address)
{
    // Frees the old listener first, so that a restart on the same address does not collide with
    // itself. It also means that a failed start leaves a running server stopped.
    stop();
    CoreInternals* internals = CoreInternals::instance();
    if (internals == nullptr) {
        m_startError = "no per-frame tick to run on";
        return false;
    }
    os::TcpListener::Listening listening = os::TcpListener::listenNonBlocking(address, kListenBacklog);
    if (!listening.listener) {
        m_startError = "cannot listen on " + addressText(address) + " (" + listening.error + ")";
        return false;
    }
    m_listener = std::move(listening.listener);
    // Key 0 stands for the listener. Connections use the address of their request as key, which is
    // never 0, so takeEvents() can tell them apart.
    m_events.add(m_listener->waitHandle(), 0);
    // Makes the first frame try an accept without waiting for an event.
    m_listenerNews = true;
    // Taken once here, so a later change of the working folder has no effect until the next start.
    // Empty if the real path cannot be found.
    m_servedFolder = os::realPath(os::currentDirectory()).value_or(std::string());
    // The delegates are joined only after the listener and the folder are in place; the failures
    // above return before either connection is made.
    m_updateConnection = internals->updateDelegate().connect(this, &Httpd::update);
    m_waitConnection = internals->waitDelegate().connect(this, &Httpd::addWaits);
    m_startError.clear();
    return true;
}

void Httpd::stop()
{
    m_updateConnection.reset();
    m_waitConnection.reset();
    m_listener.reset();
    // Works on the vectors and the deque alike. The entry is popped only after destroyRequest(),
    // since the list's reference keeps the request alive during the call.
    const auto closeAll = [this](auto& list) {
        while (!list.empty()) {
            destroyRequest(*list.back());
            list.pop_back();
        }
    };
    closeAll(m_idle);
    closeAll(m_requests);
    closeAll(m_sending);
}

std::optional<os::SocketAddress> Httpd::localAddress() const
{
    return m_listener ? m_listener->localAddress() : std::nullopt;
}

void Httpd::update(std::uint32_t)
{
    // Read once, so that all deadlines and time stamps of the frame agree.
    m_now = g_clock.load()();
    // Cleared before any loader is looked at: a signal the worker raises later in this frame stays
    // up and ends the next wait. Clearing it at the end could lose that signal.
    m_wake->clear();
    takeEvents();
    updateListener();
    receiveHeads();
    processRequests();
    // Runs after processRequests(), so a slot freed here is filled in the next frame; addWaits()
    // keeps the wait at zero if a waiting request can take it.
    sendBodies();
}

void Httpd::addWaits(os::Poller& poller)
{
    poller.watchRead(m_wake->handle());
    // The flags say "ready" until the wait says otherwise.
    m_directWaited = m_idle.size() <= kDirectWaitMax;
    if (m_directWaited) {
        // Watched one by one, as they are now: news of connections that are not idle waits in
        // the event set for the next frame that looks there.
        m_listenerReady = true;
        if (m_listener) {
            poller.watchRead(m_listener->waitHandle(), &m_listenerReady);
        }
        for (const RefPtr<Request>& request : m_idle) {
            *request->waitReadyFlag() = true;
            // The wait reports through a pointer into the request, so the request must outlive the
            // wait. m_idle holds it, and takeEvents() reads the flags before the frame changes the
            // list.
            poller.watchRead(request->socket()->waitHandle(), request->waitReadyFlag());
        }
    } else {
        poller.watchRead(m_events.handle(), &m_eventsReady);
        m_eventsWaited = true;
        m_eventsReady = true;
    }
    // News already on record must not be slept on, such as an accept loop that ended at its bound
    // or a receive that filled its buffer. A connection the event set refused keeps its flag after
    // each receive, so the loop does not sleep while one is idle.
    const bool acceptsNow = m_listener && m_listenerNews && m_openCount < kMaxConnections;
    if (acceptsNow || std::any_of(m_idle.begin(), m_idle.end(), [](const RefPtr<Request>& r) { return r->mayHaveBytes(); })) {
        poller.limitWaitMs(0);
    }
    for (const RefPtr<Request>& request : m_sending) {
        // A body still being read on the worker raises the wake signal once it has bytes.
        const FileLoader* loader = request->loader();
        bool ready = !request->unsentHeader().empty() || request->bodyFile() != nullptr;
        if (!ready && loader != nullptr) {
            const FileLoader::Progress body = loader->progress();
            // A complete loader counts as ready even without bytes, because sendResponse() must
            // run once more to finish the answer.
            ready = !body.front.empty() || !body.next.empty() || loader->isComplete();
        }
        // A socket with room is writable at once, so watching one that has nothing to send would
        // end every wait immediately.
        if (ready) {
            poller.watchWrite(request->socket()->waitHandle());
        }
    }
    if (nextRequestToAnswer() != m_requests.end()) {
        poller.limitWaitMs(0);
    }
}

void Httpd::takeEvents()
{
    if (m_directWaited) {
        m_directWaited = false;
        // News is only added here. It is taken back by the accept or receive that finds nothing
        // more, so news left from an earlier frame survives a quiet wait.
        m_listenerNews = m_listenerNews || m_listenerReady;
        for (const RefPtr<Request>& request : m_idle) {
            if (request->waitReady()) {
                request->setMayHaveBytes(true);
            }
        }
        return;
    }
    // The set can be skipped only if a wait watched it and saw nothing. Without a wait since the
    // last frame nothing is known, and the set is asked.
    const bool quiet = m_eventsWaited && !m_eventsReady;
    m_eventsWaited = false;
    if (quiet) {
        return;
    }
    // Cleared rather than made anew, so the vector keeps its memory from frame to frame.
    m_eventKeys.clear();
    m_events.takeReady(m_eventKeys);
    for (const std::uint64_t key : m_eventKeys) {
        if (key == 0) {
            m_listenerNews = true;
        } else {
            // A connection is in the set only while its socket is open, and so its request alive.
            reinterpret_cast<Request*>(static_cast<std::uintptr_t>(key))->setMayHaveBytes(true);
        }
    }
}

void Httpd::updateListener()
{
    // Bounded per frame like every other step, however fast connections come.
    for (std::int32_t taken = 0; m_listener && m_listenerNews && m_openCount < kMaxConnections && taken < kMaxConnections;
         ++taken) {
        std::optional<os::TcpListener::Accepted> accepted = m_listener->acceptReady();
        if (!accepted) {
            // The backlog is empty: no further accept is tried until the listener has news again.
            m_listenerNews = false;
            return;
        }
        // A new address gets an entry of 0 here, which always passes the limit and is raised
        // below, so no zero entry stays behind. The reference remains valid because nothing is
        // inserted or erased before its last use.
        std::int32_t& fromAddress = m_openByAddress[accepted->peer.ipv4];
        if (fromAddress >= kMaxConnectionsPerAddress) {
            // Taken off the backlog and closed, so that it holds no place another address needs.
            CORE_REPORT(kReportCode, "Core::Httpd::updateListener",
                        "(%i) connection refused (%i open connections from its address)",
                        Request::portAsStored(accepted->peer.port), fromAddress);
            continue;
        }
        ++fromAddress;
        // An answer's last small segment must not wait for the acknowledgement of the one before.
        accepted->socket.setNoDelay();
        auto request = makeRef<Request>(std::move(accepted->socket), accepted->peer, m_now);
        // A connection the set refused is asked every frame.
        request->setWatched(m_events.add(request->socket()->waitHandle(), reinterpret_cast<std::uintptr_t>(request.get())));
        // This count and the one for the address are both taken back in destroyRequest().
        ++m_openCount;
        CORE_REPORT(kReportCode, "Core::Httpd::updateListener", "(%i) new connection (%i open connections)",
                    request->peerPortAsStored(), m_openCount);
        m_idle.push_back(std::move(request));
    }
}

void Httpd::receiveHeads()
{
    // In place and in order, so that heads of one frame are taken in the order of the list.
    std::size_t kept = 0;
    // Kept entries slide down over those that left: if B of A, B, C closes, C moves to slot 1 and
    // the list shrinks to two. Nothing called in the loop adds to m_idle, so the count holds.
    const std::size_t count = m_idle.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!m_idle[i]->mayHaveBytes()) {
            // As a receive that finds nothing would judge it.
            if (elapsed(m_now, m_idle[i]->timeStamp()) <= kHeadTimeoutMs) {
                m_idle[kept++] = std::move(m_idle[i]);
            } else {
                destroyRequest(*m_idle[i]);
            }
            continue;
        }
        switch (receiveHead(*m_idle[i])) {
        case HeadStep::Waiting: m_idle[kept++] = std::move(m_idle[i]); break;
        case HeadStep::Complete: addRequested(std::move(m_idle[i])); break;
        case HeadStep::TooLarge:
            // Answered, then closed: what follows of the head cannot be told from a new request.
            m_idle[i]->refuseOversizedHead();
            // Queued without parseHead(), so the refusal waits its turn for a slot like any other
            // answer; refusalStatus() turns it into a 431.
            m_requests.push_back(std::move(m_idle[i]));
            break;
        case HeadStep::Closed: destroyRequest(*m_idle[i]); break;
        }
    }
    m_idle.resize(kept);
}

Httpd::HeadStep Httpd::receiveHead(Request& request)
{
    const std::span<char> space = request.freeHeadSpace();
    if (space.empty()) {
        // Bytes sent behind the previous request already fill the buffer.
        return HeadStep::TooLarge;
    }
    const os::TcpSocket::Received received =
        request.socket()->receive({reinterpret_cast<std::uint8_t*>(space.data()), space.size()});
    using Status = os::TcpSocket::Received::Status;
    // Fewer bytes than there was room for: the connection had no more.
    request.setMayHaveBytes((received.status == Status::Data && received.size == space.size()) || !request.watched());
    // Finding nothing to read is no error until the head is overdue: 20000 ms after the stamp it
    // may still wait, at 20001 ms the connection closes.
    if (received.status == Status::TimedOut && elapsed(m_now, request.timeStamp()) <= kHeadTimeoutMs) {
        return HeadStep::Waiting;
    }
    // An error, a time-out or the peer's end.
    if (received.status != Status::Data) {
        return HeadStep::Closed;
    }
    if (request.addReceived(received.size) == Request::HeadState::Complete) {
        return HeadStep::Complete;
    }
    // An incomplete head with no room left can never become complete.
    return request.freeHeadSpace().empty() ? HeadStep::TooLarge : HeadStep::Waiting;
}

void Httpd::addRequested(RefPtr<Request> request)
{
    // A head that cannot be parsed ends the connection without an answer. Heads that parse but are
    // unacceptable go on and get their status from refusalStatus().
    if (request->parseHead() != Request::ParseResult::Parsed) {
        destroyRequest(*request);
        return;
    }
    CORE_REPORT(kReportCode, "Core::Httpd::addRequested", "(%i) new request %s", request->peerPortAsStored(),
                request->pathText());
    m_requests.push_back(std::move(request));
}

std::int32_t Httpd::openConnectionCount(std::uint32_t address) const
{
    // Looked up with find(), since operator[] would leave a zero entry for every address asked
    // about.
    const auto it = m_openByAddress.find(address);
    return it == m_openByAddress.end() ? 0 : it->second;
}

std::int32_t Httpd::refusalStatus(const Request& request)
{
    // Checked first, because a refused head was never parsed and its path, version and host say
    // nothing.
    if (request.headRefused()) {
        return 431;
    }
    // A path that cannot be a name, or an HTTP/1.1 request that names no host.
    if (request.pathCheck() != HttpdUrl::PathCheck::Ok || (request.version() == 1 && !request.namesHost())) {
        return 400;
    }
    return 0;
}

std::size_t Httpd::answersInFlightTo(std::uint32_t address) const
{
    // Counted afresh on each call, which leaves no counter to keep in step. The list is short:
    // nextRequestToAnswer() lets nothing start once 8 answers are going out.
    return static_cast<std::size_t>(std::count_if(m_sending.begin(), m_sending.end(), [address](const RefPtr<Request>& sending) {
        return sending->peer().ipv4 == address;
    }));
}

std::deque<RefPtr<Httpd::Request>>::iterator Httpd::nextRequestToAnswer()
{
    if (m_sending.size() >= kMaxResponsesInFlight) {
        return m_requests.end();
    }
    // The end of the list means that each waiting address has used its share. With 4 answers going
    // to A and A, A, B waiting, B is taken, and the two of A keep their places.
    return std::find_if(m_requests.begin(), m_requests.end(), [this](const RefPtr<Request>& waiting) {
        return answersInFlightTo(waiting->peer().ipv4) < kMaxAnswersPerAddress;
    });
}

void Httpd::processRequests()
{
    // Each round takes a request out, frees a slot or leaves the loop. sendHeader() may finish an
    // answer at once and queue the next request of the same connection, which is then answered in
    // this frame too.
    while (!m_requests.empty()) {
        const auto next = nextRequestToAnswer();
        if (next == m_requests.end()) {
            // Nothing can go now: an answer past the send limit gives its slot up, if that
            // lets a waiting request in.
            if (closeOverdueResponse()) {
                // A slot is free now, so the search starts again from the first waiting request.
                continue;
            }
            break;
        }
        RefPtr<Request> request = std::move(*next);
        // Taken out before it is answered, because sendHeader() can end in addRequested(), whose
        // push_back would invalidate the iterator.
        m_requests.erase(next);
        request->setStatus(refusalStatus(*request));
        // A 400 still passes through the modules with its status already set; only a request whose
        // head was refused skips them.
        if (!request->headRefused()) {
            for (const Module& entry : m_modules) {
                entry.module->process(*this, *request);
            }
        }
        // No module took the request.
        if (request->status() == 0) {
            request->setStatus(500);
        }
        // Says explicitly that there is no body, so that on a kept connection the client does not
        // wait for one.
        if (request->bodyHandle() == nullptr) {
            request->setContentLength(0);
        }
        sendHeader(std::move(request));
    }
}

bool Httpd::closeOverdueResponse()
{
    // Whether a waiting request could go once the answer is gone.
    const auto letsOneIn = [this](const Request& answer) {
        // Ending an answer frees a slot, but eases the share only of its own address. If 4 answers
        // go to A and only A waits, ending one of B leaves A at 4 and helps nobody; ending one of
        // A leaves 3 and lets a request in.
        return std::any_of(m_requests.begin(), m_requests.end(), [&](const RefPtr<Request>& waiting) {
            const std::uint32_t address = waiting->peer().ipv4;
            const std::size_t left = answersInFlightTo(address) - (answer.peer().ipv4 == address ? 1 : 0);
            return left < kMaxAnswersPerAddress;
        });
    };
    std::size_t oldest = m_sending.size();
    // Starting at the limit makes one comparison do both jobs: an age must exceed 15000 ms to
    // count at all, then exceed the best so far.
    std::int32_t oldestAge = kSendTimeoutMs;
    for (std::size_t i = 0; i < m_sending.size(); ++i) {
        const std::int32_t age = elapsed(m_now, m_sending[i]->responseStart());
        if (age > oldestAge && letsOneIn(*m_sending[i])) {
            oldest = i;
            oldestAge = age;
        }
    }
    if (oldest == m_sending.size()) {
        return false;
    }
    destroyRequest(*m_sending[oldest]);
    m_sending.erase(m_sending.begin() + static_cast<std::ptrdiff_t>(oldest));
    return true;
}

void Httpd::sendHeader(RefPtr<Request> request)
{
    // A reason set on the request wins over the standard phrase.
    const char* reason = request->reason() != nullptr ? request->reason() : reasonPhrase(request->status());
    // Put together piece by piece (no formatting pass per answer); the first lines are held to
    // the header buffer's size, as they always were.
    std::string header;
    header.reserve(192 + request->extraHeader().size());
    header += "HTTP/1.";
    appendNumber(header, request->version());
    header += ' ';
    appendNumber(header, request->status());
    header += ' ';
    header += reason;
    header += "\r\nServer: ";
    header += kServerName;
    header += "\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n";
    if (header.size() >= kHeaderBufferSize) {
        header.resize(kHeaderBufferSize - 1);
    }
    // A length of -1 means unknown, and then no Content-Length is sent.
    if (request->contentLength() != -1) {
        header += "Content-Length: ";
        appendNumber(header, request->contentLength());
        header += "\r\n";
    }
    FsHandle* body = request->bodyHandle();
    // Without a length and without chunks the client can tell the end of the body only from the
    // end of the connection, so such an answer has to close it.
    const bool lengthUnknown = body != nullptr && request->contentLength() == -1 &&
                               dynamic_cast<ChunkedEncodingHandle*>(body) == nullptr;
    // HTTP/1.1 keeps the connection unless the client asks to close it; HTTP/1.0 closes it
    // unless the client asks to keep it. A request without a host is not trusted further.
    const bool clientKeeps = request->version() == 1 ? !request->asksClose()
                                                     : request->asksKeepAlive() && !request->asksClose();
    const bool hostMissing = request->version() == 1 && !request->namesHost();
    const bool close = !clientKeeps || hostMissing || lengthUnknown || !request->hasKnownLength();
    request->setCloseAfterResponse(close);
    // Closing is the default of HTTP/1.0, so its closing answers need no Connection line, while
    // HTTP/1.1 must announce it. A kept connection is announced in both versions.
    if (request->version() == 1 && close) {
        header += "Connection: close\r\n";
    } else if (!close) {
        header += "Connection: Keep-Alive\r\n";
    }
    // Each extra line must bring its own line end, since the next append is the blank line that
    // ends the head.
    header += request->extraHeader();
    header += "\r\n";
    request->startResponse(std::move(header), m_now);
    const auto* file = dynamic_cast<const FsHandleWin32*>(body);
    // A body of exactly one window, or of unknown length (-1), still goes through the loader.
    if (file != nullptr && file->isOpen() && request->contentLength() > static_cast<std::int64_t>(FileLoader::kWindowSize)) {
        // A disk file of more than a window goes from the system's file cache to the connection.
        request->sendBodyFromFile(*file);
    } else if (body != nullptr) {
        // A body that is ready at once (memory, a small disk file) goes out with the head.
        request->setLoader(makeRef<FileLoader>(*this, *request, RefPtr<FsHandle>(body), request->contentLength()));
    }
    // The first send happens right away, so an answer that the socket takes whole never enters
    // m_sending.
    switch (sendResponse(*request)) {
    case SendStep::Sending: m_sending.push_back(std::move(request)); break;
    case SendStep::Finished: finishResponse(std::move(request)); break;
    case SendStep::Closed: destroyRequest(*request); break;
    }
}

void Httpd::sendBodies()
{
    // Compacts in place like receiveHeads(). finishResponse() may add to m_idle or m_requests, but
    // not to m_sending, so the list is stable during the loop.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_sending.size(); ++i) {
        switch (sendResponse(*m_sending[i])) {
        case SendStep::Sending: m_sending[kept++] = std::move(m_sending[i]); break;
        case SendStep::Finished: finishResponse(std::move(m_sending[i])); break;
        case SendStep::Closed: destroyRequest(*m_sending[i]); break;
        }
    }
    m_sending.resize(kept);
}

bool Httpd::sendFailed(const os::TcpSocket::Sent& result, const Request& request) const
{
    using Status = os::TcpSocket::Sent::Status;
    // A full socket alone is no failure. The request's stamp is renewed whenever bytes move, so
    // the 15 seconds run from the last progress, not from the start of the answer.
    return result.status == Status::Closed ||
           (result.status == Status::WouldBlock && elapsed(m_now, request.timeStamp()) > kSendTimeoutMs);
}

Httpd::SendStep Httpd::sendFileResponse(Request& request)
{
    const std::string_view header = request.unsentHeader();
    // Taken before anything is sent. It counts the whole rest of the file, so the client is behind
    // in the rate check until the last byte is taken.
    const std::uint64_t pending = header.size() + request.bodyFileLeft();
    std::size_t sent = 0;
    if (!header.empty()) {
        const std::array<std::span<const std::uint8_t>, 1> pieces{bytesOf(header)};
        // The last argument tells the socket whether file bytes follow the head.
        const os::TcpSocket::Sent result = request.socket()->sendPieces(pieces, request.bodyFileLeft() > 0);
        if (sendFailed(result, request)) {
            return SendStep::Closed;
        }
        sent = result.size;
        request.headerBytesSent(sent);
    }
    // The file waits until the last byte of the head has been taken; otherwise its bytes would
    // land inside the head.
    if (request.unsentHeader().empty() && request.bodyFileLeft() > 0) {
        const std::uint64_t left = request.bodyFileLeft();
        // The length is capped because 64 bits may not fit in size_t on a 32-bit platform.
        const os::TcpSocket::Sent result = request.socket()->sendFile(
            request.bodyFile()->file(), request.bodyFileOffset(),
            static_cast<std::size_t>(std::min<std::uint64_t>(left, std::numeric_limits<std::size_t>::max())));
        if (sendFailed(result, request)) {
            return SendStep::Closed;
        }
        if (result.status == os::TcpSocket::Sent::Status::Data && result.size == 0) {
            // The file became shorter than it was: its announced length can never be met.
            return SendStep::Closed;
        }
        sent += result.size;
    }
    if (sent > 0) {
        request.setTimeStamp(m_now);
    }
    // Progress alone is not enough: a few bytes now and then would renew the stamp forever. By the
    // constants a client that stays behind must take 4096 * 15 = 61440 bytes in 15 seconds.
    if (!request.keepsUpRate(sent, sent < pending, m_now)) {
        return SendStep::Closed;
    }
    return request.unsentHeader().empty() && request.bodyFileLeft() == 0 ? SendStep::Finished : SendStep::Sending;
}

Httpd::SendStep Httpd::sendResponse(Request& request)
{
    if (request.bodyFile() != nullptr) {
        return sendFileResponse(request);
    }
    FileLoader* loader = request.loader();
    FileLoader::Progress body;
    if (loader != nullptr) {
        // Runs before progress() is asked, so that bytes available at once already leave with the
        // head in this send.
        loader->readAhead();
        body = loader->progress();
    }
    const std::string_view header = request.unsentHeader();
    // The order of the pieces is the order on the connection. They are views into the request and
    // the loader, so both are advanced only after the send.
    const std::array<std::span<const std::uint8_t>, 3> pieces{bytesOf(header), bytesOf(body.front),
                                                              bytesOf(body.next)};
    const std::size_t pending = header.size() + body.front.size() + body.next.size();
    std::size_t sent = 0;
    if (pending > 0) {
        const os::TcpSocket::Sent result = request.socket()->sendPieces(pieces);
        if (sendFailed(result, request)) {
            return SendStep::Closed;
        }
        sent = result.size;
    }
    // With nothing pending the worker is the slow side, so the stamp is renewed and the wait is
    // not held against the client.
    if (sent > 0 || pending == 0) {
        request.setTimeStamp(m_now);
    }
    // The socket reports one total for all pieces, and the head takes its part first. With a head
    // of 200 bytes and 700 sent, 200 go to the head and 500 to the loader; with 150 sent, the
    // loader advances by 0.
    const std::size_t headerSent = std::min(sent, header.size());
    request.headerBytesSent(headerSent);
    if (loader != nullptr) {
        loader->advance(sent - headerSent);
    }
    if (!request.keepsUpRate(sent, sent < pending, m_now)) {
        return SendStep::Closed;
    }
    // Having no bytes ready is not the end of the body, since the worker may still be reading;
    // only the loader knows when it is complete.
    const bool complete = request.unsentHeader().empty() && (loader == nullptr || loader->isComplete());
    return complete ? SendStep::Finished : SendStep::Sending;
}

void Httpd::finishResponse(RefPtr<Request> request)
{
    // The loader is let go before the body handle it was made for.
    request->setLoader(nullptr);
    request->setBodyHandle(nullptr);
    if (request->closeAfterResponse()) {
        os::TcpSocket& socket = *request->socket();
        // Ends only the sending side, so the client sees the end of the answer while its leftover
        // bytes can still be read here.
        socket.shutdownSend();
        std::array<std::uint8_t, 4096> scratch;
        // Each receive counts as a full buffer whatever it brought, so there are at most 65536 /
        // 4096 = 16 of them. The socket does not block, so the loop stops as soon as nothing is
        // there.
        for (std::size_t drained = 0; drained < kMaxDrainedBytes; drained += scratch.size()) {
            if (socket.receive(scratch).status != os::TcpSocket::Received::Status::Data) {
                break;
            }
        }
        destroyRequest(*request);
        return;
    }
    // A head that came behind the answered request is already in the buffer, and the socket would
    // give no news of it; left in m_idle it could wait until the time-out.
    if (request->resetForNextRequest(m_now) == Request::HeadState::Complete) {
        addRequested(std::move(request));
    } else {
        m_idle.push_back(std::move(request));
    }
}

// Must run exactly once per accepted connection, or the counts go wrong. It leaves the lists
// alone: the caller drops the entry and must hold a reference during the call.
void Httpd::destroyRequest(Request& request)
{
    --m_openCount;
    // Counts down within the condition and erases at zero, so the map holds only addresses with
    // open connections.
    if (const auto it = m_openByAddress.find(request.peer().ipv4); it != m_openByAddress.end() && --it->second <= 0) {
        m_openByAddress.erase(it);
    }
    CORE_REPORT(kReportCode, "Core::Httpd::destroyRequest", "(%i) close connection (%i open connections)",
                request.peerPortAsStored(), m_openCount);
    // Done while the socket is still open. The key in the set is the address of this request, and
    // takeEvents() would follow it after the request is gone.
    if (os::TcpSocket* socket = request.socket(); socket != nullptr && socket->isOpen()) {
        m_events.remove(socket->waitHandle());
    }
    request.closeSocket();
    request.setLoader(nullptr);
    request.setBodyHandle(nullptr);
}

os::SocketAddress Httpd::configuredAddress()
{
    os::SocketAddress address{kDefaultAddress, kDefaultPort};
    const Registry* registry = Registry::instance();
    const RegistryPage* page = registry != nullptr ? registry->findPage(Registry::kApplicationPage) : nullptr;
    StringDatabase* strings = StringDatabase::instance();
    if (page == nullptr || strings == nullptr) {
        return address;
    }
    address.ipv4 = static_cast<std::uint32_t>(
        page->getInt(strings->intern(kAddressKey), static_cast<std::int32_t>(kDefaultAddress)));
    const std::int32_t port = page->getInt(strings->intern(kPortKey), kDefaultPort);
    // A number outside the range leaves the default port; a bare cast would turn 70000 into 4464.
    // Port 0 is allowed and lets the system choose, after which localAddress() tells the result.
    if (port >= 0 && port <= 0xFFFF) {
        address.port = static_cast<std::uint16_t>(port);
    }
    return address;
}

Httpd::Request* Httpd::currentRequest() { return t_request; }

Httpd* Httpd::currentServer() { return t_server; }

void Httpd::setCurrent(Httpd* server, Request* request)
{
    t_server = server;
    t_request = request;
}

// Returns the clock used until now, so the caller can put it back later.
Httpd::Clock Httpd::replaceClock(Clock clock) { return g_clock.exchange(clock != nullptr ? clock : &processClock); }

const char* Httpd::reasonPhrase(std::int32_t code)
{
    // Codes without a phrase of their own fall through to the name of their class: 200 / 100 is 2,
    // so 200 gives "Success", while 99 and 600 give "Unknown". The result is never null and, being
    // a literal, needs no release.
    switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 306: return "Switch Proxy";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request-URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Requested Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Unordered Collection";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 509: return "Bandwidth Limit Exceeded";
    case 510: return "Not Extended";
    default: break;
    }
    switch (code / 100) {
    case 1: return "Informational";
    case 2: return "Success";
    case 3: return "Redirect";
    case 4: return "Client Error";
    case 5: return "Server Error";
    default: return "Unknown";
    }
}

} // namespace Core
