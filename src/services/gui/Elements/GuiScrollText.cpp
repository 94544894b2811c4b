/*
 * Scrolls a text field behind a window of fixed height and keeps a knob and two arrows in step
 * with it. The position is m_textY, which runs from m_textTop down to lowestTextY(). Arrows and
 * wheel change m_textY, and refresh() derives the knob from it; dragging goes the other way, from
 * the knob to m_textY. Either way applyScroll() then moves the field. bindClip() has to run first,
 * since it measures the window and the track, and a text set without a bound field is ignored.
 */
#include "services/gui/Elements/GuiScrollText.h"

#include "platform/movie/MovieView.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <algorithm>
#include <string>

namespace NGFxGUI {

namespace {

// The low bound wins when the bounds cross: a value of 5 with low 10 and high 8 gives 10.
double keepBetween(double value, double low, double high) { return std::max(low, std::min(value, high)); }

// Knob positions closer than this are the same: the knob's place is computed from the text's.
constexpr double kSamePlace = 1e-6;

} // namespace

GuiScrollText::GuiScrollText(std::int32_t elementId, const char* path, std::uint32_t mode)
    : GuiFocusElement(path, 0, elementId), m_mode(mode)
{
    setKind(kKindScrollText);
}

GuiScrollText::~GuiScrollText() = default;

void GuiScrollText::bindClip()
{
    GuiElement::bindClip();
    setShown(true);
    setEnabled(true, true, true);
    GuiMovieBase* owner = movie();
    m_up = ControlParts::makeButton(*this, "control_scrollup", false);
    m_down = ControlParts::makeButton(*this, "control_scrolldown", false);
    if (m_up) {
        ControlParts::connectPart(owner, m_up->elementId(), GuiMessage::kPressed, this, &GuiScrollText::onUpPressed);
        ControlParts::connectPart(owner, m_up->elementId(), GuiMessage::kMouseWheel, this, &GuiScrollText::onWheel);
    }
    if (m_down) {
        ControlParts::connectPart(owner, m_down->elementId(), GuiMessage::kPressed, this,
                                  &GuiScrollText::onDownPressed);
        ControlParts::connectPart(owner, m_down->elementId(), GuiMessage::kMouseWheel, this, &GuiScrollText::onWheel);
    }
    // A provisional length, replaced by the window height below once the text field is bound.
    m_trackLength = kBindTrackLength;
    m_knob = ControlParts::makeMouseControl(*this, "control_scrollbar");
    if (m_knob) {
        const std::int32_t id = m_knob->elementId();
        ControlParts::connectPart(owner, id, GuiMessage::kMouseDown, this, &GuiScrollText::onKnobGrab);
        ControlParts::connectPart(owner, id, GuiMessage::kReleased, this, &GuiScrollText::onKnobRelease);
        // A release outside the knob must end the drag too, or the knob would go on following the
        // mouse.
        ControlParts::connectPart(owner, id, GuiMessage::kReleasedOutside, this, &GuiScrollText::onKnobRelease);
        ControlParts::connectPart(owner, id, GuiMessage::kMouseMove, this, &GuiScrollText::onKnobMove);
        ControlParts::connectPart(owner, id, GuiMessage::kMouseWheel, this, &GuiScrollText::onWheel);
        // These sizes have to be read before placeKnob() changes the clip. The smallest knob
        // height is half the hit mask's width, so a mask 20 wide gives 10.
        m_minimumKnobHeight = 0.5 * m_knob->getVariableNumber("button_set.hitmask._width", 0.0);
        // The part of the clip's height beyond the hit mask. placeKnob() adds it to the bar, so
        // the bar keeps this surplus at every knob size.
        m_knobExtraHeight = m_knob->getVariableNumber("_height", 0.0) -
                            m_knob->getVariableNumber("button_set.hitmask._height", 0.0);
        m_trackTop = m_knob->getVariableNumber("_y", 0.0);
        placeKnob(m_trackTop, kBindTrackLength, false);
        m_knob->gotoAndPlayChild("button_set.bar", "Normal");
    }
    m_wheel = ControlParts::makeButton(*this, "control_wheel", false);
    if (m_wheel) {
        ControlParts::connectPart(owner, m_wheel->elementId(), GuiMessage::kMouseWheel, this, &GuiScrollText::onWheel);
    }
    if (owner != nullptr) {
        const std::string path = ControlParts::childPath(*this, "mctext");
        auto text = Core::makeRef<GuiTextField>(path.c_str());
        if (owner->addElement(text.get(), crc32(path.c_str())) == text.get()) {
            m_text = text;
            // The window height is taken here, before setText() turns on automatic height; from
            // then on height() follows the text.
            m_visibleHeight = m_text->height();
            m_textTop = m_textY = m_text->getElementDouble("_y", 0.0);
            m_textHeight = m_visibleHeight;
            m_trackLength = m_visibleHeight;
        }
    }
}

void GuiScrollText::releaseClip()
{
    // Dropping the parts makes later calls harmless no-ops: setText() returns without a field,
    // refresh() without a knob, and applyScroll() moves nothing.
    GuiElement::releaseClip();
    m_up = nullptr;
    m_down = nullptr;
    m_wheel = nullptr;
    m_knob = nullptr;
    m_text = nullptr;
}

void GuiScrollText::onUnfocus()
{
    for (GuiButton* arrow : {m_up.get(), m_down.get()}) {
        if (arrow != nullptr) {
            arrow->gotoAndPlay("Normal");
        }
    }
}

void GuiScrollText::applyScroll()
{
    if (m_text) {
        // The inner field is placed relative to its parent: 0 at the top, and -300 when scrolled
        // down by 300.
        m_text->setVariableNumber("textfeld._y", m_textY - m_textTop);
    }
}

void GuiScrollTextMulti::applyScroll()
{
    // The base class must move the text first, because its new offset is read back below. Each
    // linked element gets exactly that offset as its _y, so any offset of its own is overwritten.
    // The list must hold no null references.
    GuiScrollText::applyScroll();
    const double y = textField() != nullptr ? textField()->getVariableNumber("textfeld._y", 0.0) : 0.0;
    for (const auto& element : m_linked) {
        element->setVariableNumber("_y", y);
    }
}

void GuiScrollText::setText(std::u16string_view text)
{
    if (!m_text) {
        return;
    }
    // Automatic height comes before the text, so that measure() reads the full height of the new
    // content.
    m_text->enableAutoHeight();
    m_text->setHtmlTextColored(text, 0);
    measure();
}

void GuiScrollText::setTextKeepColor(std::u16string_view text)
{
    if (!m_text) {
        return;
    }
    m_text->enableAutoHeight();
    m_text->setHtmlText(text);
    measure();
}

void GuiScrollText::measure()
{
    // Both callers have checked m_text, which is used here without a test.
    m_textHeight = m_text->height();
    // The mask is requested once, for the first text taller than the window. It takes the window's
    // top and height, which stay the same for later texts.
    if (isTaller() && !m_maskMade && (m_mode & kModeNoMask) == 0) {
        if (movie::MovieView* instance = view()) {
            instance->invoke("makeNewMask", {movie::Value::fromUtf8(getPath()), movie::Value::fromUtf8(m_text->getPath()),
                                             movie::Value(m_text->getElementDouble("_x", 0.0)), movie::Value(m_textTop),
                                             movie::Value(m_text->getElementDouble("_width", 0.0)),
                                             movie::Value(m_visibleHeight)});
        }
        m_maskMade = true;
    }
    // This comes before the jump to the top or bottom, because scrollToBottom() needs the
    // visibility and height that placeKnob() gives the knob.
    refresh(false, false, true);
    if (m_mode == kModeTop) {
        scrollToTop();
    } else if (m_mode == kModeBottom) {
        scrollToBottom();
    }
}

void GuiScrollText::scrollUp()
{
    if (!isTaller()) {
        return;
    }
    // Moving up raises m_textY, and the cap stops it at the top: 4 short of the top, a step of 10
    // moves only 4.
    m_textY = std::min(m_textY + m_scrollStep, m_textTop);
    refresh(true, false, true);
    applyScroll();
}

void GuiScrollText::scrollDown()
{
    // A text that fits its window does not scroll (the lowest position would lie below the top).
    if (!isTaller()) {
        return;
    }
    // The last step is shortened in the same way, so the end of the text stops at the lower edge
    // of the window.
    m_textY = std::max(m_textY - m_scrollStep, lowestTextY());
    refresh(false, true, true);
    applyScroll();
}

void GuiScrollText::scrollToTop()
{
    if (m_knob && m_knob->isVisible()) {
        m_knob->setElement("_y", m_trackTop);
    }
    // Also for a text that fits: a new short text must not stay where a long one was scrolled.
    m_textY = m_textTop;
    applyScroll();
}

void GuiScrollText::scrollToBottom()
{
    // refresh() hides the knob when the text fits, so there is nothing to scroll in that case.
    if (!m_knob || !m_knob->isVisible()) {
        return;
    }
    m_knob->setElement("_y", m_trackTop + m_trackLength - m_knob->getVariableNumber("button_set.hitmask._height", 0.0));
    m_textY = lowestTextY();
    applyScroll();
}

// Needs m_knob; bindClip() and refresh() check it before calling. The hit mask gets the plain
// height, which is the one refresh() and onKnobMove() read back as the knob's size.
void GuiScrollText::placeKnob(double y, double height, bool shown)
{
    m_knob->setElement("_y", y);
    m_knob->setVariableNumber("button_set.bar._height", m_knobExtraHeight + height);
    m_knob->setVariableNumber("button_set.hitmask._height", height);
    m_knob->setShown(shown);
    m_knob->setEnabled(false, !shown, true);
}

void GuiScrollText::refresh(bool upAnimated, bool downAnimated, bool updateKnob)
{
    if (!m_knob) {
        return;
    }
    const double knobY = m_knob->getElementDouble("_y", 0.0);
    const double knobHeight = m_knob->getVariableNumber("button_set.hitmask._height", 0.0);
    if (m_down) {
        const bool more = isTaller() && m_trackTop + m_trackLength - knobHeight - knobY > kSamePlace;
        m_down->gotoAndPlay(more ? (downAnimated ? "Scrolling" : "ScrollMore") : "Normal");
    }
    if (m_up) {
        const bool more = isTaller() && knobY - m_trackTop > kSamePlace;
        m_up->gotoAndPlay(more ? (upAnimated ? "Scrolling" : "ScrollMore") : "Normal");
    }
    if (!updateKnob) {
        return;
    }
    // A text that fits gets a hidden knob as long as the track. Returning here also keeps both
    // divisions below away from zero.
    if (m_visibleHeight >= m_textHeight) {
        placeKnob(m_trackTop, m_trackLength, false);
        return;
    }
    // The knob covers the same share of the track as the window does of the text. Window 200, text
    // 800 and track 200 give a height of 50.
    const double height =
        keepBetween(m_visibleHeight / m_textHeight * m_trackLength, m_minimumKnobHeight, m_trackLength);
    // Maps the scrolled distance onto the knob's free travel. With those numbers, a text scrolled
    // by 300 of its 600 puts the knob at 300 * 150 / 600 = 75 below the top of the track.
    const double y =
        (m_textTop - m_textY) * (m_trackLength - height) / (m_textHeight - m_visibleHeight) + m_trackTop;
    placeKnob(keepBetween(y, m_trackTop, m_trackTop + m_trackLength - height), height, true);
}

void GuiScrollText::onUpPressed(const Core::Message&) { scrollUp(); }

void GuiScrollText::onDownPressed(const Core::Message&) { scrollDown(); }

void GuiScrollText::onWheel(const Core::Message& message)
{
    const double delta = ControlParts::wheelDelta(message);
    // A positive delta scrolls up, a negative one down, and zero does nothing.
    if (delta > 0.0) {
        scrollUp();
    } else if (delta < 0.0) {
        scrollDown();
    }
}

void GuiScrollText::onKnobGrab(const Core::Message&)
{
    if (!m_knob) {
        return;
    }
    // Remembering where the knob was gripped keeps it from jumping to the mouse at the first move.
    m_grabOffsetX = m_knob->lastX() - m_knob->getElementDouble("_x", 0.0);
    m_grabOffsetY = m_knob->lastY() - m_knob->getElementDouble("_y", 0.0);
    m_knobDragged = true;
}

void GuiScrollText::onKnobRelease(const Core::Message&) { m_knobDragged = false; }

void GuiScrollText::onKnobMove(const Core::Message&)
{
    if (!m_knobDragged || !m_knob) {
        return;
    }
    const double knobHeight = m_knob->getVariableNumber("button_set.hitmask._height", 0.0);
    const double y =
        keepBetween(m_knob->lastY() - m_grabOffsetY, m_trackTop, m_trackTop + m_trackLength - knobHeight);
    // The clip is moved before refresh(), which reads the knob's place from it to set the arrows.
    m_knob->setElement("_y", y);
    // A knob as long as the track has no travel, and the division below would be by zero.
    if (m_trackLength > knobHeight) {
        // The inverse of the formula in refresh(): a knob 75 down a free travel of 150 scrolls 600
        // of hidden text by 300.
        m_textY = m_textTop - (y - m_trackTop) / (m_trackLength - knobHeight) * (m_textHeight - m_visibleHeight);
        // The knob is the source of the position here, so refresh() updates the arrows only and
        // leaves it alone.
        refresh(false, false, false);
        applyScroll();
    }
}

} // namespace NGFxGUI
