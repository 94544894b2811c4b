#pragma once
// The slider: a horizontal track with a draggable knob that edits one integer between a minimum
// and a maximum in steps, with optional step buttons; it reports the knob's moves and plays a
// step sound.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiFocusElement.h"

#include <cstdint>
#include <string>

namespace NGFxGUI {

class GuiSlider : public GuiFocusElement {
    NGFXGUI_TYPE(GuiSlider, GuiFocusElement)

public:
    // Report kinds besides the change (5).
    static constexpr std::int32_t kKnobGrabbed = 44;
    static constexpr std::int32_t kKnobReleased = 45;
    static constexpr std::int32_t kKeyLeft = 37;
    static constexpr std::int32_t kKeyRight = 39;

    GuiSlider(const char* path, double minimumKnobWidth, double trackWidth, std::int32_t elementId,
              std::int32_t tooltipId);
    ~GuiSlider() override;

    void bindClip() override;
    void onFocus() override;
    void onUnfocus() override;
    bool onKeyDown(std::int32_t key) override;
    // Places the knob for the value.
    virtual void showValue(bool notify);

    // None or empty clears it.
    void setSound(const char* name);
    // Ignored while the knob is held.
    void setRange(std::int32_t minimum, std::int32_t maximum);
    void setValue(std::int32_t value);
    // The amount one step button, key or wheel notch moves the value, and the grid a dragged
    // knob snaps to.
    void setStep(std::int32_t stepSize) { step = stepSize; }
    void stepDown();
    void stepUp();
    void placeKnob(bool notify, double x);
    void setKnobWidth(double width);

    std::int32_t value() const { return m_value; }
    std::int32_t minimum() const { return m_minimum; }
    std::int32_t maximum() const { return m_maximum; }
    double knobX() const { return m_knobX; }
    double knobWidth() const { return m_knobWidth; }
    double trackX() const { return m_trackX; }
    bool isKnobDragged() const { return m_knobDragged; }
    GuiButton* minusButton() const { return m_minus.get(); }
    GuiButton* plusButton() const { return m_plus.get(); }
    GuiMouseControlButton* trackArea() const { return m_track.get(); }
    GuiMouseControlButton* knob() const { return m_knob.get(); }

    // Set by the screen before the slider is registered.
    bool stepButtons = false;
    bool resizableKnob = false;
    bool live = true;
    std::int32_t step = 1;

private:
    void playStepSound() const;
    // The step buttons' frames; a step animates the button that made it.
    void refreshButtons(std::int32_t pressedDirection);
    void grab();
    void dragTo(double x);

    void onMinusPressed(const Core::Message&);
    void onPlusPressed(const Core::Message&);
    void onTrackPressed(const Core::Message&);
    void onWheel(const Core::Message& message);
    void onKnobGrab(const Core::Message&);
    void onKnobMove(const Core::Message&);
    void onKnobRelease(const Core::Message&);

    std::string m_sound;
    bool m_knobDragged = false;
    std::int32_t m_value = 0;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 100;
    double m_trackWidth;
    double m_minimumKnobWidth;
    double m_knobWidth = 1.0;
    double m_trackX = 0.0;
    double m_knobX = 0.0;
    double m_grabOffsetX = 0.0;
    double m_grabOffsetY = 0.0;
    Core::RefPtr<GuiButton> m_minus;
    Core::RefPtr<GuiButton> m_plus;
    Core::RefPtr<GuiMouseControlButton> m_track;
    Core::RefPtr<GuiMouseControlButton> m_knob;
};
static_assert(GuiSlider::kTypeId == 0xDFCD5830u);

} // namespace NGFxGUI
