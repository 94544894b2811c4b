// The HUD's three animated groups: the reload gauges over the town's defence towers, the hint
// strip of advisor hints sliding in from the left edge, and the add-on video window with its
// subtitles that slides down over the hint strip. The operations start the tweens; the chain
// that continues them when a tween ends is continueGroupTween.
#include "screens/hud/GuiHud.h"

#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxyTower.h"
#include "client/Ui/UiProxyVideo.h"
#include "screens/common/HintList.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/ScreenHelpers.h"
#include "services/gui/SubtitleHelper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace NGFxGUI {

namespace {

// Tween lengths in frames. A gauge that has run out takes 2 frames of flash in, 3 of flash out and
// 2 of fading, 7 in all. A hint on its way out holds its icon for 10 frames and fades it for 30,
// so the icon's 40 frames outlast the 30 of the text's slide, and the row is removed only when
// both are done.
constexpr std::int32_t kShowFrames = 2;
constexpr std::int32_t kFadeFrames = 30;
constexpr std::int32_t kFlashOutFrames = 3;
// restartHintAnimations scales the distance a hint still has to go by this length, and its literal
// 20 is this length less kHoldFrames. A change to either constant has to be carried over there.
constexpr std::int32_t kHintFrames = 30;
constexpr std::int32_t kHoldFrames = 10;
constexpr std::int32_t kVideoFrames = 12;
constexpr double kHintTravel = GuiHud::kHintInX - GuiHud::kHintOutX; // 256
constexpr std::uint32_t kWhiteText = 0xFFFFFF;

// The whole-number part, as the movie takes positions and frame counts.
double whole(double value) { return std::trunc(value); }

// The fraction is cut, so a tween with 14.9 frames left restarts with 14.
std::int32_t frames(double value) { return static_cast<std::int32_t>(std::trunc(value)); }

// Null covers a missing list, an id that has left the list and an item of another type alike. The
// end-of-tween code depends on that, because a tween can end after its hint was removed.
HintListItem* hintOf(const GuiList* list, std::int32_t id)
{
    GuiListItem* item = list != nullptr ? list->findItemById(id) : nullptr;
    return item != nullptr ? static_cast<HintListItem*>(item->cast(HintListItem::kTypeId)) : nullptr;
}

// The index counts through the whole list, not through the visible rows; a caller that starts from
// a row adds firstVisibleIndex() first.
HintListItem* hintAt(const GuiList& list, std::int32_t index)
{
    GuiListItem* item = list.itemAt(index);
    return item != nullptr ? static_cast<HintListItem*>(item->cast(HintListItem::kTypeId)) : nullptr;
}

// The member path of the row's clip below the screen's own path.
std::string rowMember(const GuiElement& screen, const GuiElement& row, const char* member)
{
    // The trailing dot makes the prefix match whole path segments: a screen at "a.hud" strips
    // "a.hud.list.row" to "list.row" but leaves "a.hud2.list.row" as it is. A row outside the
    // screen keeps its full path.
    const std::string root = screen.getPath() + std::string(".");
    std::string path = row.getPath();
    if (path.starts_with(root)) {
        path.erase(0, root.size());
    }
    return path + "." + member;
}

} // namespace

// The reload gauges.

void GuiHud::showReload(std::int32_t building)
{
    // A slot is free when its building is -1, and the lowest free one is taken.
    const auto free = std::ranges::find(m_reloads, -1, &ReloadSlot::building);
    if (free == m_reloads.end()) {
        return; // all ten are busy: this building gets no gauge
    }
    showReloadAt(static_cast<std::int32_t>(free - m_reloads.begin()), building);
}

