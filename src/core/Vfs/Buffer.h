#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Core {

// A counted block of bytes: its size and where its data lies. The plain buffer does not own
// its data (built-in resource bytes, an empty buffer); derived buffers own theirs.
class Buffer : public ReferencedObject {
public:
    Buffer() = default;
    Buffer(const void* data, std::uint32_t size) : m_data(const_cast<void*>(data)), m_size(size) {}

    std::uint32_t size() const { return m_size; }
    const char* data() const { return static_cast<const char*>(m_data); }

protected:
    void* m_data = nullptr;
    std::uint32_t m_size = 0;
};

} // namespace Core
