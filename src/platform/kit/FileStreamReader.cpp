#include "platform/kit/FileStreamReader.h"

#include <cstring>

namespace kit {

FileStreamReader::FileStreamReader(os::File& file) : m_file(file), m_fileLeft(file.size()) {}

std::size_t FileStreamReader::read(void* data, std::size_t size)
{
    auto* out = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        if (m_bufferPosition == m_buffer.size()) {
            if (size - done >= kBufferSize) {
                const std::size_t n = m_file.read(out + done, size - done);
                m_fileLeft -= n < m_fileLeft ? n : m_fileLeft;
                return done + n;
            }
            m_buffer.resize(kBufferSize);
            m_buffer.resize(m_file.read(m_buffer.data(), kBufferSize));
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
