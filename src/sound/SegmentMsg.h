#pragma once
// A music segment notification: the first parameter of the music callback.
#include "sound/Message.h"

#include <cstdint>

namespace Sound {

class SegmentMsg : public Message {
public:
    SegmentMsg(std::uint32_t subType, std::uint32_t value) : Message(subType), m_value(value) {}

    std::uint32_t value() const { return m_value; }

private:
    std::uint32_t m_value;
};

} // namespace Sound