// Occupies the slot and fades its clip in over two frames. The tween id is 0 because nothing has
// to follow the fade. No position is set here; that is the work of placeReloads.
void GuiHud::showReloadAt(std::int32_t slot, std::int32_t building)
{
    if (slot < 0 || slot >= kReloadSlots) {
        return;
    }
    // Slots count from 0 in the code but from 1 in the movie, so slot 0 is the clip reload1.
    const int n = static_cast<int>(slot + 1);
    formatPath(m_path, "reloads.reload%d._visible", n);
    setVariableBool(m_path, true);
    formatPath(m_path, "reloads.reload%d._alpha", n);
    startAnimation(m_path, kShowFrames, GuiAnimation::kLinear, 0, 0, kMatchPath, 0.0, 100.0);
    ReloadSlot& shown = m_reloads[static_cast<std::size_t>(slot)];
    shown.state = kReloadShown;
    shown.building = building;
    // The button list is checked separately from the slot range, so a slot without a button still
    // gets its gauge.
    if (static_cast<std::size_t>(slot) < m_reloadButtons.size()) {
        m_reloadButtons[static_cast<std::size_t>(slot)]->setTooltipId(building); // the haste signal names the tower by it
    }
}

// Starts the fade-out and nothing more: the slot keeps its building and state until
// kReloadOutTween ends and endReloadTween clears them. The slot number travels as the tween's
// second id to find its way back there.
void GuiHud::fadeReload(std::int32_t slot)
{
    if (slot < 0 || slot >= kReloadSlots) {
        return;
    }
    const auto index = static_cast<std::size_t>(slot);
    if (index < m_reloadButtons.size() && m_reloadButtons[index]->isFocused()) {
        return; // the pointer is on its haste button
    }
    formatPath(m_path, "reloads.reload%d._alpha", static_cast<int>(slot + 1));
    startAnimation(m_path, kFadeFrames, GuiAnimation::kLinear, kReloadOutTween, slot, kMatchPath, 100.0, 0.0);
}

// Acts on the first slot that holds this building and is still in kReloadShown. The first
// drawReloadProgress call turns that state into red or green, and from then on the slot is passed
// over here.
void GuiHud::hasteReload(std::int32_t building)
{
    for (std::size_t i = 0; i < m_reloads.size(); ++i) {
        if (m_reloads[i].building != building || m_reloads[i].state != kReloadShown) {
            continue;
        }
        formatPath(m_path, "reloads.reload%d._alpha", static_cast<int>(i + 1));
        // From 100 to 100 the tween changes nothing and serves as a two-frame timer; its end fades
        // the gauge in and places it.
        startAnimation(m_path, kShowFrames, GuiAnimation::kLinear, kHasteTween, static_cast<std::int32_t>(i),
                       kMatchPath, 100.0, 100.0);
        m_reloads[i].state = kReloadHastened;
        if (i < m_reloadButtons.size()) {
            m_reloadButtons[i]->setDisabled(false, false);
        }
        return;
    }
}

// A slot without a building counts as progress 0, which drawReloadProgress treats as a gauge that
// has run out.
void GuiHud::updateReload(std::int32_t slot)
{
    if (slot < 0 || slot >= kReloadSlots) {
        return;
    }
    const std::int32_t building = m_reloads[static_cast<std::size_t>(slot)].building;
    const double progress =
        building >= 0 ? m_context.tower.siegeProgress(static_cast<std::uint32_t>(building)) : 0.0;
    drawReloadProgress(slot, progress);
}

// Progress runs from 0 to 2. Up to 1 the gauge is red and its angle grows with progress; above 1
// it is green and the angle shrinks again. The colour clips are touched only when the state
// changes, while the two masks are set on each call. Exactly 0 ends the gauge.
void GuiHud::drawReloadProgress(std::int32_t slot, double progress)
{
    if (slot < 0 || slot >= kReloadSlots) {
        return;
    }
    ReloadSlot& reload = m_reloads[static_cast<std::size_t>(slot)];
    const int n = static_cast<int>(slot + 1);
    double angle = 0.0;
    if (progress > 1.0) {
        if (reload.state != kReloadGreen) {
            reload.state = kReloadGreen;
            setReloadColour(slot, kReloadGreen);
        }
        // Progress 1.25 leaves 270 degrees and 1.5 leaves 180.
        angle = 360.0 - (progress - 1.0) * 360.0;
    } else {
        if (reload.state != kReloadRed) {
            reload.state = kReloadRed;
            setReloadColour(slot, kReloadRed);
        }
        angle = progress * 360.0;
    }
    // The two masks share the circle: maske1 covers the first 180 degrees and maske2 the rest,
    // resting at 180 until its turn comes. An angle of 90 gives 90 and 180; an angle of 270 gives
    // 180 and 270.
    formatPath(m_path, "reloads.reload%d.maske1._rotation", n);
    setVariableNumber(m_path, std::min(angle, 180.0));
    formatPath(m_path, "reloads.reload%d.maske2._rotation", n);
    setVariableNumber(m_path, angle <= 180.0 ? 180.0 : angle);
    // The comparison is exact, so a tiny progress above 0 keeps the gauge alive. At 0 the slot's
    // data is freed at once, while the clip still plays flash in, flash out and fade through
    // endReloadTween.
    if (progress == 0.0) {
        formatPath(m_path, "reloads.reload%d.flash._visible", n);
        setVariableBool(m_path, true);
        formatPath(m_path, "reloads.reload%d.flash._alpha", n);
        startAnimation(m_path, kShowFrames, GuiAnimation::kLinear, kFlashTween, slot, kMatchPath, 0.0, 100.0);
        reload.building = -1;
        reload.state = kReloadFree;
    }
}

