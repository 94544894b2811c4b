/*
 * Frames another handle's data as HTTP chunks directly in the caller's buffer: the data is read in
 * behind the room kept for the head, which is written once the count is known.
 */
#include "core/Vfs/httpd/ChunkedEncodingHandle.h"

#include <cstdio>
#include <cstring>

namespace Core {

ChunkedEncodingHandle::ChunkedEncodingHandle(FsHandle* handle) : FsHandle(handle) {}

bool ChunkedEncodingHandle::isOk() const { return inner() != nullptr && inner()->isOk(); }

std::int32_t ChunkedEncodingHandle::read(void* buffer, std::int32_t size)
{
    constexpr std::int32_t lastChunkSize = sizeof(kLastChunk) - 1;
    if (size < kMinReadSize || inner() == nullptr) {
        return 0;
    }
    char* const out = static_cast<char*>(buffer);
    // The 20 bytes held back cover head (10), CR LF (2) and last chunk (5): a 24-byte buffer takes
    // up to 4 data bytes.
    const std::int32_t count = inner()->read(out + kChunkHeadSize, size - kChunkOverhead);
    const bool exhausted = !inner()->isOk();
    if (count <= 0) {
        // No data yet: a chunk of length 0 would end the body.
        if (!exhausted) {
            return 0;
        }
        std::memcpy(out, kLastChunk, lastChunkSize);
        return lastChunkSize;
    }
    char head[kChunkHeadSize + 1];
    std::snprintf(head, sizeof(head), "%08X\r", static_cast<unsigned>(count));
    std::memcpy(out, head, kChunkHeadSize - 1);
    out[kChunkHeadSize - 1] = '\n';
    std::int32_t end = kChunkHeadSize + count;
    out[end++] = '\r';
    out[end++] = '\n';
    if (exhausted) {
        std::memcpy(out + end, kLastChunk, lastChunkSize);
        end += lastChunkSize;
    }
    return end;
}

} // namespace Core
