#pragma once
#include "platform/kit/StreamWriter.h"
#include "platform/os/File.h"

#include <vector>

namespace kit {

// Buffered writes to an open disk file; the rest goes out on flush and on destruction.
class FileStreamWriter final : public StreamWriter {
public:
    explicit FileStreamWriter(os::File& file);
    ~FileStreamWriter() override;
    FileStreamWriter(const FileStreamWriter&) = delete;
    FileStreamWriter& operator=(const FileStreamWriter&) = delete;

    void write(const void* data, std::size_t size) override;
    // False once the disk refused a byte.
    bool flush();
    bool ok() const { return m_ok; }

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    os::File& m_file;
    std::vector<unsigned char> m_buffer;
    bool m_ok = true;
};

} // namespace kit
