#pragma once
// The transfer control: moves a quantity between a left and a right amount in steps, each
// amount kept inside its own limits, with a left and a right arrow.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiFocusElement.h"

#include <cstdint>
#include <limits>

namespace NGFxGUI {

class GuiTransferControl : public GuiFocusElement {
    NGFXGUI_TYPE(GuiTransferControl, GuiFocusElement)

public:
    static constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();
    // Report kinds besides the amounts' change (28).
    static constexpr std::int32_t kMovedLeft = 42;
    static constexpr std::int32_t kMovedRight = 43;
    static constexpr std::int32_t kKeyLeft = 37;
    static constexpr std::int32_t kKeyRight = 39;
    static constexpr std::int32_t kKeyReport = 65;

    GuiTransferControl(std::int32_t elementId, const char* path);
    ~GuiTransferControl() override;

    void bindClip() override;
    bool onKeyDown(std::int32_t key) override;
    // The arrows' states for the amounts, then the report of the amounts (beside the frame
    // update every element has).
    using GuiFocusElement::update;
    virtual void update();

    // A maximum below its side's minimum is no limit; amounts above the new maximums take them.
    void setLimits(std::int32_t leftMaximum, std::int32_t rightMaximum);
    // Stores the amounts kept inside their limits; reports when that changed them.
    void clampRange(std::int32_t leftAmount, std::int32_t rightAmount);
    // The right side gives to the left (left: the mirror).
    void moveLeft();
    void moveRight();

    std::int32_t leftAmount() const { return m_leftAmount; }
    std::int32_t rightAmount() const { return m_rightAmount; }
    std::int32_t leftMaximum() const { return m_leftMaximum; }
    std::int32_t rightMaximum() const { return m_rightMaximum; }
    GuiButton* leftArrow() const { return m_leftArrow.get(); }
    GuiButton* rightArrow() const { return m_rightArrow.get(); }
    GuiButton* leftItemArea() const { return m_leftItem.get(); }
    GuiButton* rightItemArea() const { return m_rightItem.get(); }

    bool arrows = true;
    bool notifyMoves = true;
    std::int32_t leftMinimum = 0;
    std::int32_t rightMinimum = 0;
    std::int32_t step = 1;

private:
    static void pressArrow(GuiButton* arrow);

    void onLeftPressed(const Core::Message&);
    void onRightPressed(const Core::Message&);
    void onWheel(const Core::Message& message);

    std::int32_t m_leftAmount = 0;
    std::int32_t m_rightAmount = 0;
    std::int32_t m_leftMaximum = kNoLimit;
    std::int32_t m_rightMaximum = kNoLimit;
    Core::RefPtr<GuiButton> m_leftArrow;
    Core::RefPtr<GuiButton> m_rightArrow;
    Core::RefPtr<GuiButton> m_leftItem;
    Core::RefPtr<GuiButton> m_rightItem;
};
static_assert(GuiTransferControl::kTypeId == 0xA9C886F1u);

} // namespace NGFxGUI
