#pragma once
#include "core/Messaging/MethodInterface.h"
#include "core/HashTypeName.h"

#include <cstring>
#include <memory>
#include <new>

namespace Core {

// An object bound to one of its member functions. The object pointer is not counted: the
// subscriber drops its connection before it dies.
template <class T, class A>
class Method final : public MethodInterface<A> {
public:
    using Function = void (T::*)(A);

    Method(T* object, Function function) : m_object(object), m_function(function) {}
    Method(const Method& other) : MethodInterface<A>(), m_object(other.m_object), m_function(other.m_function) {}
    Method& operator=(const Method&) = delete;

    void invoke(A argument) const override { (m_object->*m_function)(static_cast<A>(argument)); }

    bool equals(const MethodBase& other) const override
    {
        if (!other.isMethod() || MethodBase::boundObjectOf(other) != boundObject()) {
            return false;
        }
        std::size_t otherSize = 0;
        const unsigned char* otherCode = MethodBase::boundCodeOf(other, otherSize);
        return otherSize == sizeof(Function) && std::memcmp(otherCode, &m_function, sizeof(Function)) == 0;
    }

    Method* clone() const override { return new Method(*this); }

    Method* copyInto(void* storage, std::size_t size) const override
    {
        void* p = storage;
        if (storage == nullptr || std::align(alignof(Method), sizeof(Method), p, size) != storage) {
            return nullptr;
        }
        return ::new (storage) Method(*this);
    }

    // Hash of the member-function pointer's bytes XOR hash of the object pointer's bytes, so
    // equal bindings hash alike whatever class they were made through.
    std::uint32_t hash() const override
    {
        const void* object = boundObject();
        return Serialization::hashTypeName(&m_function, static_cast<int>(sizeof(Function))) ^
               Serialization::hashTypeName(&object, static_cast<int>(sizeof(object)));
    }

    bool isMethod() const override { return true; }

    T* object() const { return m_object; }

protected:
    const void* boundObject() const override { return static_cast<const void*>(m_object); }
    const unsigned char* boundCode(std::size_t& size) const override
    {
        size = sizeof(Function);
        return reinterpret_cast<const unsigned char*>(&m_function);
    }

private:
    T* m_object;
    Function m_function;
};

template <class T, class A>
Method<T, A> makeMethod(T* object, void (T::*function)(A))
{
    return Method<T, A>(object, function);
}

} // namespace Core
