#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/MethodInterface.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Core {

class Buffer;
class Message;

// A counted read stream on a file's content. Handles are independent of each other and used
// by one thread at a time; closing one is dropping its last count. A handle that wraps
// another one holds it as its inner handle.
class FsHandle : public ReferencedObject {
public:
    enum Whence : int { SeekStart = 0, SeekCurrent = 1, SeekEnd = 2 };
    enum Result : int { Success = 0, Failure = 1 };

    // Where a seek within a window of the given length lands from the position: the end of
    // the window for SeekEnd (the offset is not added there); -1 for a target outside the window
    // or an unknown whence.
    static std::int64_t windowSeekTarget(std::uint64_t position, std::uint64_t length, std::int64_t offset, int whence);
    using ReadMethod = MethodInterface<const Message&>;
    using ConnectionRef = MessageQueue::ConnectionRef;

    // The largest content a handle reads whole: a buffer's reads count bytes in 31 bits.
    static constexpr std::uint64_t kMaxReadAllSize = 0x7FFFFFFE;
    // The piece size of a whole read of a stream that cannot tell its size.
    static constexpr std::int32_t kReadAllPiece = 2048;
    static constexpr std::int32_t kSkipScratchSize = 512;

    explicit FsHandle(FsHandle* inner = nullptr);
    ~FsHandle() override;

    // More data can be read.
    virtual bool isOk() const = 0;
    // Bytes read.
    virtual std::int32_t read(void* buffer, std::int32_t count) = 0;
    // Bytes skipped; by default read into scratch until done or a read gives nothing.
    virtual std::int32_t skip(std::int32_t count);
    virtual bool checkpointSupported() const;
    virtual Result setCheckpoint(std::int32_t limit);
    virtual Result rewindToCheckpoint();
    virtual bool seekTellSupported() const;
    // From the end, every handle moves to the very end whatever the offset.
    virtual Result seek(std::int32_t offset, int whence);
    virtual std::int32_t tell() const;
    // Runs the method with the request message once the content can be read: by default at
    // once on the calling thread (or as the inner handle does). The connection, when there is
    // one, keeps the method subscribed.
    virtual ConnectionRef readAsync(const ReadMethod& method, const Message& request);
    // The whole content in one buffer, or none when it cannot be read completely.
    virtual RefPtr<Buffer> readAll();
    virtual bool isDiskFile() const;
    virtual Result seek64(std::int64_t offset, int whence);
    virtual std::int64_t tell64() const;
    virtual std::int64_t skip64(std::int64_t count);

    FsHandle* inner() const { return m_inner.get(); }

protected:
    // The asynchronous read on the "worker" thread: the method is subscribed to the request's
    // id on the task scheduler's queue and the request is posted there.
    static ConnectionRef readAsyncOnWorker(const ReadMethod& method, const Message& request);
    // The same on the "builder" thread, for reads that take long to produce their content.
    static ConnectionRef readAsyncOnBuilder(const ReadMethod& method, const Message& request);

private:
    RefPtr<FsHandle> m_inner;
};

} // namespace Core
