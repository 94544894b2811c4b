#pragma once
#include "core/RefPtr.h"

#include <typeinfo>

namespace App {

// Start-up work of the application that takes several frames: the application calls
// process once per frame until it answers done.
class InitRequest {
public:
    InitRequest() = default;
    InitRequest(const InitRequest&) = delete;
    InitRequest& operator=(const InitRequest&) = delete;
    virtual ~InitRequest() = default;

    // The class of the object it initialises.
    virtual const std::type_info& type() const = 0;
    // The object it initialises: the application refuses a second request for it.
    virtual const void* object() const = 0;
    // One step; true when done.
    virtual bool process() = 0;
};

// A request for one object of class T.
template <class T>
class TypedInitRequest : public InitRequest {
public:
    explicit TypedInitRequest(T* object) : m_object(object) {}

    const std::type_info& type() const override { return typeid(T); }
    const void* object() const override { return m_object; }

protected:
    // Counted arguments reach the object's init as plain pointers; the request holds the count.
    template <class U, class C>
    static U* passed(const Core::RefPtr<U, C>& argument)
    {
        return argument.get();
    }
    template <class A>
    static const A& passed(const A& argument)
    {
        return argument;
    }

    T* m_object;
};

} // namespace App
