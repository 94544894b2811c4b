/*
 * Formats a window message's number and parameters as one hexadecimal log line.
 */
#include "services/gui/Interim/ForwardWindowMessage.h"

#include "render/Interim/CallLog.h"
#include "platform/window/WindowMessages.h"

#include <cstdio>

namespace NGFxGUI {

void forwardWindowMessage(const tagMSG& message, Client::GuiHost*)
{
    char line[96];
    // The casts match %llX at any pointer width; lParam is signed, so -1 prints as
    // 0xFFFFFFFFFFFFFFFF.
    std::snprintf(line, sizeof line, "forwardWindowMessage(0x%X, 0x%llX, 0x%llX)", message.message,
                  static_cast<unsigned long long>(message.wParam),
                  static_cast<unsigned long long>(static_cast<std::uint64_t>(message.lParam)));
    Render::Interim::logCall(line);
}

} // namespace NGFxGUI
