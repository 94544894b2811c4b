/*
 * Gives the default behaviour of a read stream, built on the two calls a handle must supply, isOk
 * and read. Skipping and whole reads loop over read, checkpoints and seeking fail unless
 * overridden, and the 64-bit calls fall back on the 32-bit ones. Asynchronous reads either run the
 * method at once or go through a queue of the task scheduler.
 */
#include "core/Vfs/FsHandle.h"

#include "core/MallocBuffer.h"
#include "core/Messaging/Message.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/ArrayBuffer.h"

#include <algorithm>
#include <vector>

namespace Core {

std::int64_t FsHandle::windowSeekTarget(std::uint64_t position, std::uint64_t length, std::int64_t offset, int whence)
{
    std::int64_t target = 0;
    switch (whence) {
    case SeekStart: target = offset; break;
    case SeekCurrent: target = static_cast<std::int64_t>(position) + offset; break;
    case SeekEnd: target = static_cast<std::int64_t>(length); break;
    default: return -1;
    }
    // The end itself is a valid target: with length 10 and position 4, an offset of 6 from the
    // current position gives 10, while 7 or -5 gives -1.
    return target < 0 || target > static_cast<std::int64_t>(length) ? -1 : target;
}

FsHandle::FsHandle(FsHandle* inner) : m_inner(inner) {}

FsHandle::~FsHandle() = default;

std::int32_t FsHandle::skip(std::int32_t count)
{
    char scratch[kSkipScratchSize];
    std::int32_t done = 0;
    while (done < count) {
        // Skipping 1300 bytes asks for 512, 512 and 276. A short read only adds what it gave, and
        // the loop goes on.
        const std::int32_t n = read(scratch, std::min(kSkipScratchSize, count - done));
        if (n <= 0) {
            break;
        }
        done += n;
    }
    return done;
}

bool FsHandle::checkpointSupported() const { return false; }

FsHandle::Result FsHandle::setCheckpoint(std::int32_t) { return Failure; }

FsHandle::Result FsHandle::rewindToCheckpoint() { return Failure; }

bool FsHandle::seekTellSupported() const { return false; }

FsHandle::Result FsHandle::seek(std::int32_t, int) { return Failure; }

std::int32_t FsHandle::tell() const { return -1; }

FsHandle::ConnectionRef FsHandle::readAsync(const ReadMethod& method, const Message& request)
{
    if (m_inner) {
        return m_inner->readAsync(method, request);
    }
    method.invoke(request);
    return {};
}

FsHandle::ConnectionRef FsHandle::readAsyncOnWorker(const ReadMethod& method, const Message& request)
{
    TaskScheduler* scheduler = TaskScheduler::instance();
    if (scheduler == nullptr) {
        // Without the worker (tools, early start-up) the read completes at once.
        method.invoke(request);
        return {};
    }
    // Subscribe before posting, or the worker could take the request while nobody listens for its
    // id.
    ConnectionRef connection = scheduler->queue().connect(request.id(), method);
    scheduler->queue().postLocal(request);
    return connection;
}

FsHandle::ConnectionRef FsHandle::readAsyncOnBuilder(const ReadMethod& method, const Message& request)
{
    TaskScheduler* scheduler = TaskScheduler::instance();
    if (scheduler == nullptr) {
        method.invoke(request);
        return {};
    }
    // The same order as in readAsyncOnWorker: subscription first, then the request.
    ConnectionRef connection = scheduler->builderQueue().connect(request.id(), method);
    scheduler->builderQueue().postLocal(request);
    return connection;
}

RefPtr<Buffer> FsHandle::readAll()
{
    // A seekable handle is measured by going to its end, read from the start, and then put back
    // where the caller had it.
    if (seekTellSupported()) {
        const std::int64_t start = tell64();
        if (seek64(0, SeekEnd) != Success) {
            return {};
        }
        const std::int64_t size = tell64();
        // A negative size means the position could not be told. The limit also keeps the size
        // within the 32-bit count that read takes.
        if (size < 0 || static_cast<std::uint64_t>(size) > kMaxReadAllSize || seek64(0, SeekStart) != Success) {
            seek64(start, SeekStart);
            return {};
        }
        auto buffer = RefPtr<MallocBuffer>::adopt(new MallocBuffer(static_cast<std::uint32_t>(size)));
        std::int64_t done = 0;
        while (done < size) {
            const std::int32_t n = read(buffer->bytes() + done, static_cast<std::int32_t>(size - done));
            // A read that gives nothing ends it, even while the handle still reports data.
            if (n < 1) {
                // A partly filled buffer is dropped, so the caller gets none rather than cut
                // content.
                buffer.reset();
                break;
            }
            done += n;
        }
        seek64(start, SeekStart);
        return RefPtr<Buffer>(buffer.get());
    }

    // Without seeking, the read starts at the current position and uses the stream up. A stream
    // already at its end gives an empty buffer, not none.
    std::vector<char> array;
    while (isOk()) {
        const std::size_t size = array.size();
        // Checked a full piece ahead, before the array grows past the limit.
        if (size + kReadAllPiece > kMaxReadAllSize) {
            return {};
        }
        if (array.capacity() < size + kReadAllPiece) {
            // At least doubling the capacity keeps the copying low: 2048, 4096, 8192 and so on.
            array.reserve(std::max(size + kReadAllPiece, array.capacity() * 2));
        }
        array.resize(size + kReadAllPiece);
        const std::int32_t n = read(array.data() + size, kReadAllPiece);
        if (n < 1) {
            return {};
        }
        // Cuts the piece back to the bytes really read, so the next one follows without a gap.
        array.resize(size + static_cast<std::size_t>(n));
    }
    return RefPtr<Buffer>::adopt(new ArrayBuffer<char>(std::move(array)));
}

bool FsHandle::isDiskFile() const { return false; }

FsHandle::Result FsHandle::seek64(std::int64_t offset, int whence)
{
    return seek(static_cast<std::int32_t>(offset), whence);
}

std::int64_t FsHandle::tell64() const { return tell(); }

std::int64_t FsHandle::skip64(std::int64_t count) { return skip(static_cast<std::int32_t>(count)); }

} // namespace Core
