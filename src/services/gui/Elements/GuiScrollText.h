#pragma once
// The scroll text: a long HTML text in a fixed window. The text field grows with its text, a
// mask the movie makes cuts it to the window, and arrows, a draggable knob and the mouse wheel
// move it. The multi form moves further elements (icons beside the lines) with the text.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiFocusElement.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace NGFxGUI {

class GuiScrollText : public GuiFocusElement {
    NGFXGUI_TYPE(GuiScrollText, GuiFocusElement)

public:
    // Modes: to the top or to the bottom after each new text; the bit that requests no mask.
    static constexpr std::uint32_t kModeTop = 1;
    static constexpr std::uint32_t kModeNoMask = 0x2;
    static constexpr std::uint32_t kModeBottom = 4;
    static constexpr std::int32_t kScrollStep = 10;
    static constexpr double kBindTrackLength = 100.0;

    GuiScrollText(std::int32_t elementId, const char* path, std::uint32_t mode);
    ~GuiScrollText() override;

    void bindClip() override;
    void releaseClip() override;
    void onUnfocus() override;
    // Moves the text field to the scroll position.
    virtual void applyScroll();

    void setText(std::u16string_view text);
    void setTextKeepColor(std::u16string_view text);
    void scrollUp();
    void scrollDown();
    void scrollToTop();
    void scrollToBottom();

    double textY() const { return m_textY; }
    double textTop() const { return m_textTop; }
    double textHeight() const { return m_textHeight; }
    double visibleHeight() const { return m_visibleHeight; }
    double trackLength() const { return m_trackLength; }
    bool maskMade() const { return m_maskMade; }
    GuiButton* scrollUpButton() const { return m_up.get(); }
    GuiButton* scrollDownButton() const { return m_down.get(); }
    GuiButton* wheelArea() const { return m_wheel.get(); }
    GuiMouseControlButton* knob() const { return m_knob.get(); }
    GuiTextField* textField() const { return m_text.get(); }

private:
    bool isTaller() const { return m_textHeight > m_visibleHeight; }
    double lowestTextY() const { return m_textTop - (m_textHeight - m_visibleHeight); }
    void measure();
    void refresh(bool upAnimated, bool downAnimated, bool updateKnob);
    void placeKnob(double y, double height, bool shown);

    void onUpPressed(const Core::Message&);
    void onDownPressed(const Core::Message&);
    void onWheel(const Core::Message& message);
    void onKnobGrab(const Core::Message&);
    void onKnobRelease(const Core::Message&);
    void onKnobMove(const Core::Message&);

    bool m_knobDragged = false;
    bool m_maskMade = false;
    std::int32_t m_scrollStep = kScrollStep;
    std::uint32_t m_mode;
    double m_trackLength = 0.0;
    double m_minimumKnobHeight = 0.0;
    double m_knobExtraHeight = 0.0;
    double m_trackTop = 0.0;
    double m_grabOffsetX = 0.0;
    double m_grabOffsetY = 0.0;
    double m_visibleHeight = 0.0;
    double m_textTop = 0.0;
    double m_textHeight = 0.0;
    double m_textY = 0.0;
    Core::RefPtr<GuiButton> m_up;
    Core::RefPtr<GuiButton> m_down;
    Core::RefPtr<GuiButton> m_wheel;
    Core::RefPtr<GuiMouseControlButton> m_knob;
    Core::RefPtr<GuiTextField> m_text;
};
static_assert(GuiScrollText::kTypeId == 0x65B5276Bu);

class GuiScrollTextMulti : public GuiScrollText {
    NGFXGUI_TYPE(GuiScrollTextMulti, GuiScrollText)

public:
    using GuiScrollText::GuiScrollText;

    void applyScroll() override;
    // The elements whose clips move with the text.
    std::vector<Core::RefPtr<GuiElement>>& linkedElements() { return m_linked; }

private:
    std::vector<Core::RefPtr<GuiElement>> m_linked;
};
static_assert(GuiScrollTextMulti::kTypeId == 0x0C481EC3u);

} // namespace NGFxGUI
