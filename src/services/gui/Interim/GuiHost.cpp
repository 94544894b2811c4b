/*
 * Drives the GUI player and the input handler through start-up, the steps of a frame and shutdown,
 * logging each call first. The player is looked up through its singleton on each call, and without
 * one the frame steps do nothing beyond logging. The input handler belongs to this object and is
 * made only after the player's init succeeds.
 */
#include "services/gui/Interim/GuiHost.h"

#include "core/Vfs/FsRoot.h"
#include "render/Device_Dx9.h"
#include "render/Interim/CallLog.h"
#include "services/gui/CGFxPlayer.h"

#include <cstdio>

namespace Client {

bool GuiHost::start(Render::Device* device)
{
    Render::Interim::logCall("GuiHost::start");
    NGFxGUI::CGFxPlayer* player = NGFxGUI::CGFxPlayer::instance();
    // Having no player counts as success, but no input handler is made, so updateInput then only
    // logs.
    if (player == nullptr) {
        return true;
    }
    const Core::FsRoot* tree = Core::FsRoot::instance();
    if (!player->init(device, nullptr, tree != nullptr ? tree->root() : nullptr, 0, 0)) {
        return false;
    }
    // A repeated start initialises the player again but keeps the existing handler and its window.
    if (!m_inputHandler) {
        // The cast yields null for a null device or another device type, and the handler then gets
        // a null window.
        auto* dx9 = dynamic_cast<Render::Device_Dx9*>(device);
        m_inputHandler = Core::makeRef<NGFxGUI::InputHandler>();
        m_inputHandler->init(dx9 != nullptr ? dx9->window() : nullptr);
    }
    return true;
}

void GuiHost::updateInput()
{
    Render::Interim::logCall("GuiHost::updateInput");
    if (m_inputHandler) {
        m_inputHandler->update();
    }
}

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
    if (m_inputHandler) {
        m_inputHandler->shutdown();
        m_inputHandler.reset();
    }
}

} // namespace Client
