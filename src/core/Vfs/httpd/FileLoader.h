#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/httpd/Httpd.h"
#include "platform/os/CriticalSection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace Core {

class FsHandle;
class Message;

// Streams a response body through two memory windows: while the server sends one, the body
// handle's asynchronous read fills the other (on the "worker" thread for disk files and
// pages generated there, at once on the calling thread for other handles and for a disk file
// that fits one window). Windows go out in the order they were read; a read only ever fills
// a window whose bytes are all sent, and goes on into the other one when that is free too.
// A read on another thread raises the server's wake signal when it ends, so that a server
// that waits between frames sends the bytes at once.
class FileLoader : public ReferencedObject {
public:
    static constexpr std::uint32_t kWindowSize = 0x80000;
    // The id of the read request handed to the body handle.
    static constexpr std::uint32_t kReadMessageId = 1;

    // What the server may send now, in this order.
    struct Progress {
        std::string_view front;
        std::string_view next;
    };

    // Allocates the first window and starts the first read; without a window the body ends
    // empty. The known size (-1 when unknown) lets a small disk file be read at once.
    FileLoader(Httpd& server, Httpd::Request& request, RefPtr<FsHandle> body, std::int64_t knownSize);
    ~FileLoader() override;

    // Starts the next read when a window is free, no read is in flight and more is to come.
    void readAhead();
    Progress progress() const;
    // Counts bytes of the progress as sent; a window whose bytes are all sent is read again.
    void advance(std::size_t sentCount);
    // Everything is read and sent.
    bool isComplete() const;

private:
    class ReadRequest;
    struct FreeWindow {
        void operator()(char* window) const { std::free(window); }
    };
    struct Window {
        std::unique_ptr<char, FreeWindow> bytes;
        std::uint32_t filled = 0;
        std::uint32_t sent = 0;
        bool ready = false;
        std::string_view unsent() const { return {bytes.get() + sent, filled - sent}; }
    };

    void onRead(const Message& message);
    // Fills the window the read was started for, and the other one when it is free too.
    void readWindows();
    // The window the next read may fill (allocated at its first use), or none while both
    // hold unsent bytes. Called under the lock.
    std::optional<std::size_t> freeWindow();

    Httpd* m_server;
    std::shared_ptr<os::WakeSignal> m_wake;
    std::thread::id m_serverThread = std::this_thread::get_id();
    // Counted, so that a read still running on the worker finds its request alive.
    RefPtr<Httpd::Request> m_request;
    MessageQueue::ConnectionRef m_readConnection;
    mutable os::CriticalSection m_lock;
    RefPtr<FsHandle> m_body;
    // The ready windows are sent front first; the one behind it is the next to fill.
    std::array<Window, 2> m_windows;
    std::uint32_t m_capacity = kWindowSize;
    std::size_t m_front = 0;
    std::size_t m_readInto = 0;
    bool m_moreToRead = true;
    bool m_readInFlight = false;
    bool m_readAtOnce = false;
};

} // namespace Core
