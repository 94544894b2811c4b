#pragma once
#include <memory>

namespace NL10nIntern {

// Owner of an object that destroys itself through its release operation (the library's file
// and string proxies).
struct CallRelease {
    template <class T>
    void operator()(T* object) const noexcept
    {
        object->release();
    }
};

template <class T>
using ReleasedPtr = std::unique_ptr<T, CallRelease>;

} // namespace NL10nIntern
