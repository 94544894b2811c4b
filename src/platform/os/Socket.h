#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace os {

class File;

// An IPv4 endpoint; the address is in host order (127.0.0.1 is 0x7F000001).
struct SocketAddress {
    std::uint32_t ipv4 = 0;
    std::uint16_t port = 0;

    friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

inline constexpr std::uint32_t kLoopbackIpv4 = 0x7F000001u;

// Dotted-quad text ("255.255.255.255") to an address; no value for anything else.
std::optional<std::uint32_t> parseIpv4(std::string_view text);

// A socket handle that closes itself.
class SocketHandle {
public:
    SocketHandle() = default;
    explicit SocketHandle(int fd) : m_fd(fd) {}
    SocketHandle(SocketHandle&& other) noexcept;
    SocketHandle& operator=(SocketHandle&& other) noexcept;
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    ~SocketHandle();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void close();

private:
    int m_fd = -1;
};

class UdpSocket {
public:
    struct Datagram {
        std::size_t size = 0;
        SocketAddress from;
    };

    // No value when the system refuses a socket.
    static std::optional<UdpSocket> open();

    bool allowBroadcast();
    bool setReceiveTimeoutMs(std::uint32_t milliseconds);
    bool bind(SocketAddress address);
    std::optional<SocketAddress> localAddress() const;
    bool sendTo(std::span<const std::uint8_t> bytes, SocketAddress to);
    // Waits up to the receive time-out; no value on time-out or error. A datagram longer than
    // the buffer is cut to it.
    std::optional<Datagram> receiveFrom(std::span<std::uint8_t> buffer);

private:
    explicit UdpSocket(SocketHandle handle) : m_handle(std::move(handle)) {}
    SocketHandle m_handle;
};

class TcpSocket {
public:
    // Blocking connect; no value when it fails.
    static std::optional<TcpSocket> connect(SocketAddress to);
    // The same, giving up after the time-out (a peer that drops packets would otherwise keep
    // the caller for minutes); the socket blocks as usual once connected.
    static std::optional<TcpSocket> connect(SocketAddress to, std::uint32_t timeoutMs);
    // Blocking connect from the local address (port 0: one the system chooses), for a peer
    // that must come from an address of its own (none given: as connect); no value when either
    // step fails.
    static std::optional<TcpSocket> connectFrom(SocketAddress from, SocketAddress to);

    bool setSendBufferSize(int bytes);
    bool setReceiveBufferSize(int bytes);
    bool setReceiveTimeoutMs(std::uint32_t milliseconds);
    // Blocks until every byte is handed to the system; false when the connection fails.
    bool sendAll(std::span<const std::uint8_t> bytes);
    struct Received {
        enum class Status { Data, TimedOut, Closed };
        Status status = Status::Closed;
        std::size_t size = 0;
    };
    // Waits up to the receive time-out for at least one byte (a non-blocking socket does not
    // wait: TimedOut then means nothing has arrived). Closed also stands for an error.
    Received receive(std::span<std::uint8_t> buffer);

    struct Sent {
        enum class Status { Data, WouldBlock, Closed };
        Status status = Status::Closed;
        std::size_t size = 0;
    };
    // One send that never waits: Data with the bytes the system took (possibly fewer than
    // given), WouldBlock when its buffer is full, Closed when the connection failed.
    Sent sendSome(std::span<const std::uint8_t> bytes);
    // The same for pieces that leave in one send, in order, as if they were one run of bytes.
    // With `moreFollows` the system may hold a last small segment back for the bytes that
    // the next send brings.
    Sent sendPieces(std::span<const std::span<const std::uint8_t>> pieces, bool moreFollows = false);
    // One send of up to `count` bytes of the file from the offset, straight from the system's
    // file cache, that never waits for the connection; the offset moves past the bytes sent.
    // Data with 0 bytes means the file ends before the offset + count.
    Sent sendFile(const File& file, std::uint64_t& offset, std::size_t count);
    // Small writes leave at once instead of waiting for the acknowledgement of earlier ones.
    bool setNoDelay();
    // Ends the sending direction: the peer reads the end of the stream after the bytes sent.
    void shutdownSend();
    void close() { m_handle.close(); }
    bool isOpen() const { return m_handle.isOpen(); }
    // The system handle, to wait for (see os::Poller).
    int waitHandle() const { return m_handle.fd(); }
    std::optional<SocketAddress> localAddress() const;

private:
    friend class TcpListener;
    explicit TcpSocket(SocketHandle handle) : m_handle(std::move(handle)) {}
    SocketHandle m_handle;
};

class TcpListener {
public:
    // Listens on the address; port 0 lets the system choose (see localAddress).
    static std::optional<TcpListener> listen(SocketAddress address);

    struct Listening;
    // A listener whose accept never waits, bound with the address reusable (a port that
    // still has closing connections can be taken again); with the system's reason on failure.
    static Listening listenNonBlocking(SocketAddress address, int backlog);

    std::optional<SocketAddress> localAddress() const;
    // The system handle, to wait for (see os::Poller).
    int waitHandle() const { return m_handle.fd(); }
    // Waits up to the time-out for a connection; no value when none came.
    std::optional<TcpSocket> accept(std::uint32_t timeoutMs);

    struct Accepted;
    // A connection that is waiting already, made non-blocking; none when none waits (or the
    // system refused it).
    std::optional<Accepted> acceptPending();
    // The same without asking first whether one waits (for a caller that was told so).
    std::optional<Accepted> acceptReady();

private:
    explicit TcpListener(SocketHandle handle) : m_handle(std::move(handle)) {}
    SocketHandle m_handle;
};

struct TcpListener::Listening {
    std::optional<TcpListener> listener;
    std::string error; // empty on success
};

struct TcpListener::Accepted {
    TcpSocket socket;
    SocketAddress peer;
};

} // namespace os
