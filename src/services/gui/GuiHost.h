#pragma once
// The client object's GUI record: the client it belongs to, the client time of
// the last GUI update and the GUI's input handler (none until the GUI's
// start-up makes it).

#include "services/gui/GuiInputSeam.h"

namespace Client {

class ClientData;

class GuiHost {
public:
  GuiHost() = default;
  GuiHost(const GuiHost &) = delete;
  GuiHost &operator=(const GuiHost &) = delete;
  ~GuiHost() { resetInputHandler(); }

  void setInputHandler(NGFxGUI::InputHandler *handler) {
    resetInputHandler();
    m_inputHandler = handler;
  }
  void resetInputHandler() {
    NGFxGUI::releaseInputHandler(m_inputHandler);
    m_inputHandler = nullptr;
  }
  NGFxGUI::InputHandler *inputHandler() const { return m_inputHandler; }

  ClientData *client = nullptr;
  float lastTime = 0.0f;

private:
  NGFxGUI::InputHandler *m_inputHandler = nullptr;
};

} // namespace Client
