#pragma once
#include <utility>

namespace Core {

// Counted pointer: holds exactly one reference while non-null. C is the class through which
// the count changes (the pointee's own class in every use).
template <class T, class C = T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : m_p(p) { addRef(m_p); } // NOLINT: implicit like a plain pointer
    RefPtr(const RefPtr& other) : m_p(other.m_p) { addRef(m_p); }
    RefPtr(RefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~RefPtr() { removeRef(m_p); }

    // Adds the new reference before removing the old one, so self-assignment is safe.
    RefPtr& operator=(T* p)
    {
        addRef(p);
        T* old = m_p;
        m_p = p;
        removeRef(old);
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other.m_p; }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_p;
            m_p = std::exchange(other.m_p, nullptr);
            removeRef(old);
        }
        return *this;
    }

    // Takes over a reference the caller owns (a newly created object) without adding one.
    static RefPtr adopt(T* p)
    {
        RefPtr r;
        r.m_p = p;
        return r;
    }
    // Gives up the held reference to the caller.
    T* release() { return std::exchange(m_p, nullptr); }

    void reset() { *this = nullptr; }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const RefPtr& other) const { return m_p == other.m_p; }
    bool operator==(const T* p) const { return m_p == p; }

private:
    static void addRef(T* p)
    {
        if (p != nullptr) {
            static_cast<const C*>(p)->addReference();
        }
    }
    static void removeRef(T* p)
    {
        if (p != nullptr) {
            static_cast<const C*>(p)->removeReference();
        }
    }

    T* m_p = nullptr;
};

// Wraps a newly created object (count 1) into a counted pointer that owns that reference.
template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args)
{
    return RefPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace Core
