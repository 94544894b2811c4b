/*
 * Derives the message id from the signal: Cargo (1) gives 0x11102.
 */
#include "client/GuiSignal.h"

namespace Client {

GuiSignal::GuiSignal(GuiSignalId signal, std::int32_t a, std::int32_t b, std::int32_t c)
    : Core::Message(messageId(signal)), m_signal(signal), m_a(a), m_b(b), m_c(c)
{
}

} // namespace Client
