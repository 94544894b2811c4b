/*
 * Wraps IPv4 datagram and stream sockets in objects that own their descriptor. Sockets are built
 * in a local handle that is moved into the result only after every step has succeeded, so an early
 * return closes it. Addresses are kept in host byte order and converted only at the system calls.
 * Stream sockets offer blocking transfers as well as sends that return at once with the bytes
 * taken; the listener likewise has a waiting and a polling way to accept.
 */
#include "platform/os/Socket.h"

#include "platform/os/File.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <csignal>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace os {

namespace {

// The system expects address and port in network byte order; the reverse conversion below undoes
// exactly this.
sockaddr_in toSockaddr(SocketAddress address)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address.ipv4);
    result.sin_port = htons(address.port);
    return result;
}

SocketAddress fromSockaddr(const sockaddr_in& address)
{
    return SocketAddress{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// Asks the system rather than remembering the bind address, so a port of 0 given at the bind shows
// up as the port really assigned.
std::optional<SocketAddress> boundAddress(const SocketHandle& handle)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(handle.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    return fromSockaddr(address);
}

// Splits the time into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs. A time of 0
// means no timeout to the system, so the call then waits without bound.
bool setTimeout(const SocketHandle& handle, int option, std::uint32_t milliseconds)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(milliseconds / 1000u);
    tv.tv_usec = static_cast<suseconds_t>(milliseconds % 1000u) * 1000;
    return setsockopt(handle.fd(), SOL_SOCKET, option, &tv, sizeof(tv)) == 0;
}

// The close-on-exec flag is set in the same call, so a program started by another thread cannot
// inherit the descriptor in between.
SocketHandle openSocket(int type)
{
    return SocketHandle(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
}

} // namespace

std::optional<std::uint32_t> parseIpv4(std::string_view text)
{
    std::uint32_t result = 0;
    int parts = 0;
    std::size_t pos = 0;
    while (parts < 4) {
        std::uint32_t value = 0;
        std::size_t digits = 0;
        // Stopping after three digits keeps the value at 999 or less. A fourth digit is then
        // rejected, because a dot or the end of the text is expected in its place.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
            value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || value > 255u) {
            return std::nullopt;
        }
        result = (result << 8) | value;
        ++parts;
        if (parts < 4) {
            if (pos >= text.size() || text[pos] != '.') {
                return std::nullopt;
            }
            ++pos;
        }
    }
    // Anything after the fourth part, even a space, makes the whole text invalid.
    if (pos != text.size()) {
        return std::nullopt;
    }
    return result;
}

SocketHandle::SocketHandle(SocketHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed first; overwriting it would leak it.
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

SocketHandle::~SocketHandle() { close(); }

void SocketHandle::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marked as closed so that a second close does nothing. The system reuses descriptor
        // numbers, and closing one twice could hit another socket.
        m_fd = -1;
    }
}

std::optional<UdpSocket> UdpSocket::open()
{
    SocketHandle handle = openSocket(SOCK_DGRAM);
    if (!handle.isOpen()) {
        return std::nullopt;
    }
    return UdpSocket(std::move(handle));
}

bool UdpSocket::allowBroadcast()
{
    const int on = 1;
    return setsockopt(m_handle.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
}

bool UdpSocket::setReceiveTimeoutMs(std::uint32_t milliseconds)
{
    return setTimeout(m_handle, SO_RCVTIMEO, milliseconds);
}

bool UdpSocket::bind(SocketAddress address)
{
    const sockaddr_in native = toSockaddr(address);
    return ::bind(m_handle.fd(), reinterpret_cast<const sockaddr*>(&native), sizeof(native)) == 0;
}

std::optional<SocketAddress> UdpSocket::localAddress() const { return boundAddress(m_handle); }

bool UdpSocket::sendTo(std::span<const std::uint8_t> bytes, SocketAddress to)
{
    const sockaddr_in native = toSockaddr(to);
    const ssize_t sent = ::sendto(m_handle.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&native), sizeof(native));
    // A datagram goes out whole or not at all, so any other count is a failure.
    return sent >= 0 && static_cast<std::size_t>(sent) == bytes.size();
}

