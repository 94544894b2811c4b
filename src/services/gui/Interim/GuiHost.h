#pragma once
// Stand-in for the client's GUI record until the GUI's start-up exists: the start-up, the input
// handler and the movie player's frame, logged. Until then it sets the GUI player up over the
// device without sound, fonts or screen classes, moves its movies on, dispatches its queue and
// draws them; the input handler, made once the player is set up, reads the keyboard and the
// pointer each frame before the player's update.

#include "core/RefPtr.h"
#include "services/gui/InputHandler.h"

namespace Render {
class Device;
} // namespace Render

namespace Client {

class GuiHost {
public:
    // True once the player (when there is one) is set up.
    bool start(Render::Device* device);
    void updateInput();
    // Moves the movies on by the seconds since the last advance.
    void advance(float seconds);
    // Hands the movie player's queued messages to their handlers.
    void dispatchMessages();
    void display();
    void shutdown();

    // None until the start-up has made it.
    NGFxGUI::InputHandler* inputHandler() const { return m_inputHandler.get(); }

private:
    Core::RefPtr<NGFxGUI::InputHandler> m_inputHandler;
};

} // namespace Client
