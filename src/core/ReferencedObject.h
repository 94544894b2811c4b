#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Core {

// The counted base: a 32-bit reference count. A new object has count 1, owned by its creator.
// Objects come from the calling thread's memory router and are created with new; the sized
// delete gives the router the allocation size back.
class ReferencedObject {
public:
    static constexpr std::uint32_t kCountUnit = 1;

    ReferencedObject();
    ReferencedObject(const ReferencedObject&) = delete;
    ReferencedObject& operator=(const ReferencedObject&) = delete;
    virtual ~ReferencedObject() = default;

    // Safe from any thread.
    void addReference() const;
    // Safe from any thread; destroys the object when the count drops from 1 to 0.
    // A removal from count 0 wraps the count and destroys nothing.
    void removeReference() const;

    std::uint32_t referenceCount() const { return m_countWord.load(); }

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

protected:
    mutable std::atomic<std::uint32_t> m_countWord;
};

// Counted base of objects that belong to one thread: the count changes without locked
// instructions.
class ReferencedObjectUnchecked : public ReferencedObject {
public:
    void addReference() const;
    void removeReference() const;
};

} // namespace Core