// One call takes one datagram; what does not fit into the buffer is dropped by the system. A size
// of 0 is a valid empty datagram, while a timeout or an error gives no value.
std::optional<UdpSocket::Datagram> UdpSocket::receiveFrom(std::span<std::uint8_t> buffer)
{
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const ssize_t received =
        ::recvfrom(m_handle.fd(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (received < 0) {
        return std::nullopt;
    }
    return Datagram{static_cast<std::size_t>(received), fromSockaddr(from)};
}

std::optional<TcpSocket> TcpSocket::connect(SocketAddress to) { return connectFrom(SocketAddress{}, to); }

std::optional<TcpSocket> TcpSocket::connectFrom(SocketAddress from, SocketAddress to)
{
    SocketHandle handle = openSocket(SOCK_STREAM);
    if (!handle.isOpen()) {
        return std::nullopt;
    }
    const sockaddr_in local = toSockaddr(from);
    // A default address means no preference: the bind is skipped and the system picks the local
    // address and port.
    if (from != SocketAddress{} && ::bind(handle.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        return std::nullopt;
    }
    const sockaddr_in native = toSockaddr(to);
    int result = 0;
    do {
        result = ::connect(handle.fd(), reinterpret_cast<const sockaddr*>(&native), sizeof(native));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        return std::nullopt;
    }
    return TcpSocket(std::move(handle));
}

// Bounds the connection attempt by switching the socket to non-blocking, starting the connect, and
// polling until it is settled or the time is up. The original mode is put back before the socket
// is handed out.
std::optional<TcpSocket> TcpSocket::connect(SocketAddress to, std::uint32_t timeoutMs)
{
    SocketHandle handle = openSocket(SOCK_STREAM);
    if (!handle.isOpen()) {
        return std::nullopt;
    }
    const int flags = fcntl(handle.fd(), F_GETFL);
    if (flags < 0 || fcntl(handle.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    const sockaddr_in native = toSockaddr(to);
    if (::connect(handle.fd(), reinterpret_cast<const sockaddr*>(&native), sizeof(native)) != 0) {
        // In progress is the normal answer of a non-blocking connect, and an interrupted one also
        // carries on in the background. Other errors are final.
        if (errno != EINPROGRESS && errno != EINTR) {
            return std::nullopt;
        }
        using Clock = std::chrono::steady_clock;
        // A fixed end on a clock that never jumps: every retry after a signal waits only for what
        // is left, so signals cannot stretch the total.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        pollfd entry{handle.fd(), POLLOUT, 0};
        int ready = 0;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Once the deadline has passed the rest is negative, which poll would take as wait
            // forever; 0 makes it a last look.
            ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left, 0)));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            return std::nullopt;
        }
        int error = 0;
        socklen_t length = sizeof(error);
        // A failed attempt makes the socket writable as well, so only the stored error tells
        // success from refusal.
        if (getsockopt(handle.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            return std::nullopt;
        }
    }
    // Without this the blocking calls would behave differently: the full send would give up as
    // soon as the send buffer is full.
    if (fcntl(handle.fd(), F_SETFL, flags) != 0) {
        return std::nullopt;
    }
    return TcpSocket(std::move(handle));
}

bool TcpSocket::setSendBufferSize(int bytes)
{
    return setsockopt(m_handle.fd(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes)) == 0;
}

bool TcpSocket::setReceiveBufferSize(int bytes)
{
    return setsockopt(m_handle.fd(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) == 0;
}

bool TcpSocket::setReceiveTimeoutMs(std::uint32_t milliseconds)
{
    return setTimeout(m_handle, SO_RCVTIMEO, milliseconds);
}

// The system may take fewer bytes than offered, so the loop continues from what is done. A false
// result can come after part of the data has gone out; an empty span succeeds without a system
// call.
bool TcpSocket::sendAll(std::span<const std::uint8_t> bytes)
{
    if (!m_handle.isOpen()) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The flag turns the signal for a closed connection, which would end the process by
        // default, into an ordinary error.
        const ssize_t sent = ::send(m_handle.fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

TcpSocket::Received TcpSocket::receive(std::span<std::uint8_t> buffer)
{
    // An empty buffer is turned away because its result of 0 bytes would look like the peer's
    // orderly close.
    if (!m_handle.isOpen() || buffer.empty()) {
        return {};
    }
    ssize_t received = 0;
    do {
        received = ::recv(m_handle.fd(), buffer.data(), buffer.size(), 0);
    } while (received < 0 && errno == EINTR);
    if (received > 0) {
        return {Received::Status::Data, static_cast<std::size_t>(received)};
    }
    // With a receive timeout set, its expiry is reported through these same codes. The orderly
    // close and real errors share the default result below.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return {Received::Status::TimedOut, 0};
    }
    return {};
}

TcpSocket::Sent TcpSocket::sendSome(std::span<const std::uint8_t> bytes)
{
    const std::span<const std::uint8_t> pieces[] = {bytes};
    return sendPieces(pieces, false);
}

// Gathers several pieces into one send, so that for instance a header and a body need no copying
// together. It does not wait even on a blocking socket. The count returned may end in the middle
// of a piece, and the caller continues from there.
TcpSocket::Sent TcpSocket::sendPieces(std::span<const std::span<const std::uint8_t>> pieces, bool moreFollows)
{
    if (!m_handle.isOpen()) {
        return {};
    }
    constexpr std::size_t kMaxPieces = 8;
    iovec vectors[kMaxPieces];
    std::size_t count = 0;
    // At most the first eight pieces are looked at; the count returned shows the caller what is
    // left to send. Empty pieces take no slot.
    for (const auto& piece : pieces.first(std::min(pieces.size(), kMaxPieces))) {
        if (!piece.empty()) {
            // The system's structure has no const pointer, but a send only reads through it.
            vectors[count++] = {const_cast<std::uint8_t*>(piece.data()), piece.size()};
        }
    }
    if (count == 0) {
        return {Sent::Status::Data, 0};
    }
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = count;
    ssize_t sent = 0;
    do {
        // With more to follow, the system may hold back a partly filled packet so that the next
        // bytes can join it.
        sent = ::sendmsg(m_handle.fd(), &message, MSG_NOSIGNAL | MSG_DONTWAIT | (moreFollows ? MSG_MORE : 0));
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0) {
        return {Sent::Status::Data, static_cast<std::size_t>(sent)};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return {Sent::Status::WouldBlock, 0};
    }
    return {};
}

// Lets the system copy from the file to the socket without passing the bytes through this process.
// The offset moves forward only on success, so a call that would block can be repeated as it is.
TcpSocket::Sent TcpSocket::sendFile(const File& file, std::uint64_t& offset, std::size_t count)
{
    if (!m_handle.isOpen() || !file.isOpen()) {
        return {};
    }
    if (count == 0) {
        return {Sent::Status::Data, 0};
    }
    // The system's own limit for one call.
    count = std::min<std::size_t>(count, 0x7FFFF000);
    // The system advances this copy; the file's own read position is left alone.
    auto position = static_cast<off_t>(offset);
    // Unlike a send, sendfile has no flag against the signal of a peer that is gone: it is
    // held back on this thread for the call, and taken back when the call raised it.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t sent = 0;
    do {
        // The socket is non-blocking from its accept; sendfile has no per-call flag for it.
        sent = ::sendfile(m_handle.fd(), file.nativeHandle(), &position, count);
    } while (sent < 0 && errno == EINTR);
    // Saved because the signal calls that follow may overwrite it, and restored before the result
    // is judged.
    const int error = errno;
    // Also a call that sent some of its bytes before it met the closed connection raises it.
    sigset_t pending;
    // If the caller had the signal blocked already, a pending one may be the caller's own, so it
    // is left in place.
    if (!sigismember(&previous, SIGPIPE) && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        // A zero timeout makes this take the signal that is pending and never wait for another.
        const timespec now{};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    // Must come after the pending signal has been taken: unblocking it earlier would deliver it.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    if (sent >= 0) {
        offset = static_cast<std::uint64_t>(position);
        return {Sent::Status::Data, static_cast<std::size_t>(sent)};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return {Sent::Status::WouldBlock, 0};
    }
    return {};
}

bool TcpSocket::setNoDelay()
{
    const int on = 1;
    // Small writes go out at once instead of waiting for earlier data to be acknowledged.
    return setsockopt(m_handle.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
}

std::optional<SocketAddress> TcpSocket::localAddress() const { return boundAddress(m_handle); }

// Tells the peer that no more bytes will come, while receiving stays possible until the peer
// closes its side too.
void TcpSocket::shutdownSend()
{
    if (m_handle.isOpen()) {
        ::shutdown(m_handle.fd(), SHUT_WR);
    }
}

std::optional<TcpListener> TcpListener::listen(SocketAddress address)
{
    SocketHandle handle = openSocket(SOCK_STREAM);
    if (!handle.isOpen()) {
        return std::nullopt;
    }
    const sockaddr_in native = toSockaddr(address);
    if (::bind(handle.fd(), reinterpret_cast<const sockaddr*>(&native), sizeof(native)) != 0 ||
        ::listen(handle.fd(), SOMAXCONN) != 0) {
        return std::nullopt;
    }
    return TcpListener(std::move(handle));
}

TcpListener::Listening TcpListener::listenNonBlocking(SocketAddress address, int backlog)
{
    // Reads the system's error code, so it has to be called right after the step that failed,
    // before any other call can change the code.
    const auto failed = [](const char* step) {
        return Listening{std::nullopt, std::string(step) + ": " + std::strerror(errno)};
    };
    SocketHandle handle(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!handle.isOpen()) {
        return failed("socket");
    }
    const int on = 1;
    // Set before the bind, where it takes effect: a restarted server can then take its port again
    // while old connections on it are still winding down.
    if (setsockopt(handle.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        return failed("setsockopt");
    }
    const sockaddr_in native = toSockaddr(address);
    if (::bind(handle.fd(), reinterpret_cast<const sockaddr*>(&native), sizeof(native)) != 0) {
        return failed("bind");
    }
    if (::listen(handle.fd(), backlog) != 0) {
        return failed("listen");
    }
    return Listening{TcpListener(std::move(handle)), {}};
}

std::optional<SocketAddress> TcpListener::localAddress() const { return boundAddress(m_handle); }

// Waits for a connection up to the given time. The accepted socket is a blocking one, unlike those
// from the two methods below, because the mode is chosen at each accept and not inherited from the
// listener.
std::optional<TcpSocket> TcpListener::accept(std::uint32_t timeoutMs)
{
    pollfd waiting{m_handle.fd(), POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeoutMs)) <= 0 || (waiting.revents & POLLIN) == 0) {
        return std::nullopt;
    }
    SocketHandle accepted(::accept4(m_handle.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted.isOpen()) {
        return std::nullopt;
    }
    return TcpSocket(std::move(accepted));
}

std::optional<TcpListener::Accepted> TcpListener::acceptPending()
{
    // The system makes (and drops) a socket for every accept, also one that finds nobody:
    // asking first keeps a poll that finds nobody cheap.
    pollfd waiting{m_handle.fd(), POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) {
        return std::nullopt;
    }
    return acceptReady();
}

// Takes one waiting connection together with its peer's address. On a non-blocking listener an
// empty queue gives no value at once, so a caller can repeat it until then; on a blocking one the
// call waits.
std::optional<TcpListener::Accepted> TcpListener::acceptReady()
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    int fd = -1;
    do {
        // The new socket is made non-blocking in the same call, which the file send relies on, as
        // it cannot ask for that per call.
        fd = ::accept4(m_handle.fd(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::nullopt;
    }
    return Accepted{TcpSocket(SocketHandle(fd)), fromSockaddr(peer)};
}

} // namespace os
