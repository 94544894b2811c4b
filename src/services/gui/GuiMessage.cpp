/*
 * Packs element id and kind into the message id and holds a counted reference on the sender, which
 * may be null, from construction to destruction.
 */
#include "services/gui/GuiMessage.h"

#include "services/gui/GuiFocusElement.h"

namespace NGFxGUI {

GuiMessage::GuiMessage(std::int32_t elementId, std::int32_t kind, GuiFocusElement* sender)
    : Core::Message(messageId(elementId, kind)), m_sender(sender)
{
    if (m_sender != nullptr) {
        m_sender->addReference();
    }
}

GuiMessage::~GuiMessage()
{
    if (m_sender != nullptr) {
        m_sender->removeReference();
    }
}

// The downcast holds because the constructor accepts nothing but a GuiFocusElement.
GuiFocusElement* GuiMessage::sender() const { return static_cast<GuiFocusElement*>(m_sender); }

} // namespace NGFxGUI
