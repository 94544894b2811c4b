#include "core/Vfs/httpd/HttpdRequest.h"

#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsHandleWin32.h"
#include "core/Vfs/httpd/FileLoader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <utility>

namespace Core {

namespace {

// Whether the header line is the named one: the name (given in lower case) in any case, then ":".
bool isHeaderLine(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || line[name.size()] != ':') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) {
            return false;
        }
    }
    return true;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

Httpd::Request::Request(os::TcpSocket socket, os::SocketAddress peer, std::int32_t now)
    : m_socket(std::move(socket)), m_peer(peer), m_timeStamp(now)
{
}

Httpd::Request::~Request() = default;

std::span<char> Httpd::Request::freeHeadSpace()
{
    return {m_head.data() + m_received, kMaxHeadBytes - m_received};
}

Httpd::Request::HeadState Httpd::Request::addReceived(std::size_t count)
{
    count = std::min(count, kMaxHeadBytes - m_received);
    if (m_bodyToDrop > 0) {
        const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_bodyToDrop));
        char* const arrived = m_head.data() + m_received;
        std::memmove(arrived, arrived + dropped, count - dropped);
        count -= dropped;
        m_bodyToDrop -= dropped;
    }
    m_received += count;
    return checkHead();
}

Httpd::Request::HeadState Httpd::Request::checkHead()
{
    m_head[m_received] = '\0';
    // The head is text: it ends at its first zero byte.
    char* const head = m_head.data();
    const char* const bareBlank = std::strstr(head, "\n\n");
    const char* const blank = std::strstr(head, "\r\n\r\n");
    // Only the head is rewritten: not when it ended at a bare blank line before, whatever follows.
    if (blank != nullptr && (bareBlank == nullptr || blank < bareBlank)) {
        const std::size_t end = static_cast<std::size_t>(blank - head) + 4;
        std::size_t out = 0;
        for (std::size_t in = 0; in < end; ++out) {
            if (head[in] == '\r' && in + 1 < end && head[in + 1] == '\n') {
                head[out] = '\n';
                in += 2;
            } else {
                head[out] = head[in];
                ++in;
            }
        }
        std::memmove(head + out, head + end, m_received - end);
        m_received -= end - out;
        m_head[m_received] = '\0';
    }
    return std::strstr(head, "\n\n") != nullptr ? HeadState::Complete : HeadState::Incomplete;
}

Httpd::Request::ParseResult Httpd::Request::parseHead()
{
    char* const head = m_head.data();
    const auto offset = [head](const char* p) { return static_cast<std::size_t>(p - head); };

    char* const lineEnd = std::strchr(head, '\n');
    if (lineEnd == nullptr) {
        return ParseResult::NoHeaderLine;
    }
    *lineEnd = '\0';
    char* const methodEnd = std::strchr(head, ' ');
    if (methodEnd == nullptr) {
        return ParseResult::NoMethod;
    }
    *methodEnd = '\0';

    char* const path = methodEnd + 1;
    char* pathEnd = nullptr;
    char* query = nullptr;
    char* rest = nullptr;
    if (char* mark = std::strchr(path, '?')) {
        char* const queryEnd = std::strchr(mark + 1, ' ');
        if (queryEnd == nullptr) {
            return ParseResult::NoPathEnd;
        }
        *mark = '\0';
        *queryEnd = '\0';
        pathEnd = mark;
        query = mark + 1;
        rest = queryEnd + 1;
    } else {
        char* const end = std::strchr(path, ' ');
        if (end == nullptr) {
            return ParseResult::NoPathEnd;
        }
        *end = '\0';
        pathEnd = end;
        query = end; // the empty text
        rest = end + 1;
    }
    // "/a/b/" names "/a/b", and "/" the root's empty path.
    if (pathEnd > path && pathEnd[-1] == '/') {
        pathEnd[-1] = '\0';
    }
    const HttpdUrl::PathCheck pathCheck = HttpdUrl::decodePath(path);

    if (std::strncmp(rest, "HTTP/1.1", 8) == 0) {
        m_version = 1;
    } else if (std::strncmp(rest, "HTTP/1.0", 8) == 0) {
        m_version = 0;
    } else {
        return ParseResult::UnknownVersion;
    }

    char* const header = lineEnd + 1;
    char* headerEnd = nullptr;
    if (header[0] == '\n') {
        // A head without any header line: parsed with an empty header, so that it is answered
        // (an HTTP/1.0 request needs none, an HTTP/1.1 one is refused for naming no host).
        headerEnd = lineEnd;
        header[0] = '\0';
    } else {
        headerEnd = header[0] == '\n' ? nullptr : std::strstr(header, "\n\n");
        if (headerEnd == nullptr) {
            return ParseResult::NoHeaderLine;
        }
        headerEnd[0] = '\0';
        headerEnd[1] = '\0';
    }

    m_method = 0;
    m_path = offset(path);
    m_query = offset(query);
    m_header = offset(header);
    m_body = offset(headerEnd + 2);
    m_pathCheck = pathCheck;
    const std::size_t arrived = m_received - m_body;
    const std::optional<std::uint64_t> length = declaredBodyLength();
    m_knownLength = length.has_value();
    m_bodyLength = length ? static_cast<std::size_t>(std::min<std::uint64_t>(*length, arrived)) : arrived;
    m_bodyToDrop = length ? *length - m_bodyLength : 0;
    readConnectionHeaders();
    m_parsed = true;
    m_status = 0;
    m_reason = nullptr;
    m_contentLength = -1;
    m_extraHeader.clear();
    return ParseResult::Parsed;
}