// Sets both pairs of halves each time, so the colour left by the slot's previous use is switched
// off as well.
void GuiHud::setReloadColour(std::int32_t slot, std::int32_t state)
{
    const int n = static_cast<int>(slot + 1);
    for (const char* half : {"oben_red", "unten_red"}) {
        formatPath(m_path, "reloads.reload%d.%s._visible", n, half);
        setVariableBool(m_path, state == kReloadRed);
    }
    for (const char* half : {"oben_green", "unten_green"}) {
        formatPath(m_path, "reloads.reload%d.%s._visible", n, half);
        setVariableBool(m_path, state == kReloadGreen);
    }
}

// Outside the town view this does nothing, which keeps the gauges off the board where
// onLeaveTownView parked them.
void GuiHud::placeReloads()
{
    if (!m_townView) {
        return;
    }
    for (std::size_t i = 0; i < m_reloads.size(); ++i) {
        if (m_reloads[i].building == -1) {
            continue;
        }
        // A building missing from screenPositions() keeps 0, 0, which maps to the middle of the
        // board.
        double nx = 0.0;
        double ny = 0.0;
        for (const auto& known : m_context.building.screenPositions()) {
            if (known.buildingId == static_cast<std::uint32_t>(m_reloads[i].building)) {
                nx = known.point.x;
                ny = known.point.y;
                break;
            }
        }
        formatPath(m_path, "reloads.reload%d._x", static_cast<int>(i + 1));
        // Screen positions run from -1 to 1 with y pointing up, while the board counts pixels down
        // from its top left corner. On a board 1000 wide and 800 high, x 0.5 becomes 750 and y 0.5
        // becomes 200; y 1 is the top edge.
        setVariableNumber(m_path, whole((nx + 1.0) * m_boardWidth * 0.5));
        formatPath(m_path, "reloads.reload%d._y", static_cast<int>(i + 1));
        setVariableNumber(m_path, whole((ny - 1.0) * m_boardHeight * -0.5));
    }
}

// These are the values drawReloadProgress sets for angle 0, so a reused clip starts out empty.
void GuiHud::resetReloadMasks(std::int32_t slot)
{
    const int n = static_cast<int>(slot + 1);
    formatPath(m_path, "reloads.reload%d.maske1._rotation", n);
    setVariableNumber(m_path, 0.0);
    formatPath(m_path, "reloads.reload%d.maske2._rotation", n);
    setVariableNumber(m_path, 180.0);
}

