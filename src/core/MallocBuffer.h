#pragma once
#include "core/Vfs/Buffer.h"

#include <cstdint>

namespace Core {

// A buffer that owns a block of its size from the thread's heap (the block carries its size
// in front of the data). Count 1 at creation; the data is freed with the buffer.
class MallocBuffer : public Buffer {
public:
    explicit MallocBuffer(std::uint32_t size);
    ~MallocBuffer() override;

    char* bytes() { return static_cast<char*>(m_data); }
};

} // namespace Core
