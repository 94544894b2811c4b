/*
 * Hands asynchronous reads to readAsyncOnWorker, which runs the method at once without a
 * scheduler.
 */
#include "core/Vfs/FsGeneratedHandleAsync.h"

namespace Core {

FsHandle::ConnectionRef FsGeneratedHandleAsync::readAsync(const ReadMethod& method, const Message& request)
{
    return readAsyncOnWorker(method, request);
}

} // namespace Core
