#pragma once
#include "platform/kit/StreamReader.h"
#include "platform/os/File.h"

#include <vector>

namespace kit {

// Buffered reads of a freshly opened disk file, from its start to its end.
class FileStreamReader final : public StreamReader {
public:
    explicit FileStreamReader(os::File& file);

    std::size_t read(void* data, std::size_t size) override;
    std::uint64_t remaining() const override;

private:
    std::size_t readFile(void* data, std::size_t size);

    static constexpr std::size_t kBufferSize = 64 * 1024;

    os::File& m_file;
    std::uint64_t m_offset = 0;
    std::uint64_t m_fileLeft;
    std::vector<unsigned char> m_buffer;
    std::size_t m_bufferPosition = 0;
};

} // namespace kit
