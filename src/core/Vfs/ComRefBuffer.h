#pragma once
#include "core/Vfs/Buffer.h"

#include <cstdint>

namespace Core {

// A buffer over the bytes of a counted block object of the device seam (one with
// GetBufferPointer, GetBufferSize and Release): it holds one reference to the object and
// releases it when it goes.
template <class T>
class ComRefBuffer : public Buffer {
public:
    // Takes over the caller's reference.
    explicit ComRefBuffer(T* object) : m_object(object)
    {
        if (m_object != nullptr) {
            m_data = m_object->GetBufferPointer();
            m_size = static_cast<std::uint32_t>(m_object->GetBufferSize());
        }
    }
    ~ComRefBuffer() override
    {
        if (m_object != nullptr) {
            m_object->Release();
        }
    }
    ComRefBuffer(const ComRefBuffer&) = delete;
    ComRefBuffer& operator=(const ComRefBuffer&) = delete;

    T* object() const { return m_object; }

private:
    T* m_object;
};

} // namespace Core
