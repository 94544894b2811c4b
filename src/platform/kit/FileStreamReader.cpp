/*
 * Serves sequential reads through a 64 KiB buffer, which it fills by positioned reads at an offset
 * it advances itself. Small requests are copied out of the buffer, refilling it as needed. Once
 * the buffer is drained, a request for at least a full buffer goes straight from the file into the
 * caller's memory.
 */
#include "platform/kit/FileStreamReader.h"

#include <cstring>

namespace kit {

namespace {
std::uint64_t fileSize(const os::File& file)
{
    // Without file information the size counts as 0, and remaining() then reports just the
    // buffered bytes.
    const auto info = file.info();
    return info ? info->size : 0;
}
} // namespace

FileStreamReader::FileStreamReader(os::File& file) : m_file(file), m_fileLeft(fileSize(file)) {}

std::size_t FileStreamReader::readFile(void* data, std::size_t size)
{
    const std::int64_t n = m_file.readAt(data, size, m_offset);
    if (n <= 0) {
        return 0;
    }
    m_offset += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
}

std::size_t FileStreamReader::read(void* data, std::size_t size)
{
    auto* out = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        if (m_bufferPosition == m_buffer.size()) {
            if (size - done >= kBufferSize) {
                const std::size_t n = readFile(out + done, size - done);
                // The subtraction is capped at m_fileLeft, so a file that grew after opening
                // cannot wrap the unsigned count.
                m_fileLeft -= n < m_fileLeft ? n : m_fileLeft;
                return done + n;
            }
            m_buffer.resize(kBufferSize);
            // Shrinking to the bytes obtained makes size() the end of valid data; at the end of
            // the file the buffer becomes empty and the loop stops.
            m_buffer.resize(readFile(m_buffer.data(), kBufferSize));
            m_bufferPosition = 0;
            m_fileLeft -= m_buffer.size() < m_fileLeft ? m_buffer.size() : m_fileLeft;
            if (m_buffer.empty()) {
                break;
            }
        }
        const std::size_t inBuffer = m_buffer.size() - m_bufferPosition;
        const std::size_t n = inBuffer < size - done ? inBuffer : size - done;
        std::memcpy(out + done, m_buffer.data() + m_bufferPosition, n);
        m_bufferPosition += n;
        done += n;
    }
    return done;
}

std::uint64_t FileStreamReader::remaining() const { return m_fileLeft + (m_buffer.size() - m_bufferPosition); }

} // namespace kit
