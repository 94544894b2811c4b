/*
 * Turns a movie's cursor request into one of the two game cursors; other events, and requests
 * while no cursor manager is set, are dropped.
 */
#include "services/gui/CGFxEventHandler.h"

#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiCursorManagerBase.h"

namespace NGFxGUI {

void CGFxEventHandler::HandleEvent(movie::MovieView&, const movie::UserEvent& event)
{
    if (event.type != movie::UserEvent::kSetMouseCursor || m_player == nullptr || !m_player->cursorManager) {
        return;
    }
    switch (event.cursorShape) {
    case movie::UserEvent::kArrow:
    case movie::UserEvent::kHand: m_player->cursorManager->setCursor(kCursorNormal); break;
    case movie::UserEvent::kIBeam: m_player->cursorManager->setCursor(kCursorText); break;
    // Other shapes leave the cursor as it is.
    default: break;
    }
}

} // namespace NGFxGUI
