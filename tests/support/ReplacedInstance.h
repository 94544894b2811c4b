#pragma once
#include "core/RefPtr.h"

namespace TestSupport {

// Puts an object in a counted singleton's place for as long as it lives and then puts the
// previous instance back.
template <class T>
class ReplacedInstance {
public:
    explicit ReplacedInstance(T* replacement)
        : m_previous(T::instance())
    {
        T::replaceInstance(replacement);
    }
    ~ReplacedInstance() { T::replaceInstance(m_previous.get()); }
    ReplacedInstance(const ReplacedInstance&) = delete;
    ReplacedInstance& operator=(const ReplacedInstance&) = delete;

private:
    Core::RefPtr<T> m_previous;
};

} // namespace TestSupport
