#pragma once
// What the composite controls share: fresh element ids for their parts, the parts themselves
// (arrow buttons, knobs, wheel areas) registered in the control's movie under the control's
// path, and the control's subscriptions to its parts' reports.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <cstdint>
#include <string>

namespace NGFxGUI::ControlParts {

// The key under which the parts' element ids are drawn.
inline constexpr std::uint32_t kPartIdKey = 1;

std::int32_t freshElementId();

// "<control path>.<child>".
std::string childPath(const GuiElement& control, const char* child);

// A button part (no click sound) registered with the movie mouse handler (mask 13); auto
// repeat while held when asked. None without movie or when the movie refuses it.
Core::RefPtr<GuiButton> makeButton(const GuiElement& control, const char* child, bool repeat);
// A mouse-control part that reports every mouse event (mask 15).
Core::RefPtr<GuiMouseControlButton> makeMouseControl(const GuiElement& control, const char* child);

// A selector's keys while it is enabled: the back key selects the previous entry, the forward
// key the next, the report key (65) is noted and posts a press. True when it was one of them.
template <class Selector>
bool stepSelectionByKey(Selector& selector, std::int32_t key, std::int32_t backKey, std::int32_t forwardKey)
{
    if (!selector.isEnabled()) {
        return false;
    }
    if (key == backKey) {
        selector.selectPrevious();
        return true;
    }
    if (key == forwardKey) {
        selector.selectNext();
        return true;
    }
    if (key == Selector::kKeyReport) {
        selector.setLastKey(Selector::kKeyReport);
        selector.post(GuiMessage::kPressed);
        return true;
    }
    return false;
}

// Subscribes the method to the part's report of the kind on the movie's queue; the movie keeps
// the subscription.
template <class T>
void connectPart(GuiMovieBase* movie, std::int32_t elementId, std::int32_t kind, T* object,
                 void (T::*method)(const Core::Message&))
{
    if (movie != nullptr) {
        movie->connections().push_back(movie->queue().connect(GuiMessage::messageId(elementId, kind), object, method));
    }
}

// The wheel delta of a message (0 for any other message).
double wheelDelta(const Core::Message& message);

} // namespace NGFxGUI::ControlParts
