#pragma once
// What the GUI asks of the game's mouse cursor: which of its cursors is shown.
#include "core/ReferencedObject.h"

#include <cstdint>

namespace NGFxGUI {

class GuiCursorManagerBase : public Core::ReferencedObject {
public:
    virtual void setCursor(const std::int32_t& index) = 0;
};

} // namespace NGFxGUI
