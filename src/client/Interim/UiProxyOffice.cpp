/*
 * Logs the opening and closing of the office screen and keeps whether it is open.
 */
#include "client/Interim/UiProxyOffice.h"

#include "client/Interim/CallLog.h"

#include <string>

namespace Client {

void UiProxyOffice::setOpen(bool open)
{
    Interim::logCall(std::string("UiProxyOffice::setOpen(") + (open ? "1" : "0") + ")");
    m_open = open;
}

// The argument shows only in the log; close(true) also marks the screen closed.
void UiProxyOffice::close(bool open)
{
    Interim::logCall(open ? "UiProxyOffice::close(1)" : "UiProxyOffice::close(0)");
    m_open = false;
}

// Answers to dialogs, ahead of their proxy.
void UiProxyOffice::moveHomeOffice() { Interim::logCall("UiProxyOffice::moveHomeOffice"); }

} // namespace Client
