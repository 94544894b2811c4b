/*
 * Logs each step of the GUI's life and does no other work, holding no state between calls.
 */
#include "client/Interim/GuiHost.h"

#include "client/Interim/CallLog.h"

#include <cstdio>

namespace Client {

// Ignores the client and always answers true, so a caller's failure path is never taken here.
bool GuiHost::start(ClientData*)
{
    Interim::logCall("GuiHost::start");
    return true;
}

void GuiHost::updateInput() { Interim::logCall("GuiHost::updateInput"); }

void GuiHost::advance(float seconds)
{
    char line[64];
    std::snprintf(line, sizeof line, "GuiHost::advance(%g)", static_cast<double>(seconds));
    Interim::logCall(line);
}

void GuiHost::dispatchMessages() { Interim::logCall("GuiHost::dispatchMessages"); }
void GuiHost::display() { Interim::logCall("GuiHost::display"); }
void GuiHost::shutdown() { Interim::logCall("GuiHost::shutdown"); }

} // namespace Client
