#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Core {

// The base of every message: a counted object carrying its 32-bit id. Concrete messages add
// their payload. The poster creates a message (count 1), posts it and removes its reference.
class Message : public ReferencedObject {
public:
    explicit Message(std::uint32_t id) : m_id(id) {}

    std::uint32_t id() const { return m_id; }

private:
    std::uint32_t m_id;
};

} // namespace Core
