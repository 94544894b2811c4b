#pragma once
// The button control: its frame follows its state (focused, checked, enabled),
// a click posts "pressed" (or "pressed while disabled") and plays the click
// sound. The mouse-control button reports every move and the left and right
// buttons over it; the wheel focus element reports the mouse wheel.

#include "core/RefPtr.h"
#include "services/gui/GuiFocusElement.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace NGFxGUI {

class GuiTextField;

// The focus element that reports the mouse wheel while its wheel flag is set.
class GuiMouseWheelFocusElement : public GuiFocusElement {
    NGFXGUI_TYPE(GuiMouseWheelFocusElement, GuiFocusElement)

public:
    using GuiFocusElement::GuiFocusElement;

    bool onMouseWheel(double delta) override { return reportWheel(*this, delta); }
    // Posts the wheel message of the element when its wheel flag is set; true
    // then.
    static bool reportWheel(GuiFocusElement& element, double delta);
};

class GuiButton : public GuiFocusElement {
    NGFXGUI_TYPE(GuiButton, GuiFocusElement)

public:
    // The frame labels by index.
    static constexpr std::array<const char*, 9> kLabels = {
        "Init", "Normal", "NormalCheck", "NormalDisable", "Focus", "FocusCheck", "FocusDisable", "Press", "Release"};
    static constexpr const char* kStateClip = "button_set";
    static constexpr const char* kCaptionClip = "button_set.mctext";
    static constexpr const char* kCaptionType = "button_set.mctext.textfeld.type";
    // The key of the caption inputs' dynamic element ids.
    static constexpr std::uint32_t kCaptionIdKey = 1;
    static constexpr const char* kDefaultClickSound = "vl/gui/menu/buttonPress";

    GuiButton(const char* path, std::int32_t elementId, std::int32_t tooltipId, const char* clickSound);
    explicit GuiButton(const char* path) : GuiButton(path, 0, 0, nullptr) {}
    ~GuiButton() override;

    void bindClip() override;
    void releaseClip() override;
    void onFocus() override { updateState(); }
    void onUnfocus() override { updateState(); }
    void onEnabledChanged(bool) override { updateState(); }
    void onFocusableChanged(bool) override { updateState(); }
    void press(bool post) override;
    bool onPress(bool buttonFlag) override;
    bool onRelease() override;
    bool onReleaseOutside() override;
    bool onMouseWheel(double delta) override { return GuiMouseWheelFocusElement::reportWheel(*this, delta); }

    virtual void onCheckedChanged(bool) {}
    virtual void onStateChanged() {}

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    // Shows the frame of the button's state.
    void updateState();
    std::int32_t stateLabelIndex() const;
    const std::string& clickSound() const { return m_clickSound; }

    // Whether the caption exists, made on first use: a text input when the caption field is an
    // input field, else a text field. A caption that cannot be made is not tried again.
    bool ensureTextChild();
    GuiTextField* textChild() const { return m_textChild.get(); }
    // The caption field's "type" ("input" or "dynamic"), empty when it has none.
    std::string getTextFieldType() const;
    void setTextFormatted(std::u16string_view text, std::uint32_t alignment, std::uint32_t colour, bool autoWidth);
    void setTextColored(std::u16string_view text, std::uint32_t alignment, std::uint32_t colour);

private:
    bool m_checked = false;
    bool m_textChildAllowed = true;
    std::string m_clickSound;
    Core::RefPtr<GuiTextField> m_textChild;
};
static_assert(GuiButton::kTypeId == 0x2A0CE40Au);

class GuiMouseControlButton : public GuiButton {
    NGFXGUI_TYPE(GuiMouseControlButton, GuiButton)

public:
    using GuiButton::GuiButton;

    // Seeds the last position without reporting.
    void setLastPosition(double x, double y)
    {
        m_lastX = x;
        m_lastY = y;
    }
    // Where the mouse was last reported over the button.
    double lastX() const { return m_lastX; }
    double lastY() const { return m_lastY; }
    void onMouseMove(double x, double y, double value) override;
    bool onMouseDown(std::int32_t button, double x, double y, bool buttonFlag) override;
    bool onMouseUp(std::int32_t button, double x, double y) override;

private:
    void reportButton(std::int32_t button, double x, double y, bool down);

    double m_lastX = 0.0;
    double m_lastY = 0.0;
    double m_lastValue = 0.0;
};
static_assert(GuiMouseControlButton::kTypeId == 0x7BC58797u);

} // namespace NGFxGUI
