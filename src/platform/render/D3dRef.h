#pragma once
#include <utility>

// One counted reference to a seam object, released when replaced or dropped.
template <class T>
class D3dRef {
public:
    D3dRef() = default;
    D3dRef(const D3dRef&) = delete;
    D3dRef& operator=(const D3dRef&) = delete;
    D3dRef(D3dRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    D3dRef& operator=(D3dRef&& other) noexcept
    {
        if (this != &other) {
            reset(nullptr);
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ~D3dRef() { reset(nullptr); }

    // Takes a reference to the object (counted first, so storing the held object again is safe).
    void reset(T* object)
    {
        if (object != nullptr) {
            object->AddRef();
        }
        if (m_object != nullptr) {
            m_object->Release();
        }
        m_object = object;
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
