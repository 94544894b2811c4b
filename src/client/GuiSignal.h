#pragma once
#include "client/GuiSignals.h"
#include "core/Messaging/Message.h"

#include <cstdint>

namespace Client {

// A signal from the client to the GUI: its id and three values, as the message
// (id << 16) + 0x1102 on the GUI player's queue, where screens connect a handler per id. The
// client sends it through its GuiSignalDispatcher.
class GuiSignal : public Core::Message {
public:
    static constexpr std::uint32_t kMessageBase = 0x1102;

    GuiSignal(GuiSignalId signal, std::int32_t a, std::int32_t b, std::int32_t c);

    static constexpr std::uint32_t messageId(GuiSignalId signal)
    {
        return (static_cast<std::uint32_t>(signal) << 16) + kMessageBase;
    }

    GuiSignalId signal() const { return m_signal; }
    std::int32_t a() const { return m_a; }
    std::int32_t b() const { return m_b; }
    std::int32_t c() const { return m_c; }

private:
    GuiSignalId m_signal;
    std::int32_t m_a;
    std::int32_t m_b;
    std::int32_t m_c;
};

} // namespace Client