// Takes the slot one step further when a tween ends: a hastened gauge fades in, while a finished
// one goes from flash to flash out to fade to cleared. fadeReload joins at the last step, since it
// starts kReloadOutTween itself.
void GuiHud::endReloadTween(std::int32_t tween, std::int32_t slot)
{
    if (slot < 0 || slot >= kReloadSlots) {
        return;
    }
    const int n = static_cast<int>(slot + 1);
    switch (tween) {
    case kHasteTween:
        formatPath(m_path, "reloads.reload%d._visible", n);
        setVariableBool(m_path, true);
        formatPath(m_path, "reloads.reload%d._alpha", n);
        startAnimation(m_path, kShowFrames, GuiAnimation::kLinear, 0, 0, kMatchPath, 0.0, 100.0);
        placeReloads();
        break;
    case kFlashTween:
        // The masks go back while the flash stands at full alpha, before it starts to fade.
        resetReloadMasks(slot);
        formatPath(m_path, "reloads.reload%d.flash._alpha", n);
        startAnimation(m_path, kFlashOutFrames, GuiAnimation::kLinear, kFlashOutTween, slot, kMatchPath, 100.0, 0.0);
        break;
    case kFlashOutTween:
        formatPath(m_path, "reloads.reload%d._alpha", n);
        startAnimation(m_path, kShowFrames, GuiAnimation::kLinear, kReloadOutTween, slot, kMatchPath, 100.0, 0.0);
        break;
    case kReloadOutTween: {
        formatPath(m_path, "reloads.reload%d._visible", n);
        setVariableBool(m_path, false);
        formatPath(m_path, "reloads.reload%d._x", n);
        setVariableNumber(m_path, m_boardWidth + kOffScreen);
        resetReloadMasks(slot);
        // After fadeReload this is where the slot becomes free again; after a finished gauge it
        // already was. The haste button drops its tooltip id too, so it no longer names the old
        // building.
        ReloadSlot& reload = m_reloads[static_cast<std::size_t>(slot)];
        reload.state = kReloadFree;
        reload.building = -1;
        if (static_cast<std::size_t>(slot) < m_reloadButtons.size()) {
            GuiButton& haste = *m_reloadButtons[static_cast<std::size_t>(slot)];
            haste.setTooltipId(0);
            haste.setEnabled(true, true, true);
        }
        break;
    }
    default:
        break;
    }
}

// The hint strip.

const HintListItem* GuiHud::hintItem(std::int32_t id) const { return hintOf(m_hintList.get(), id); }

// Goes from id to visible cell to row clip. The result is empty when there is no list, the hint
// has no visible row or the row has no element, and callers test for that before they use the
// path.
std::string GuiHud::hintRowMember(std::int32_t id, const char* member) const
{
    const std::int32_t cell = m_hintList ? m_hintList->visibleIndexOfId(id) : -1;
    const GuiListElement* row = cell >= 0 ? m_hintList->rowElement(cell) : nullptr;
    return row != nullptr ? rowMember(*this, *row, member) : std::string();
}

// Selects the hint and leaves the alpha path of its icon in m_path, where the caller's
// startAnimation reads it. The buffer is shared by the whole screen, so no other formatPath may
// come in between. False means that m_path holds nothing usable.
bool GuiHud::selectHintIcon(std::int32_t id)
{
    const HintListItem* item = hintItem(id);
    if (item == nullptr) {
        return false;
    }
    m_hintList->selectById(id);
    const std::string member = hintRowMember(
        id, item->kind == HintListItem::kChronicleHint ? "button_set.icon_chronic._alpha" : "button_set.icon_logbook._alpha");
    formatPath(m_path, "%s", member.c_str());
    return !member.empty();
}

// A hint is dropped when the strip has no free row, when its id is already listed or when no text
// is found for it. There is no queue: a hint refused for lack of room is not kept for later.
void GuiHud::addHint(std::int32_t id)
{
    if (!m_hintList || m_hintList->itemCount() >= m_hintList->visibleCells() ||
        hintItem(id) != nullptr) {
        return;
    }
    Core::WideString text;
    std::int32_t kind = 0;
    if (!m_context.messages.hintText(id, text, kind)) {
        return;
    }
    m_hintList->addItem(Core::makeRef<HintListItem>(id, text.data(), kind).get());
    // The rows are filled before a path is asked for, because hintRowMember needs the new hint to
    // have a visible cell.
    m_hintList->fillRows();
    m_hintList->selectById(id);
    if (GuiListElement* row = m_hintList->currentRowElement(); row != nullptr && row->ensureTextChild()) {
        applyTextShadowPreset(row->textChild(), 1);
    }
    auto* item = hintOf(m_hintList.get(), id);
    const std::string slide = hintRowMember(id, "button_set.mctext._x");
    startAnimation(slide.c_str(), kHintFrames, GuiAnimation::kLinear, kHintSlideTween, id, kMatchPath, kHintOutX,
                   kHintInX);
    item->textAnimation = kHintSlidingIn;
    if (selectHintIcon(id)) {
        startAnimation(m_path, kHintFrames, GuiAnimation::kLinear, kIconInTween, id, kMatchPath, 0.0, 100.0);
    }
    item->iconAnimation = kIconFadingIn;
}

