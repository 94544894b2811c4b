#include "core/Vfs/httpd/FileLoader.h"

#include "core/Messaging/Message.h"
#include "core/Messaging/Method.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/httpd/HttpdRequest.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace Core {

// The read request holds its loader: a read that is still queued or running on the worker
// keeps the loader (and with it the request) alive after the server has let go of it.
class FileLoader::ReadRequest : public Message {
public:
    explicit ReadRequest(FileLoader* loader) : Message(kReadMessageId), m_loader(loader) {}

private:
    RefPtr<FileLoader> m_loader;
};

FileLoader::FileLoader(Httpd& server, Httpd::Request& request, RefPtr<FsHandle> body, std::int64_t knownSize)
    : m_server(&server), m_wake(server.wakeSignal()), m_request(&request), m_body(std::move(body))
{
    // A body of known size smaller than a window gets a window of its size.
    if (knownSize >= 0 && knownSize < kWindowSize) {
        m_capacity = std::max<std::uint32_t>(static_cast<std::uint32_t>(knownSize), 1);
    }
    m_windows[0].bytes.reset(static_cast<char*>(std::malloc(m_capacity)));
    if (!m_windows[0].bytes || !m_body) {
        m_moreToRead = false;
        return;
    }
    // A round trip through the worker costs more than reading a window of a disk file here.
    m_readAtOnce = m_body->isDiskFile() && knownSize >= 0 && knownSize <= kWindowSize;
    readAhead();
}

FileLoader::~FileLoader() = default;

void FileLoader::readAhead()
{
    std::lock_guard lock(m_lock);
    if (m_readInFlight || !m_moreToRead) {
        return;
    }
    const std::optional<std::size_t> target = freeWindow();
    if (!target) {
        return;
    }
    m_readInto = *target;
    m_readInFlight = true;
    if (m_readAtOnce) {
        // Read here and now, for a caller that holds the loader: no message to carry it.
        readWindows();
        return;
    }
    const auto request = makeRef<ReadRequest>(this);
    // A read that completes at once enters the lock again inside.
    m_readConnection = m_body->readAsync(Method<FileLoader, const Message&>(this, &FileLoader::onRead), *request);
}

std::optional<std::size_t> FileLoader::freeWindow()
{
    const std::size_t target = m_windows[m_front].ready ? 1 - m_front : m_front;
    Window& window = m_windows[target];
    if (window.ready) {
        return std::nullopt;
    }
    if (!window.bytes) {
        // Without a second window the body goes out one window at a time.
        window.bytes.reset(static_cast<char*>(std::malloc(m_capacity)));
        if (!window.bytes) {
            return std::nullopt;
        }
    }
    return target;
}

void FileLoader::onRead(const Message&) { readWindows(); }

void FileLoader::readWindows()
{
    std::size_t target = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_readInFlight) {
            return;
        }
        target = m_readInto;
    }
    MessageQueue::ConnectionRef finished;
    for (;;) {
        // The window is the reader's alone while its read is in flight.
        Httpd::setCurrent(m_server, m_request.get());
        const std::int32_t count = m_body->read(m_windows[target].bytes.get(), static_cast<std::int32_t>(m_capacity));
        Httpd::setCurrent(nullptr, nullptr);
        const bool more = m_body->isOk();

        std::lock_guard lock(m_lock);
        if (count > 0) {
            Window& window = m_windows[target];
            window.filled = static_cast<std::uint32_t>(count);
            window.sent = 0;
            window.ready = true;
        }
        m_moreToRead = more;
        // A window the server has sent meanwhile is filled in the same pass, not after
        // another round trip to this thread.
        const std::optional<std::size_t> next = count > 0 && more && !m_readAtOnce ? freeWindow() : std::nullopt;
        if (!next) {
            m_readInFlight = false;
            finished = std::move(m_readConnection);
            if (std::this_thread::get_id() != m_serverThread) {
                m_wake->raise();
            }
            return;
        }
        target = *next;
        m_readInto = target;
    }
}

FileLoader::Progress FileLoader::progress() const
{
    std::lock_guard lock(m_lock);
    const Window& front = m_windows[m_front];
    const Window& next = m_windows[1 - m_front];
    if (!front.ready) {
        return {};
    }
    return {front.unsent(), next.ready ? next.unsent() : std::string_view()};
}

void FileLoader::advance(std::size_t sentCount)
{
    {
        std::lock_guard lock(m_lock);
        while (sentCount > 0 && m_windows[m_front].ready) {
            Window& front = m_windows[m_front];
            const std::size_t taken = std::min<std::size_t>(sentCount, front.filled - front.sent);
            front.sent += static_cast<std::uint32_t>(taken);
            sentCount -= taken;
            if (front.sent == front.filled) {
                front.ready = false;
                m_front = 1 - m_front;
            }
        }
    }
    readAhead();
}

bool FileLoader::isComplete() const
{
    std::lock_guard lock(m_lock);
    return !m_moreToRead && !m_readInFlight && !m_windows[0].ready && !m_windows[1].ready;
}

} // namespace Core
