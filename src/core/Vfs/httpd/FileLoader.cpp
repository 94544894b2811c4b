#include "core/Vfs/httpd/FileLoader.h"

#include "core/Messaging/Message.h"
#include "core/Messaging/Method.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/httpd/HttpdRequest.h"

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

FileLoader::FileLoader(Httpd& server, Httpd::Request& request, RefPtr<FsHandle> body)
    : m_server(&server), m_request(&request), m_body(std::move(body)),
      m_window(static_cast<char*>(std::malloc(kWindowSize)))
{
    if (m_window && m_body) {
        m_capacity = kWindowSize;
        start();
    } else {
        m_moreToRead = false;
    }
}

FileLoader::~FileLoader() = default;

void FileLoader::start()
{
    std::lock_guard lock(m_lock);
    if (m_readInFlight) {
        return;
    }
    m_readInFlight = true;
    const auto request = makeRef<ReadRequest>(this);
    // A read that completes at once enters the lock again inside.
    m_readConnection = m_body->readAsync(Method<FileLoader, const Message&>(this, &FileLoader::onRead), *request);
}

void FileLoader::onRead(const Message&)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_readInFlight) {
            return;
        }
    }
    // The window is the reader's alone while a read is in flight: everything filled is sent.
    Httpd::setCurrent(m_server, m_request.get());
    const std::int32_t count = m_body->read(m_window.get(), static_cast<std::int32_t>(m_capacity));
    Httpd::setCurrent(nullptr, nullptr);
    const bool more = m_body->isOk();

    MessageQueue::ConnectionRef finished;
    std::lock_guard lock(m_lock);
    if (count > 0) {
        m_filled = static_cast<std::uint32_t>(count);
        m_sent = 0;
    }
    m_moreToRead = more;
    m_readInFlight = false;
    finished = std::move(m_readConnection);
}

FileLoader::Progress FileLoader::progress() const
{
    std::lock_guard lock(m_lock);
    return {m_window.get(), m_filled, m_sent, m_moreToRead};
}

void FileLoader::advance(std::uint32_t sentCount)
{
    std::lock_guard lock(m_lock);
    const bool pending = m_filled > m_sent;
    if (pending) {
        m_sent += sentCount;
        if (m_sent >= m_filled && m_moreToRead) {
            start();
        }
    } else if (m_moreToRead) {
        start();
    }
}

} // namespace Core
