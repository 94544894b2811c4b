#pragma once
// Progress of a requested sound resource: its resource id.
#include "sound/Message.h"

#include <cstdint>

namespace Sound {

class ResourceMessage : public Message {
public:
    ResourceMessage(std::uint32_t subType, std::uint32_t resourceId) : Message(subType), m_resourceId(resourceId) {}

    std::uint32_t resourceId() const { return m_resourceId; }

private:
    std::uint32_t m_resourceId;
};

} // namespace Sound
