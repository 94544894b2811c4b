#pragma once
#include "app/InitRequest.h"

#include <tuple>
#include <utility>

namespace App {

// Runs the object's init with the arguments the request holds (references stay references, so
// the referenced objects must outlive the request) until it answers true.
template <class T, class... Args>
class InitRequestN : public TypedInitRequest<T> {
public:
    template <class... Given>
    explicit InitRequestN(T* object, Given&&... arguments)
        : TypedInitRequest<T>(object), m_arguments(std::forward<Given>(arguments)...)
    {
    }

    bool process() override
    {
        return std::apply([this](const auto&... arguments) { return this->m_object->init(this->passed(arguments)...); },
                          m_arguments);
    }

private:
    std::tuple<Args...> m_arguments;
};

template <class T>
using InitRequest0 = InitRequestN<T>;
template <class T, class A1>
using InitRequest1 = InitRequestN<T, A1>;
template <class T, class A1, class A2, class A3, class A4, class A5>
using InitRequest5 = InitRequestN<T, A1, A2, A3, A4, A5>;

} // namespace App
