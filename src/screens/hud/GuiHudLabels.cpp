// The HUD's labels over the town view: the names of the town's public buildings, the speech
// bubble of the citizen under the pointer and the counts at the places where the player's cart
// trains and idle carts stand.

#include "screens/hud/GuiHud.h"

#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiBuildingIcon.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxyTownInfo.h"
#include "client/Ui/UiProxyTownList.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/FormatIntArg.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace NGFxGUI {

namespace {

// The limit is inclusive: type 49 is still looked up, type 50 gets the unknown text.
constexpr std::uint32_t kHighestBuildingType = 49;
constexpr std::uint32_t kTrekSquare = 31;
constexpr std::uint32_t kCartSquare = 32;
// These are indices into m_trekTooltips; its size is checked before each use.
constexpr std::size_t kTrekTip = 0;
constexpr std::size_t kCartTip = 1;
constexpr std::size_t kCitizenTip = 2;

// Converts screen pixels to the units the movie is laid out in, rounded down: 1366 pixels at a
// scale of 1.5 give 910. A missing player or a scale that isn't positive counts as 1, which also
// avoids a division by zero.
double boardUnits(const CGFxPlayer* gui, std::int32_t pixels)
{
    const double scale = gui != nullptr && gui->uiScale > 0.0 ? gui->uiScale : 1.0;
    return std::floor(pixels / scale);
}

// A label: left-aligned text with its background sized to the text.
void setLabelText(GuiTextField& label, const Core::WideString& text)
{
    label.setTextFormatted(text.view(), GuiTextField::kAlignLeft, GuiTooltipp::kColour, true);
    // The size is read after the text is set, so that it belongs to the new text.
    label.setVariableNumber("_parent.background._width", label.width() + 8.0);
    label.setVariableNumber("_parent.background._height", label.height() + 5.0);
}

// A speech bubble: a large left-aligned HTML field, the background a little wider than the text.
void setBubbleText(GuiTextField& bubble, const Core::WideString& text)
{
    // The field is enlarged before the text goes in, so the smaller size left by an earlier
    // autoSize doesn't carry over to the new text.
    bubble.setSize(800.0, 800.0);
    bubble.setAlignment(GuiTextField::kAlignLeft);
    bubble.setHtmlTextColored(text.view(), GuiTooltipp::kColour);
    bubble.autoSize();
    const double width = bubble.width();
    const double height = bubble.height();
    // A text 200 wide gets a background of 200 + 3 + 10 = 213. Below, a height of 16 gives 21,
    // while 32 gives 32 + 2 + 5 = 39.
    bubble.setVariableNumber("_parent.background._width", width + width * 0.015 + 10.0);
    bubble.setVariableNumber("_parent.background._height", height + (height > 16.0 ? height * 0.0625 + 5.0 : 5.0));
}

} // namespace

// Maps -1 to 1 on both axes to the screen, with y turned over because it grows downwards there. On
// a 1920 by 1080 display at scale 1, (0, 0) gives (960, 540) and (-1, 1) gives (0, 0). Nothing is
// clamped, so points outside the range land off the screen.
ScreenPoint projectToScreen(const CGFxPlayer* gui, double nx, double ny)
{
    const double width = boardUnits(gui, gui != nullptr ? gui->displayWidth : CGFxPlayer::kViewportWidth);
    const double height = boardUnits(gui, gui != nullptr ? gui->displayHeight : CGFxPlayer::kViewportHeight);
    return {static_cast<std::int32_t>(std::trunc(width * 0.5 * (nx + 1.0))),
            static_cast<std::int32_t>(std::trunc(height * -0.5 * (ny - 1.0)))};
}

void GuiHud::updateBuildingLabels()
{
    // 1.
    if (!m_townView || !m_context.game.stateFlagB()) {
        for (const auto& label : m_buildingLabels) {
            if (label) {
                label->setVariableBool("_parent._visible", false);
            }
        }
        return;
    }
    // 2.
    std::vector<Client::UiBuildingIcon> records;
    m_context.building.buildingIcons(records);
    // Records beyond kBuildingLabels get no label. Label i belongs to record i, and
    // placeBuildingLabels relies on the same order.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(records.size(), kBuildingLabels));
    // 3.
    for (std::int32_t i = 0; i < kBuildingLabels && i < static_cast<std::int32_t>(m_buildingLabels.size()); ++i) {
        GuiTooltipp* label = m_buildingLabels[static_cast<std::size_t>(i)].get();
        if (label == nullptr) {
            continue;
        }
        if (i >= n) {
            // 4.
            label->setVariableBool("_parent._visible", false);
            continue;
        }
        const Client::UiBuildingIcon& record = records[static_cast<std::size_t>(i)];
        // The range is tested before the lookup, and a null result from the lookup falls back to
        // the same unknown text below.
        const char* id = record.type > kHighestBuildingType ? "ID_TYPE_UNKNOWN"
                                                            : Client::buildingTextId(record.type, record.variant);
        Core::WideString text = Core::fromTextId(id != nullptr ? id : "ID_TYPE_UNKNOWN");
        if (record.type == kTrekSquare || record.type == kCartSquare) {
            Client::UiPointMarker spot;
            if (record.type == kTrekSquare) {
                m_context.townList.firstPointMarker(spot);
            } else {
                m_context.townList.secondPointMarker(spot);
            }
            // The two squares also show how many trains or carts stand there. The name and the
            // count are put into the template, which then replaces the plain name.
            Core::WideString templ = Core::fromTextId("ID_GUI_BUILDING_TMPL_NUMBER");
            Core::WideString count;
            count.assignUtf8(std::to_string(spot.count).c_str());
            Client::textReplaceArgs2(templ, text, count);
            text = templ;
        }
        setLabelText(*label, text);
        label->setVariableBool("_parent._visible", true);
    }
    // Must be set before the call below: placeBuildingLabels compares it with the record count and
    // calls back here on a difference, so a stale value would make the two call each other without
    // end.
    m_shownLabels = n;
    placeBuildingLabels();
}

