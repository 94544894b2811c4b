#pragma once
#include "core/Messaging/Message.h"

#include <cstdint>

namespace Render {

// Posted on the device queue at the start of every frame with the system clock's ticks.
class MsgDeviceBegin : public Core::Message {
public:
    static constexpr std::uint32_t kId = 2;

    explicit MsgDeviceBegin(std::uint64_t ticks) : Message(kId), m_ticks(ticks) {}

    std::uint64_t ticks() const { return m_ticks; }

private:
    std::uint64_t m_ticks;
};

} // namespace Render
