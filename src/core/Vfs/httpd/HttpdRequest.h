#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/httpd/FileLoader.h"
#include "core/Vfs/httpd/Httpd.h"
#include "core/Vfs/httpd/HttpdUrl.h"
#include "platform/os/Socket.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Core {

class FsHandleWin32;

// One connection and the request it is on, reused for every request of a keep-alive
// connection. The head is received into a fixed buffer and parsed in place: method, path,
// query, header text and body are texts inside it. Bytes behind the body (a request sent
// before this one was answered) start the next request. Modules set the answer: status,
// reason, extra header lines, content length and body handle.
class Httpd::Request : public ReferencedObject {
public:
    // At most 8095 received bytes and a terminating zero.
    static constexpr std::size_t kHeadBufferSize = 8096;
    static constexpr std::size_t kMaxHeadBytes = kHeadBufferSize - 1;
    // The extra header text holds at most 511 characters.
    static constexpr std::size_t kExtraHeaderCapacity = 512;

    enum class HeadState { Incomplete, Complete };
    enum class ParseResult { Parsed, NoMethod, NoPathEnd, UnknownVersion, NoHeaderLine };

    // A record without a connection (for parsing alone).
    Request() = default;
    Request(os::TcpSocket socket, os::SocketAddress peer, std::int32_t now);
    ~Request() override;

    // Head receiving: the space behind the bytes received so far, then the count that arrived
    // there (body bytes of the previous request still to come are dropped first). Once the
    // text holds an empty line after CR LF line ends, the head up to it is rewritten with
    // bare LF line ends; Complete once it holds an empty line.
    std::span<char> freeHeadSpace();
    HeadState addReceived(std::size_t count);
    // Splits the complete head in place into request line and header text, and decodes the
    // path (see pathCheck).
    ParseResult parseHead();
    // A head that filled the buffer without its end: answered 431 "Request Header Fields Too
    // Large" in the version its request line names (HTTP/1.1 when it names none), then closed.
    void refuseOversizedHead();
    bool headRefused() const { return m_headRefused; }
    // Forgets the head (and the answer) for the next request of the connection; what arrived
    // behind this request's body stays as the start of the next head.
    HeadState resetForNextRequest(std::int32_t now);

    std::string_view method() const { return text(m_method); }
    std::string_view path() const { return text(m_path); }
    const char* pathText() const { return m_head.data() + m_path; }
    std::string_view query() const { return text(m_query); }
    std::string_view headerText() const { return text(m_header); }
    // The part of the body given by "Content-Length" that came with the head.
    std::string_view body() const { return {m_head.data() + m_body, m_bodyLength}; }
    // Whether the path decoded to a name the tree can have.
    HttpdUrl::PathCheck pathCheck() const { return m_pathCheck; }
    // False when the request's end cannot be told (a coded body, an unreadable length): the
    // connection then closes after the answer.
    bool hasKnownLength() const { return m_knownLength; }
    // 1 for HTTP/1.1, 0 for HTTP/1.0.
    int version() const { return m_version; }
    // What the "Connection" header asks for: the connection kept open after the answer
    // ("keep-alive", for HTTP/1.0) or closed after it ("close").
    bool asksKeepAlive() const { return m_asksKeepAlive; }
    bool asksClose() const { return m_asksClose; }
    // Whether the header names the host ("Host"), which every HTTP/1.1 request must.
    bool namesHost() const { return m_namesHost; }
    std::size_t receivedCount() const { return m_received; }
    std::string_view headText() const { return {m_head.data(), m_received}; }

    // The answer, as modules set it.
    std::int32_t status() const { return m_status; }
    void setStatus(std::int32_t status) { m_status = status; }
    const char* reason() const { return m_reason; }
    void setReason(const char* reason) { m_reason = reason; }
    const std::string& extraHeader() const { return m_extraHeader; }
    // Appends whole header lines ("Name: value\r\n"); false (nothing added) when they do not fit.
    bool appendHeader(std::string_view lines);
    // -1 when the length is not given.
    std::int64_t contentLength() const { return m_contentLength; }
    void setContentLength(std::int64_t length) { m_contentLength = length; }
    FsHandle* bodyHandle() const { return m_bodyHandle.get(); }
    // Also ends a body sent from its file.
    void setBodyHandle(RefPtr<FsHandle> handle);

    // A body that goes from the disk file of the body handle straight to the connection:
    // the bytes from the handle's position to the file's size when it was opened.
    void sendBodyFromFile(const FsHandleWin32& file);
    const FsHandleWin32* bodyFile() const { return m_bodyFile; }
    std::uint64_t bodyFileLeft() const { return m_bodyFileEnd - m_bodyFileOffset; }
    std::uint64_t& bodyFileOffset() { return m_bodyFileOffset; }