std::optional<std::uint64_t> Httpd::Request::declaredBodyLength() const
{
    // Far beyond any body, and safe from overflow while digits are added.
    constexpr std::uint64_t kLargestLength = std::uint64_t{1} << 56;
    std::optional<std::uint64_t> found;
    std::string_view rest = headerText();
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (isHeaderLine(line, "transfer-encoding")) {
            return std::nullopt;
        }
        if (!isHeaderLine(line, "content-length")) {
            continue;
        }
        const std::string_view value = trimmed(line.substr(std::strlen("content-length:")));
        std::uint64_t number = 0;
        for (const char c : value) {
            if (c < '0' || c > '9' || number > kLargestLength) {
                return std::nullopt;
            }
            number = number * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (value.empty() || (found && *found != number)) {
            return std::nullopt;
        }
        found = number;
    }
    return found.value_or(0);
}

void Httpd::Request::readConnectionHeaders()
{
    m_asksKeepAlive = false;
    m_asksClose = false;
    m_namesHost = false;
    std::string_view rest = headerText();
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (isHeaderLine(line, "host")) {
            m_namesHost = true;
            continue;
        }
        if (!isHeaderLine(line, "connection")) {
            continue;
        }
        // A list of options: "Connection: keep-alive, Upgrade".
        std::string_view options = line.substr(std::strlen("connection:"));
        while (!options.empty()) {
            const std::size_t comma = std::min(options.find(','), options.size());
            const std::string_view option = trimmed(options.substr(0, comma));
            options.remove_prefix(std::min(comma + 1, options.size()));
            if (equalsIgnoringCase(option, "keep-alive")) {
                m_asksKeepAlive = true;
            } else if (equalsIgnoringCase(option, "close")) {
                m_asksClose = true;
            }
        }
    }
}

void Httpd::Request::refuseOversizedHead()
{
    const std::string_view head(m_head.data(), m_received);
    const std::string_view requestLine = head.substr(0, head.find('\n'));
    m_version = requestLine.find(" HTTP/1.0") != std::string_view::npos ? 0 : 1;
    m_headRefused = true;
    m_parsed = false;
    m_knownLength = false;
    m_bodyLength = 0;
    m_bodyToDrop = 0;
    m_asksKeepAlive = false;
    m_asksClose = true;
    m_namesHost = false;
    m_pathCheck = HttpdUrl::PathCheck::Ok;
    // Every text is the empty one at the end of the received bytes.
    m_head[m_received] = '\0';
    m_method = m_path = m_query = m_header = m_body = m_received;
    m_status = 431;
    m_reason = nullptr;
    m_contentLength = -1;
    m_extraHeader.clear();
}

Httpd::Request::HeadState Httpd::Request::resetForNextRequest(std::int32_t now)
{
    std::size_t kept = 0;
    if (m_parsed && m_knownLength) {
        const std::size_t next = m_body + m_bodyLength;
        kept = m_received - next;
        std::memmove(m_head.data(), m_head.data() + next, kept);
    }
    m_timeStamp = now;
    m_received = kept;
    m_parsed = false;
    m_headRefused = false;
    m_asksKeepAlive = false;
    m_asksClose = false;
    m_namesHost = false;
    m_pathCheck = HttpdUrl::PathCheck::Ok;
    m_knownLength = true;
    m_bodyLength = 0;
    m_status = 0;
    m_reason = nullptr;
    m_extraHeader.clear();
    m_contentLength = -1;
    setBodyHandle(nullptr);
    m_loader.reset();
    m_outgoingHeader.clear();
    m_headerSent = 0;
    m_closeAfterResponse = false;
    const HeadState state = checkHead();
    m_method = m_path = m_query = m_header = m_body = m_received;
    return state;
}

bool Httpd::Request::appendHeader(std::string_view lines)
{
    if (m_extraHeader.size() + lines.size() >= kExtraHeaderCapacity) {
        return false;
    }
    m_extraHeader += lines;
    return true;
}

void Httpd::Request::setBodyHandle(RefPtr<FsHandle> handle)
{
    m_bodyHandle = std::move(handle);
    m_bodyFile = nullptr;
    m_bodyFileOffset = 0;
    m_bodyFileEnd = 0;
}

void Httpd::Request::sendBodyFromFile(const FsHandleWin32& file)
{
    m_bodyFile = &file;
    m_bodyFileOffset = static_cast<std::uint64_t>(std::max<std::int64_t>(file.tell64(), 0));
    m_bodyFileEnd = std::max(file.size(), m_bodyFileOffset);
}

void Httpd::Request::closeSocket()
{
    if (m_socket) {
        m_socket->close();
    }
}

int Httpd::Request::portAsStored(std::uint16_t port)
{
    if constexpr (std::endian::native == std::endian::little) {
        return ((port & 0xFF) << 8) | (port >> 8);
    } else {
        return port;
    }
}

void Httpd::Request::setLoader(RefPtr<FileLoader> loader) { m_loader = std::move(loader); }

void Httpd::Request::startResponse(std::string header, std::int32_t now)
{
    m_outgoingHeader = std::move(header);
    m_headerSent = 0;
    m_timeStamp = now;
    m_responseStart = now;
    m_periodStart = now;
    m_periodBytes = 0;
}

bool Httpd::Request::keepsUpRate(std::size_t sent, bool clientBehind, std::int32_t now)
{
    m_periodBytes += sent;
    const auto period = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(m_periodStart);
    if (period < static_cast<std::uint32_t>(kRatePeriodMs)) {
        return true;
    }
    const bool tooSlow = clientBehind && m_periodBytes < kMinBytesPerRatePeriod;
    m_periodStart = now;
    m_periodBytes = 0;
    return !tooSlow;
}

} // namespace Core
