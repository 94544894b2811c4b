#pragma once
#include "core/Messaging/Message.h"

#include <cstdint>

namespace Client {

// A signal from the client to the GUI: its id and three values, as the message
// (id << 16) + 0x1102 on the GUI player's queue, where screens connect a handler per id.
class GuiSignal : public Core::Message {
public:
    static constexpr std::uint32_t kMessageBase = 0x1102;

    GuiSignal(std::uint32_t signal, std::int32_t a, std::int32_t b, std::int32_t c);

    static constexpr std::uint32_t messageId(std::uint32_t signal) { return (signal << 16) + kMessageBase; }

    // Posts the signal to the GUI player's queue; nothing without a GUI player.
    static void send(std::uint32_t signal, std::int32_t a, std::int32_t b, std::int32_t c);

    std::uint32_t signal() const { return m_signal; }
    std::int32_t a() const { return m_a; }
    std::int32_t b() const { return m_b; }
    std::int32_t c() const { return m_c; }

private:
    std::uint32_t m_signal;
    std::int32_t m_a;
    std::int32_t m_b;
    std::int32_t m_c;
};

} // namespace Client
