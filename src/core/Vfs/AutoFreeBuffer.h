#pragma once
#include "core/Vfs/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>

namespace Core {

// A buffer of exactly one record's stored size over a heap block it owns and frees with itself.
// The record is a list of 32-bit words (its member `words`), stored little-endian one after
// the other.
template <class Record>
class AutoFreeBuffer : public Buffer {
public:
    static constexpr std::uint32_t kSize = static_cast<std::uint32_t>(std::tuple_size_v<decltype(Record::words)> * 4);

    explicit AutoFreeBuffer(const Record& record) : m_block(std::make_unique<unsigned char[]>(kSize))
    {
        std::size_t at = 0;
        for (const std::uint32_t word : record.words) {
            for (int shift = 0; shift < 32; shift += 8) {
                m_block[at++] = static_cast<unsigned char>(word >> shift);
            }
        }
        m_data = m_block.get();
        m_size = kSize;
    }

private:
    std::unique_ptr<unsigned char[]> m_block;
};

} // namespace Core