void GuiHud::placeBuildingLabels()
{
    if (!m_townView || !m_context.game.stateFlagB()) {
        return;
    }
    std::vector<Client::UiBuildingIcon> records;
    m_context.building.buildingIcons(records);
    const auto count = static_cast<std::int32_t>(records.size());
    // A changed count means the texts no longer fit, so the labels are filled again, and that call
    // also places them. The upper limit is needed because m_shownLabels never exceeds
    // kBuildingLabels: with more records the counts would always differ and the calls would not
    // end.
    if (count != m_shownLabels && count <= kBuildingLabels) {
        updateBuildingLabels();
        return;
    }
    const CGFxPlayer* gui = player();
    for (std::int32_t i = 0; i < std::min(count, kBuildingLabels) && i < static_cast<std::int32_t>(m_buildingLabels.size());
         ++i) {
        if (GuiTooltipp* label = m_buildingLabels[static_cast<std::size_t>(i)].get()) {
            const Render::Vector4& at = records[static_cast<std::size_t>(i)].position;
            const ScreenPoint point = projectToScreen(gui, at.x, at.y);
            label->setVariableNumber("_parent._x", point.x);
            label->setVariableNumber("_parent._y", point.y);
        }
    }
}

void GuiHud::updateCitizenTooltip()
{
    GuiTooltipp* bubble = m_trekTooltips.size() > kCitizenTip ? m_trekTooltips[kCitizenTip].get() : nullptr;
    if (bubble == nullptr) {
        return;
    }
    Render::Vector4 at;
    if (m_townView && m_context.townInfo.talkAnchor(at) == 1) {
        // The text must be filled first, since centring uses the background's width. For a width
        // of 213 and a point at 500 the bubble starts at 393.5.
        fillCitizenTooltip();
        const ScreenPoint point = projectToScreen(player(), at.x, at.y);
        bubble->setVariableNumber("_parent._x",
                                  point.x - bubble->getVariableNumber("_parent.background._width", 0.0) * 0.5);
        bubble->setVariableNumber("_parent._y", point.y);
    } else {
        bubble->setVariableBool("_parent._visible", false);
    }
}

void GuiHud::fillCitizenTooltip()
{
    GuiTooltipp* bubble = m_trekTooltips.size() > kCitizenTip ? m_trekTooltips[kCitizenTip].get() : nullptr;
    if (bubble == nullptr) {
        return;
    }
    Core::WideString text(m_context.townInfo.talkText());
    // The argument is put in before the text is set, so the bubble is measured with the finished
    // sentence.
    Client::replaceAll(text, Core::WideString(u"%1"), Core::WideString(m_context.townInfo.talkArgument()));
    setBubbleText(*bubble, text);
    bubble->setVariableBool("_parent._visible", true);
}

void GuiHud::placeTrekTooltips()
{
    if (!m_townView) {
        return;
    }
    double dy = 0.0;
    if (m_context.game.stateFlagB() && !m_buildingLabels.empty() && m_buildingLabels.front()) {
        // With the building labels on, the tooltips move down by a label's height plus 2, so they
        // don't cover the label at the same spot. A height of 21 gives 23; with the labels off the
        // shift is 0.
        dy = m_buildingLabels.front()->getVariableNumber("_parent._height", 0.0) + 2.0;
    }
    const CGFxPlayer* gui = player();
    for (std::size_t tip : {kTrekTip, kCartTip}) {
        GuiTooltipp* tooltip = m_trekTooltips.size() > tip ? m_trekTooltips[tip].get() : nullptr;
        if (tooltip == nullptr) {
            continue;
        }
        Client::UiPointMarker spot;
        const bool shown =
            tip == kTrekTip ? m_context.townList.firstPointMarker(spot) : m_context.townList.secondPointMarker(spot);
        // A spot off the screen puts its tooltip in the corner.
        ScreenPoint point;
        double offset = 0.0;
        // The marker must exist and be visible. The shift is applied only here, so a tooltip
        // without a spot isn't moved out of the corner by it.
        if (shown && spot.visible) {
            point = projectToScreen(gui, spot.position[0], spot.position[1]);
            offset = dy;
        }
        tooltip->setVariableNumber("_parent._x", point.x);
        tooltip->setVariableNumber("_parent._y", point.y + offset);
    }
}

} // namespace NGFxGUI
