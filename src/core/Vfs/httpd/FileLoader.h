#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/httpd/Httpd.h"
#include "platform/os/CriticalSection.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace Core {

class FsHandle;
class Message;

// Streams a response body through a memory window: the body handle's asynchronous read fills
// the window (on the "worker" thread for disk files and pages generated there, at once on
// the calling thread for other handles); the server sends what is filled and starts the next
// read once everything filled is sent, so a read never overwrites unsent bytes.
class FileLoader : public ReferencedObject {
public:
    static constexpr std::uint32_t kWindowSize = 0x80000;
    // The id of the read request handed to the body handle.
    static constexpr std::uint32_t kReadMessageId = 1;

    // What the server may send now: the window's bytes from `sent` to `filled`.
    struct Progress {
        const char* window = nullptr;
        std::uint32_t filled = 0;
        std::uint32_t sent = 0;
        bool moreToRead = false;
    };

    // Allocates the window and starts the first read; without a window the body ends empty.
    FileLoader(Httpd& server, Httpd::Request& request, RefPtr<FsHandle> body);
    ~FileLoader() override;

    // Asks for the next read unless one is in flight.
    void start();
    Progress progress() const;
    // Counts bytes as sent; once everything filled is sent and more is to come, the next
    // read starts. With nothing pending it only starts the next read.
    void advance(std::uint32_t sentCount);

private:
    class ReadRequest;
    struct FreeWindow {
        void operator()(char* window) const { std::free(window); }
    };

    void onRead(const Message& message);

    Httpd* m_server;
    // Counted, so that a read still running on the worker finds its request alive.
    RefPtr<Httpd::Request> m_request;
    MessageQueue::ConnectionRef m_readConnection;
    mutable os::CriticalSection m_lock;
    RefPtr<FsHandle> m_body;
    std::unique_ptr<char, FreeWindow> m_window;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_filled = 0;
    std::uint32_t m_sent = 0;
    bool m_moreToRead = true;
    bool m_readInFlight = false;
};

} // namespace Core
