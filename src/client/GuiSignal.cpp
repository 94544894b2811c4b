#include "client/GuiSignal.h"

#include "client/Interim/CGFxPlayer.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"

namespace Client {

GuiSignal::GuiSignal(std::uint32_t signal, std::int32_t a, std::int32_t b, std::int32_t c)
    : Core::Message(messageId(signal)), m_signal(signal), m_a(a), m_b(b), m_c(c)
{
}

void GuiSignal::send(std::uint32_t signal, std::int32_t a, std::int32_t b, std::int32_t c)
{
    NGFxGUI::CGFxPlayer* player = NGFxGUI::CGFxPlayer::instance();
    if (player == nullptr) {
        return;
    }
    const auto message = Core::makeRef<GuiSignal>(signal, a, b, c);
    player->messageQueue().post(*message);
}

} // namespace Client
