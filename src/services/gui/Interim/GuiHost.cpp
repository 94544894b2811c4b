#include "services/gui/Interim/GuiHost.h"

#include "core/Vfs/FsRoot.h"
#include "render/Interim/CallLog.h"
#include "services/gui/CGFxPlayer.h"

#include <cstdio>

namespace Client {

bool GuiHost::start(Render::Device* device)
{
    Render::Interim::logCall("GuiHost::start");
    NGFxGUI::CGFxPlayer* player = NGFxGUI::CGFxPlayer::instance();
    if (player == nullptr) {
        return true;
    }
    const Core::FsRoot* tree = Core::FsRoot::instance();
    return player->init(device, nullptr, tree != nullptr ? tree->root() : nullptr, 0, 0);
}

void GuiHost::updateInput() { Render::Interim::logCall("GuiHost::updateInput"); }

void GuiHost::advance(float seconds)
{
    char line[64];
    std::snprintf(line, sizeof line, "GuiHost::advance(%g)", static_cast<double>(seconds));
    Render::Interim::logCall(line);
    if (NGFxGUI::CGFxPlayer* player = NGFxGUI::CGFxPlayer::instance()) {
        player->update(seconds);
    }
}

void GuiHost::dispatchMessages()
{
    Render::Interim::logCall("GuiHost::dispatchMessages");
    if (NGFxGUI::CGFxPlayer* player = NGFxGUI::CGFxPlayer::instance()) {
        player->messageQueue().dispatchAll();
    }
}

void GuiHost::display()
{
    Render::Interim::logCall("GuiHost::display");
    if (NGFxGUI::CGFxPlayer* player = NGFxGUI::CGFxPlayer::instance()) {
        player->display();
    }
}

void GuiHost::shutdown()
{
    Render::Interim::logCall("GuiHost::shutdown");
    if (NGFxGUI::CGFxPlayer* player = NGFxGUI::CGFxPlayer::instance()) {
        player->shutdown();
    }
}

} // namespace Client
