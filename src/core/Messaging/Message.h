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

protected:
    // For messages whose id carries a part filled in after construction (such as the network
    // system's channel); only before the message is posted.
    void setId(std::uint32_t id) { m_id = id; }

private:
    std::uint32_t m_id;
};

} // namespace Core
