#pragma once
// The messages of the GUI on a movie's queue: what an element reports (its element id, the kind
// of report and the element itself), the mouse reports of the mouse-control buttons and wheel
// elements, and the end of a screen's tween.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"

#include <array>
#include <cstdint>

namespace NGFxGUI {

class GuiFocusElement;

class GuiMessage : public Core::Message {
public:
    // Report kinds (the message id's sub-type byte).
    static constexpr std::int32_t kFocus = 1;
    static constexpr std::int32_t kPressed = 2;
    static constexpr std::int32_t kPressedDisabled = 3;
    static constexpr std::int32_t kUnfocus = 4;
    static constexpr std::int32_t kChanged = 5;
    static constexpr std::int32_t kBeforeFirst = 6;
    static constexpr std::int32_t kAfterLast = 7;
    static constexpr std::int32_t kMouseMove = 9;
    static constexpr std::int32_t kMouseWheel = 10;
    static constexpr std::int32_t kMouseDown = 11;
    static constexpr std::int32_t kReleased = 12;
    static constexpr std::int32_t kReleasedOutside = 13;
    static constexpr std::int32_t kActionKeyDown = 14;
    static constexpr std::int32_t kActionKeyUp = 15;
    static constexpr std::int32_t kLeftButtonDown = 19;
    static constexpr std::int32_t kLeftButtonUp = 20;
    static constexpr std::int32_t kRightButtonDown = 21;
    static constexpr std::int32_t kRightButtonUp = 22;
    static constexpr std::int32_t kPressedWithFlag = 27;
    static constexpr std::int32_t kValueStepped = 28;
    static constexpr std::int32_t kInputConfirmed = 29;
    static constexpr std::int32_t kInputCancelled = 30;
    static constexpr std::int32_t kTextChanged = 31;
    static constexpr std::int32_t kInputActivated = 32;
    static constexpr std::int32_t kInputDeactivated = 33;

    // (element id << 16) | (kind << 8) | 1: type 1, sub-type the kind, number the element id.
    static constexpr std::uint32_t messageId(std::int32_t elementId, std::int32_t kind)
    {
        return (static_cast<std::uint32_t>(elementId) << 16) | ((static_cast<std::uint32_t>(kind) & 0xFFu) << 8) | 1u;
    }

    GuiMessage(std::int32_t elementId, std::int32_t kind, GuiFocusElement* sender);
    ~GuiMessage() override;

    std::int32_t kind() const { return static_cast<std::int32_t>((id() >> 8) & 0xFFu); }
    std::int32_t elementId() const { return static_cast<std::int32_t>(id() >> 16); }
    GuiFocusElement* sender() const;

private:
    Core::ReferencedObject* m_sender; // counted: the element stays while the message waits
};

// A position as the mouse messages carry it: x, y, 0, 0.
using GuiMousePoint = std::array<float, 4>;

class GuiMouseMoveMessage : public GuiMessage {
public:
    GuiMouseMoveMessage(std::int32_t elementId, GuiFocusElement* sender, GuiMousePoint from, GuiMousePoint to,
                        double value)
        : GuiMessage(elementId, kMouseMove, sender), from(from), to(to), value(value)
    {
    }
    GuiMousePoint from;
    GuiMousePoint to;
    double value;
};

class GuiMouseButtonMessage : public GuiMessage {
public:
    GuiMouseButtonMessage(std::int32_t elementId, std::int32_t kind, GuiFocusElement* sender, GuiMousePoint at,
                          double button)
        : GuiMessage(elementId, kind, sender), at(at), button(button)
    {
    }
    GuiMousePoint at;
    double button;
};

class GuiMouseWheelMessage : public GuiMessage {
public:
    GuiMouseWheelMessage(std::int32_t elementId, GuiFocusElement* sender, double delta)
        : GuiMessage(elementId, kMouseWheel, sender), delta(delta)
    {
    }
    double delta;
};

// A notification for the GUI's receiver: a type word, a 16-bit sub-value and two values.
class GuiUserNotificationMessage : public Core::Message {
public:
    GuiUserNotificationMessage(std::uint32_t type, std::uint16_t subValue, std::int32_t value, std::int32_t second)
        : Core::Message(type), subValue(subValue), value(value), second(second)
    {
    }
    std::uint16_t subValue;
    std::int32_t value;
    std::int32_t second;
};

// A screen's tween with an id above 0 has ended.
class GuiAniMessage : public Core::Message {
public:
    static constexpr std::uint32_t kId = 0x11701;

    GuiAniMessage(std::int32_t tweenId, std::int32_t secondId) : Core::Message(kId), tweenId(tweenId), secondId(secondId)
    {
    }
    std::int32_t tweenId;
    std::int32_t secondId;
};

} // namespace NGFxGUI
