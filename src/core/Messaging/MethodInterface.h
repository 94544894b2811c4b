#pragma once
#include "core/ReferencedObject.h"

#include <cstddef>
#include <cstdint>

namespace Core {

// What a delegate needs of a callable whatever its argument type: its connection key and
// whether another callable is the same binding.
class MethodBase : public ReferencedObject {
public:
    // True when the other callable is a bound method with the same object and member function.
    virtual bool equals(const MethodBase& other) const = 0;
    // A copy from the thread's heap allocator (count 1).
    virtual MethodBase* clone() const = 0;
    // The key of the callable's connection in a delegate.
    virtual std::uint32_t hash() const = 0;
    virtual bool isMethod() const { return false; }

protected:
    MethodBase() = default;
    // The bound object's address and the bytes of the member-function pointer; methods only.
    virtual const void* boundObject() const { return nullptr; }
    virtual const unsigned char* boundCode(std::size_t& size) const
    {
        size = 0;
        return nullptr;
    }
    static const void* boundObjectOf(const MethodBase& m) { return m.boundObject(); }
    static const unsigned char* boundCodeOf(const MethodBase& m, std::size_t& size) { return m.boundCode(size); }
};

// A callable over one argument type (the result is always nothing).
template <class A>
class MethodInterface : public MethodBase {
public:
    virtual void invoke(A argument) const = 0;
    MethodInterface* clone() const override = 0;
    // Constructs a copy (count 1) in the caller's storage; null when the storage is null, too
    // small or misaligned. The copy is ended with std::destroy_at, never with removeReference.
    virtual MethodInterface* copyInto(void* storage, std::size_t size) const = 0;
};

} // namespace Core
