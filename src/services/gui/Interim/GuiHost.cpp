#include "services/gui/Interim/GuiHost.h"

#include "render/Interim/CallLog.h"

#include <cstdio>

namespace Client {

bool GuiHost::start()
{
    Render::Interim::logCall("GuiHost::start");
    return true;
}

void GuiHost::updateInput() { Render::Interim::logCall("GuiHost::updateInput"); }

void GuiHost::advance(float seconds)
{
    char line[64];
    std::snprintf(line, sizeof line, "GuiHost::advance(%g)", static_cast<double>(seconds));
    Render::Interim::logCall(line);
}

void GuiHost::dispatchMessages() { Render::Interim::logCall("GuiHost::dispatchMessages"); }
void GuiHost::display() { Render::Interim::logCall("GuiHost::display"); }
void GuiHost::shutdown() { Render::Interim::logCall("GuiHost::shutdown"); }

} // namespace Client
