#pragma once
#include "core/Vfs/Buffer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Core {

// A buffer that takes over the storage of a grown array without copying it.
template <class T>
class ArrayBuffer : public Buffer {
public:
    explicit ArrayBuffer(std::vector<T>&& array) : m_array(std::move(array))
    {
        m_data = m_array.data();
        m_size = static_cast<std::uint32_t>(m_array.size() * sizeof(T));
    }

private:
    std::vector<T> m_array;
};

} // namespace Core