// The text slides out over 30 frames while the icon first holds for 10. The hold's end starts the
// icon's fade, and the fade's end calls removeHint, so the hint stays in the list throughout.
void GuiHud::slideOutHint(std::int32_t id)
{
    if (!m_hintList || m_hintList->itemCount() == 0) {
        return;
    }
    auto* item = hintOf(m_hintList.get(), id);
    if (item == nullptr) {
        return;
    }
    m_hintList->selectById(id);
    const std::string slide = hintRowMember(id, "button_set.mctext._x");
    startAnimation(slide.c_str(), kHintFrames, GuiAnimation::kLinear, kHintSlideTween, id, kMatchPath, kHintInX,
                   kHintOutX);
    item->textAnimation = kHintSlidingOut;
    if (selectHintIcon(id)) {
        startAnimation(m_path, kHoldFrames, GuiAnimation::kLinear, kIconHoldTween, id, kMatchPath, 100.0, 100.0);
    }
    item->iconAnimation = kIconHolding;
}

// The order matters. Positions are stored while each hint still sits in its old row, then the item
// goes and the rows are refilled, then rows left empty are silenced, and last the remaining hints
// resume from the stored values in their new rows.
void GuiHud::removeHint(std::int32_t id)
{
    if (!m_hintList) {
        return;
    }
    storeHintPositions();
    // Taken before the removal to find the rows that fall empty: with three hints shown and one
    // removed, the loop below handles cell 2 alone.
    const std::int32_t shownBefore = std::min(m_hintList->itemCount(), m_hintList->visibleCells());
    if (m_hintList->removeItemById(id)) {
        m_hintList->fillRows();
    }
    // The rows no hint shows any more keep no running tween: it would move a hidden row and
    // end the chain of a hint that now lives in another row.
    for (std::int32_t cell = m_hintList->itemCount(); cell < shownBefore; ++cell) {
        if (const GuiListElement* row = m_hintList->rowElement(cell)) {
            for (const char* member :
                 {"button_set.mctext._x", "button_set.icon_logbook._alpha", "button_set.icon_chronic._alpha"}) {
                const std::string path = rowMember(*this, *row, member);
                const double now = getVariableNumber(path.c_str(), 0.0);
                // One frame from the current value to itself with tween id 0 takes the place of
                // the old tween, so no later end reaches the chain.
                startAnimation(path.c_str(), 1, GuiAnimation::kLinear, 0, 0, kMatchPath | kRestartFromStart, now, now);
            }
        }
    }
    m_context.messages.removeHint(id);
    restartHintAnimations();
}

// Copies each visible row's current state into its hint. It has to run before the list changes,
// since afterwards a row may belong to another hint.
void GuiHud::storeHintPositions()
{
    if (!m_hintList) {
        return;
    }
    for (std::int32_t cell = 0; cell < m_hintList->visibleCells(); ++cell) {
        const std::int32_t index = m_hintList->firstVisibleIndex() + cell;
        if (index >= m_hintList->itemCount()) {
            break;
        }
        if (HintListItem* hint = hintAt(*m_hintList, index)) {
            hint->storePosition(m_hintList->rowElement(cell));
        }
    }
}

