/*
 * Shifts a quantity between two bounded amounts, so that what one side gains the other loses.
 * bindClip creates the buttons and connects them: a kPressed message from an arrow leads to
 * moveLeft or moveRight, while the keys and the wheel press an arrow and change no amount
 * themselves. Both moves and clampRange store the new amounts first and then call update, which
 * sets the arrows' states and posts the report. The buttons are null until bindClip has run, so
 * the code that uses them checks for that.
 */
#include "services/gui/Elements/GuiTransferControl.h"

#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"

#include <algorithm>

namespace NGFxGUI {

GuiTransferControl::GuiTransferControl(std::int32_t elementId, const char* path)
    : GuiFocusElement(path, 0, elementId)
{
}

GuiTransferControl::~GuiTransferControl() = default;

void GuiTransferControl::bindClip()
{
    GuiElement::bindClip();
    setShown(true);
    setEnabled(true, true, true);
    GuiMovieBase* owner = movie();
    // The flag is read here and not again in this class, so it has to be set before the clip is
    // bound.
    if (arrows) {
        m_leftArrow = ControlParts::makeButton(*this, "control_scrollleft", true);
        m_rightArrow = ControlParts::makeButton(*this, "control_scrollright", true);
        if (m_leftArrow) {
            ControlParts::connectPart(owner, m_leftArrow->elementId(), GuiMessage::kPressed, this,
                                      &GuiTransferControl::onLeftPressed);
        }
        if (m_rightArrow) {
            ControlParts::connectPart(owner, m_rightArrow->elementId(), GuiMessage::kPressed, this,
                                      &GuiTransferControl::onRightPressed);
        }
    }
    m_leftItem = ControlParts::makeButton(*this, "control_itemleft", false);
    m_rightItem = ControlParts::makeButton(*this, "control_itemright", false);
    // With arrows off the first two entries are null and are skipped; the item areas still take
    // the wheel.
    for (GuiButton* part : {m_leftArrow.get(), m_rightArrow.get(), m_leftItem.get(), m_rightItem.get()}) {
        if (part != nullptr) {
            ControlParts::connectPart(owner, part->elementId(), GuiMessage::kMouseWheel, this,
                                      &GuiTransferControl::onWheel);
        }
    }
}

void GuiTransferControl::pressArrow(GuiButton* arrow)
{
    if (arrow != nullptr && arrow->isFocusable()) {
        arrow->press(true);
    }
}

bool GuiTransferControl::onKeyDown(std::int32_t key)
{
    if (isEnabled()) {
        if (key == kKeyLeft || key == kKeyRight) {
            GuiButton* arrow = key == kKeyLeft ? m_leftArrow.get() : m_rightArrow.get();
            if (arrow != nullptr) {
                arrow->press(true);
            }
            // The key counts as handled even when there is no arrow to press, so it does not reach
            // the base class.
            return true;
        }
        if (key == kKeyReport) {
            // Stored before the post, so the key is already in place when the message is handled.
            setLastKey(kKeyReport);
            post(GuiMessage::kPressed);
            return true;
        }
    }
    return GuiFocusElement::onKeyDown(key);
}

void GuiTransferControl::setLimits(std::int32_t leftMaximum, std::int32_t rightMaximum)
{
    // With leftMinimum 0, a maximum of -1 turns into kNoLimit, while 0 stays a real limit that
    // holds the side at 0.
    m_leftMaximum = leftMaximum < leftMinimum ? kNoLimit : leftMaximum;
    m_rightMaximum = rightMaximum < rightMinimum ? kNoLimit : rightMaximum;
    if (m_leftAmount > m_leftMaximum || m_rightAmount > m_rightMaximum) {
        m_leftAmount = m_leftMaximum;
        m_rightAmount = m_rightMaximum;
    }
}

void GuiTransferControl::clampRange(std::int32_t leftAmount, std::int32_t rightAmount)
{
    // The minimum is applied last and wins if it was raised above the maximum later. With limits 0
    // and 10, 15 is stored as 10 and -3 as 0.
    const std::int32_t left = std::max(leftMinimum, std::min(leftAmount, m_leftMaximum));
    const std::int32_t right = std::max(rightMinimum, std::min(rightAmount, m_rightMaximum));
    if (left != m_leftAmount || right != m_rightAmount) {
        m_leftAmount = left;
        m_rightAmount = right;
        update();
    }
}

void GuiTransferControl::moveLeft()
{
    // The receiving side needs room and the giving side needs something above its minimum,
    // otherwise the amounts stay as they are.
    if (m_leftAmount < m_leftMaximum && m_rightAmount > rightMinimum) {
        // Computed in 64 bits, since kNoLimit minus a negative amount would overflow 32. With step
        // 5, left 8 of 10 and right 1 above a minimum of 0, the room cuts 5 to 2 and the giving
        // side cuts 2 to 1: left 9, right 0.
        std::int64_t quantity = std::min<std::int64_t>(step, std::int64_t{m_leftMaximum} - m_leftAmount);
        // Short of a full step the giving side gives all it has above its minimum.
        if (std::int64_t{m_rightAmount} - quantity < rightMinimum) {
            quantity = std::int64_t{m_rightAmount} - rightMinimum;
        }
        m_rightAmount = static_cast<std::int32_t>(m_rightAmount - quantity);
        m_leftAmount = static_cast<std::int32_t>(m_leftAmount + quantity);
        update();
    }
    // Stands outside the condition, so the press is reported even when nothing could move.
    if (notifyMoves) {
        post(kMovedLeft);
    }
}

void GuiTransferControl::moveRight()
{
    if (m_rightAmount < m_rightMaximum && m_leftAmount > leftMinimum) {
        // The mirror of moveLeft: with step 5, right 3 of 10 and left 4, the room allows 5 but the
        // left side has 4 to give, which ends at left 0 and right 7.
        std::int64_t quantity = std::min<std::int64_t>(step, std::int64_t{m_rightMaximum} - m_rightAmount);
        if (std::int64_t{m_leftAmount} - quantity < leftMinimum) {
            quantity = std::int64_t{m_leftAmount} - leftMinimum;
        }
        m_leftAmount = static_cast<std::int32_t>(m_leftAmount - quantity);
        m_rightAmount = static_cast<std::int32_t>(m_rightAmount + quantity);
        update();
    }
    if (notifyMoves) {
        post(kMovedRight);
    }
}

void GuiTransferControl::update()
{
    // The same conditions as in moveLeft and moveRight; keep them alike, or an arrow would be
    // enabled for a move that does nothing.
    const bool left = m_leftAmount < m_leftMaximum && m_rightAmount > rightMinimum;
    const bool right = m_rightAmount < m_rightMaximum && m_leftAmount > leftMinimum;
    if (m_leftArrow) {
        m_leftArrow->setEnabled(left, left, true);
    }
    if (m_rightArrow) {
        m_rightArrow->setEnabled(right, right, true);
    }
    post(GuiMessage::kValueStepped);
}

void GuiTransferControl::onLeftPressed(const Core::Message&) { moveLeft(); }

void GuiTransferControl::onRightPressed(const Core::Message&) { moveRight(); }

void GuiTransferControl::onWheel(const Core::Message& message)
{
    const double delta = ControlParts::wheelDelta(message);
    if (delta > 0.0) {
        pressArrow(m_leftArrow.get());
    } else if (delta < 0.0) {
        pressArrow(m_rightArrow.get());
    }
}

} // namespace NGFxGUI
