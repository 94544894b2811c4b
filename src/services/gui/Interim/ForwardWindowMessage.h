#pragma once
// Stand-in for the GUI's window-message input until the GUI exists: logs each message handed
// to it and does nothing else.

struct tagMSG;

namespace Client {
class GuiHost;
} // namespace Client

namespace NGFxGUI {

// Logs "forwardWindowMessage(<message>, <wParam>, <lParam>)" in hexadecimal.
void forwardWindowMessage(const tagMSG& message, Client::GuiHost* gui);

} // namespace NGFxGUI