// Gives each tween only the frames it still needs, so a hint keeps its speed when it changes rows.
// The icon's hold and fade-out keep their tween ids, because their ends lead on to removeHint.
void GuiHud::restartHintAnimations()
{
    if (!m_hintList) {
        return;
    }
    // The rows may have moved up: each tween starts again from the row's stored value, not from
    // the value a tween on that row's clip had reached.
    constexpr std::uint32_t kRestart = kMatchPath | kRestartFromStart;
    std::int32_t f = 0;
    for (std::int32_t index = 0; index < m_hintList->itemCount(); ++index) {
        HintListItem* hint = hintAt(*m_hintList, index);
        if (hint == nullptr) {
            continue;
        }
        const std::int32_t id = hint->id;
        const std::string slide = hintRowMember(id, "button_set.mctext._x");
        if (slide.empty()) {
            continue;
        }
        if (hint->textAnimation == kHintSlidingIn) {
            // With 128 of the 256 units left to go, 15 of the 30 frames remain.
            f = frames((kHintInX - hint->textX) / kHintTravel * kHintFrames);
            startAnimation(slide.c_str(), f, GuiAnimation::kLinear, 0, 0, kRestart, hint->textX, kHintInX);
        } else if (hint->textAnimation == kHintSlidingOut) {
            f = frames((hint->textX - kHintOutX) / kHintTravel * kHintFrames);
            startAnimation(slide.c_str(), f, GuiAnimation::kLinear, 0, 0, kRestart, hint->textX, kHintOutX);
        }
        if (!selectHintIcon(id)) {
            continue;
        }
        const double alpha = hint->iconAlpha;
        switch (hint->iconAnimation) {
        case kIconFadingIn:
            // The same proportion applies to alpha: an icon at 50 gets 15 more frames.
            startAnimation(m_path, frames((100.0 - alpha) / 100.0 * kHintFrames), GuiAnimation::kLinear, 0, 0,
                           kRestart, alpha, 100.0);
            break;
        case kIconHolding:
            // Slide and hold start together and the hold is 20 frames shorter, so its remainder
            // follows from the slide's. With 224 units left the slide has 26 frames and the hold
            // 6.
            startAnimation(m_path, f - 20, GuiAnimation::kLinear, kIconHoldTween, id, kRestart, 100.0, 100.0);
            break;
        case kIconFadingOut:
            startAnimation(m_path, frames(alpha / 100.0 * kHintFrames), GuiAnimation::kLinear, kIconOutTween, id,
                           kRestart, alpha, 0.0);
            break;
        default:
            break;
        }
    }
}

// For a new hint the running positions are stored before the list changes and resumed afterwards.
// Sliding out leaves the rows as they are, so it needs neither step.
void GuiHud::onHintSignal(std::int32_t argument, std::int32_t id)
{
    if (argument == 0) {
        storeHintPositions();
        addHint(id);
        restartHintAnimations();
    } else if (argument == 1) {
        slideOutHint(id);
    }
}

// The add-on video group.

void GuiHud::resetVideoGroup()
{
    // A freshly bound clip plays nothing and has not been cleared yet.
    m_addOnVideo = 0;
    m_videoCleared = false;
    setVariableBool("dovar.group_video._visible", false);
    setVariableNumber("dovar.group_video._y", kVideoUpY);
    setVariableNumber("dovar.group_elemente._y", kHintStripY);
}

// The window comes down from kVideoUpY to 0 and pushes the hint strip down. Both tweens have the
// same length so that the two move together; only the window's carries an id.
void GuiHud::slideInVideoGroup(std::int32_t id)
{
    setVariableBool("dovar.group_video._visible", true);
    startAnimation("dovar.group_video._y", kVideoFrames, GuiAnimation::kLinear, kVideoInTween, id, kMatchPath,
                   kVideoUpY, 0.0);
    startAnimation("dovar.group_elemente._y", kVideoFrames, GuiAnimation::kLinear, 0, 0, kMatchPath, kHintStripY,
                   kHintStripDownY);
}

// The window stays visible during the slide; it is hidden, and the subtitles are stopped, when
// kVideoOutTween ends.
void GuiHud::slideOutVideoGroup(std::int32_t id)
{
    startAnimation("dovar.group_video._y", kVideoFrames, GuiAnimation::kLinear, kVideoOutTween, id, kMatchPath, 0.0,
                   kVideoUpY);
    startAnimation("dovar.group_elemente._y", kVideoFrames, GuiAnimation::kLinear, 0, 0, kMatchPath,
                   kHintStripDownY, kHintStripY);
}

