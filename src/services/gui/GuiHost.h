#pragma once
// The client object's GUI record: the client it belongs to, the client time of the last GUI
// update and the GUI's input handler (none until the GUI's start-up makes it).

#include "core/RefPtr.h"
#include "services/gui/InputHandler.h"

namespace NGFxGUI {
class CGFxPlayer;
} // namespace NGFxGUI

namespace Client {

class ClientData;

class GuiHost {
public:
    GuiHost() = default;
    GuiHost(const GuiHost&) = delete;
    GuiHost& operator=(const GuiHost&) = delete;
    ~GuiHost() { resetInputHandler(); }

    void setInputHandler(Core::RefPtr<NGFxGUI::InputHandler> handler)
    {
        resetInputHandler();
        m_inputHandler = std::move(handler);
    }
    // Shuts the handler down (its devices and contexts) and drops it.
    void resetInputHandler()
    {
        if (m_inputHandler) {
            m_inputHandler->shutdown();
            m_inputHandler.reset();
        }
    }
    NGFxGUI::InputHandler* inputHandler() const { return m_inputHandler.get(); }

    ClientData* client = nullptr;
    NGFxGUI::CGFxPlayer* player = nullptr; // the session's player, once the start-up has found it
    float lastTime = 0.0f;

private:
    Core::RefPtr<NGFxGUI::InputHandler> m_inputHandler;
};

} // namespace Client
