/*
 * Hands out bytes from memory by copying them with read, or without a copy through inPlace
 * followed by skip. The position never passes the size, so the unsigned differences cannot wrap.
 */
#pragma once
#include "platform/kit/StreamReader.h"

#include <cstdint>
#include <cstring>

namespace kit {

// Reads a caller's buffer in place; the buffer outlives the reader.
class MemoryStreamReader final : public StreamReader {
public:
    MemoryStreamReader(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(data != nullptr ? size : 0)
    {
    }

    std::size_t read(void* data, std::size_t size) override
    {
        // Compares with what is left instead of adding to the position, which could overflow: at
        // position 90 of 100, a request for 20 gives 10.
        const std::size_t n = size < m_size - m_position ? size : m_size - m_position;
        // Also keeps a null buffer, whose size is set to 0, away from memcpy.
        if (n > 0) {
            std::memcpy(data, m_data + m_position, n);
            m_position += n;
        }
        return n;
    }

    std::uint64_t remaining() const override { return m_size - m_position; }
    const std::uint8_t* inPlace() const override { return m_data + m_position; }
    void skip(std::size_t size) override { m_position += size < m_size - m_position ? size : m_size - m_position; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

} // namespace kit