// A running video is reported as ended and closed before the new one is looked up, so an id
// without video info still ends the old one. m_addOnVideo holds the id of the running video, or 0
// for none, and is set once the new one has started.
void GuiHud::playDovarVideo(std::int32_t id)
{
    if (m_addOnVideo != 0) {
        m_context.video.onVideoEnded(m_addOnVideo);
        if (m_video) {
            m_video->close();
        }
        if (m_subtitle) {
            m_subtitle->setText(u"");
        }
        m_addOnVideo = 0;
    }
    Client::UiVideoInfo info;
    if (!m_context.video.videoInfo(id, info) || !m_video) {
        return;
    }
    // The clip is cleared once after it is bound, before its first video; resetVideoGroup arms
    // this again.
    if (!m_videoCleared) {
        m_video->clear();
        m_videoCleared = true;
    }
    m_video->setVariableBool("_visible", true);
    m_video->play(info.video.c_str(), info.loop);
    m_video->setAudioTrack(info.audioTrack, info.audioValue);
    m_addOnVideo = id;
    if (m_subtitle) {
        m_subtitle->setVerticalAlignCenter();
        m_subtitle->setHtmlText(info.caption.view());
        m_subtitle->setTextColor(kWhiteText);
    }
    setVariableBool("dovar.group_video.icon_video._visible", !info.caption.isEmpty());
    if (m_subtitles) {
        // The configuration keeps each line's end; the helper times a line by its duration.
        std::vector<SubtitleHelper::Entry> lines;
        for (const Client::Subtitle& line : info.subtitles) {
            // A line from 2.0 to 5.5 lasts 3.5; an end before the start gives 0 instead of a
            // negative duration.
            lines.push_back({line.start, std::max(0.0f, line.end - line.start), line.textId});
        }
        m_subtitles->setSubtitles(lines);
        m_subtitles->start();
    }
}

// Unlike playDovarVideo this does not report the end to the proxy. The slide-out runs even when no
// video is playing, so the window goes away in either case.
void GuiHud::stopDovarVideo(std::int32_t id)
{
    if (m_addOnVideo != 0) {
        if (m_video) {
            m_video->close();
        }
        if (m_subtitle) {
            m_subtitle->setText(u" ");
        }
        m_addOnVideo = 0;
    }
    slideOutVideoGroup(id);
}

void GuiHud::onVideoSignal(std::int32_t argument, std::int32_t id)
{
    switch (argument) {
    case Client::UiProxyVideo::kPanelFresh:
        slideInVideoGroup(id);
        playDovarVideo(id);
        break;
    case Client::UiProxyVideo::kPanelEnded:
        stopDovarVideo(id);
        break;
    case Client::UiProxyVideo::kPanelNext:
        // The next video takes the window as it stands; the running one is ended in the proxy
        // and closed first.
        playDovarVideo(id);
        break;
    default:
        break;
    }
}

// The chains.

bool GuiHud::continueGroupTween(std::int32_t tween, std::int32_t key)
{
    // True means the tween belongs to one of these groups, even if nothing was left to do for it;
    // false lets continueTween go on to its own numbers. The key is the slot, hint id or video id
    // given when the tween was started.
    switch (tween) {
    case kHasteTween:
    case kFlashTween:
    case kFlashOutTween:
    case kReloadOutTween:
        endReloadTween(tween, key);
        return true;
    case kHintSlideTween:
    case kIconInTween: {
        auto* item = hintOf(m_hintList.get(), key);
        if (item != nullptr) {
            (tween == kHintSlideTween ? item->textAnimation : item->iconAnimation) = kHintSettled;
        }
        return true;
    }
    case kIconHoldTween:
        // If the hint is gone or has no visible row, the chain stops here and no fade is started.
        if (auto* item = hintOf(m_hintList.get(), key); item != nullptr && selectHintIcon(key)) {
            startAnimation(m_path, kHintFrames, GuiAnimation::kLinear, kIconOutTween, key, kMatchPath, 100.0, 0.0);
            item->iconAnimation = kIconFadingOut;
        }
        return true;
    case kIconOutTween:
        removeHint(key);
        return true;
    case kVideoInTween:
        return true;
    case kVideoOutTween:
        // The clip and the group are hidden only now that the window is out of sight; earlier they
        // would vanish in mid-slide.
        if (m_video) {
            m_video->setVariableBool("_visible", false);
        }
        if (m_subtitles) {
            m_subtitles->stop();
        }
        setVariableBool("dovar.group_video._visible", false);
        return true;
    default:
        return false;
    }
}

} // namespace NGFxGUI