    // The connection, as the server keeps it.
    os::TcpSocket* socket() { return m_socket ? &*m_socket : nullptr; }
    void closeSocket();
    const os::SocketAddress& peer() const { return m_peer; }
    // The peer's port as the system's address record stores it (network byte order).
    int peerPortAsStored() const { return portAsStored(m_peer.port); }
    static int portAsStored(std::uint16_t port);
    // Whether bytes may be waiting on the connection: set by its news, cleared by a receive
    // that took all there was.
    bool mayHaveBytes() const { return m_mayHaveBytes; }
    void setMayHaveBytes(bool may) { m_mayHaveBytes = may; }
    // Where a wait between frames stores whether the connection had bytes at its end.
    bool* waitReadyFlag() { return &m_waitReady; }
    bool waitReady() const { return m_waitReady; }
    // Whether the server's event set reports the connection's news.
    bool watched() const { return m_watched; }
    void setWatched(bool watched) { m_watched = watched; }
    std::int32_t timeStamp() const { return m_timeStamp; }
    void setTimeStamp(std::int32_t now) { m_timeStamp = now; }
    FileLoader* loader() const { return m_loader.get(); }
    void setLoader(RefPtr<FileLoader> loader);

    // Set with the header: the client sees the end of the body only when the connection closes
    // (HTTP/1.0, or a body of unknown length that is not chunked).
    bool closeAfterResponse() const { return m_closeAfterResponse; }
    void setCloseAfterResponse(bool close) { m_closeAfterResponse = close; }
    // Header bytes not yet taken by the connection; they wait for the next frame.
    std::string_view unsentHeader() const { return std::string_view(m_outgoingHeader).substr(m_headerSent); }
    // The answer's head, to go out from now on.
    void startResponse(std::string header, std::int32_t now);
    void headerBytesSent(std::size_t count) { m_headerSent += count; }
    std::int32_t responseStart() const { return m_responseStart; }
    // Counts the bytes the connection took now. False when a full rate period ends with the
    // client still behind and fewer bytes taken in it than the minimum rate asks.
    bool keepsUpRate(std::size_t sent, bool clientBehind, std::int32_t now);

private:
    std::string_view text(std::size_t offset) const { return m_head.data() + offset; }
    HeadState checkHead();
    // The body's length from the header text (0 without one); none when it cannot be told.
    std::optional<std::uint64_t> declaredBodyLength() const;
    // Reads the "Connection" and "Host" lines of the header text.
    void readConnectionHeaders();

    std::optional<os::TcpSocket> m_socket;
    os::SocketAddress m_peer;
    std::int32_t m_timeStamp = 0;
    bool m_mayHaveBytes = true;
    bool m_watched = false;
    bool m_waitReady = false;
    // Offsets of zero-terminated texts in the head buffer; the empty text lies at the end
    // of the received bytes until a head is parsed.
    std::size_t m_method = 0;
    std::size_t m_path = 0;
    std::size_t m_query = 0;
    std::size_t m_header = 0;
    std::size_t m_body = 0;
    std::size_t m_bodyLength = 0;
    // Body bytes still to come, dropped as they arrive.
    std::uint64_t m_bodyToDrop = 0;
    HttpdUrl::PathCheck m_pathCheck = HttpdUrl::PathCheck::Ok;
    bool m_knownLength = true;
    bool m_parsed = false;
    bool m_headRefused = false;
    int m_version = 0;
    bool m_asksKeepAlive = false;
    bool m_asksClose = false;
    bool m_namesHost = false;
    std::size_t m_received = 0;
    std::array<char, kHeadBufferSize> m_head{};
    std::int32_t m_status = 0;
    const char* m_reason = nullptr;
    std::string m_extraHeader;
    std::int64_t m_contentLength = -1;
    RefPtr<FsHandle> m_bodyHandle;
    RefPtr<FileLoader> m_loader;
    const FsHandleWin32* m_bodyFile = nullptr; // the body handle's own file
    std::uint64_t m_bodyFileOffset = 0;
    std::uint64_t m_bodyFileEnd = 0;
    std::string m_outgoingHeader;
    std::size_t m_headerSent = 0;
    bool m_closeAfterResponse = false;
    std::int32_t m_responseStart = 0;
    std::int32_t m_periodStart = 0;
    std::uint64_t m_periodBytes = 0;
};

} // namespace Core
