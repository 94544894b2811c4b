/*
 * Gathers small writes in a 64 KiB buffer and passes them to the file in larger pieces, keeping
 * the order of the calls. A failed or short file write clears m_ok for good.
 */
#include "platform/kit/FileStreamWriter.h"

#include <cstring>

namespace kit {

FileStreamWriter::FileStreamWriter(os::File& file) : m_file(file) { m_buffer.reserve(kBufferSize); }

FileStreamWriter::~FileStreamWriter() { flush(); }

void FileStreamWriter::write(const void* data, std::size_t size)
{
    // With 60,000 bytes waiting, 10,000 more would pass 65,536, so the waiting bytes go out first.
    if (m_buffer.size() + size > kBufferSize) {
        flush();
        if (size >= kBufferSize) {
            // The file write stands before m_ok in the condition so that it still runs after an
            // earlier failure.
            m_ok = m_file.write(data, size) == static_cast<std::int64_t>(size) && m_ok;
            return;
        }
    }
    const auto* p = static_cast<const unsigned char*>(data);
    m_buffer.insert(m_buffer.end(), p, p + size);
}

bool FileStreamWriter::flush()
{
    if (!m_buffer.empty()) {
        m_ok = m_file.write(m_buffer.data(), m_buffer.size()) == static_cast<std::int64_t>(m_buffer.size()) && m_ok;
        m_buffer.clear();
    }
    return m_ok;
}

} // namespace kit
