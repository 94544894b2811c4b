#pragma once
// A new counted wrapper handed out as a reference to its base class.
#include "core/RefPtr.h"

#include <utility>

namespace Sound {

template <class T>
struct Wrapped {
    Core::RefPtr<T> object;
    template <class Base>
    operator Core::RefPtr<Base>() && // NOLINT: converts like a pointer to the base
    {
        return Core::RefPtr<Base>::adopt(object.release());
    }
};

template <class T, class... Args>
Wrapped<T> wrap(Args&&... args)
{
    return {Core::makeRef<T>(std::forward<Args>(args)...)};
}

} // namespace Sound
