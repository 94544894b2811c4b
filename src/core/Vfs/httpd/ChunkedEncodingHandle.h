#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsHandle.h"

#include <cstdint>

namespace Core {

// Reads another handle in the chunked transfer coding of HTTP/1.1: each read gives one chunk
// (its length as 8 upper-case hexadecimal digits, the data, CR LF), and the read that finds
// the wrapped handle exhausted adds the last chunk "0" CR LF CR LF. Its asynchronous read is
// the wrapped handle's.
class ChunkedEncodingHandle : public FsHandle {
public:
    // Chunk head "%08X\r\n" and the CR LF behind the data.
    static constexpr std::int32_t kChunkHeadSize = 10;
    static constexpr std::int32_t kChunkOverhead = 20;
    static constexpr std::int32_t kMinReadSize = 24;
    static constexpr char kLastChunk[] = "0\r\n\r\n";

    explicit ChunkedEncodingHandle(FsHandle* handle);

    bool isOk() const override;
    std::int32_t read(void* buffer, std::int32_t size) override;
};

} // namespace Core
