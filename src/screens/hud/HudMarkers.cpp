/*
 * Binds the town, hideout, village, flotsam and battle markers of the map to their movie clips and
 * keeps them in step with the game. createMarkers makes one marker for each numbered clip, and a
 * marker's bindClip then creates its child parts and connects their messages. Later updates
 * compare new values with the cached ones and redraw mostly what changed, while a full refresh
 * after binding pushes the whole cache to the clip. Parts can be missing, so the drawing code
 * tests them before use. Presses and right releases leave through the proxies and the state
 * manager in MarkerContext, addressed by the id or town index that the marker or its part carries.
 */
#include "screens/hud/HudMarkers.h"

#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyTownInfo.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrade.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace NGFxGUI {

namespace {

// The right button's report over a marker, and the mouse buttons of a click through to the 3-D
// view.
constexpr std::int32_t kRightRelease = GuiMessage::kRightButtonUp;
constexpr std::int32_t kLeftViewButton = 0;
constexpr std::int32_t kRightViewButton = 1;
// The mouse button whose release over the town icon notifies.
constexpr std::int32_t kNotifyButton = 2;

// Answers false for a null movie or one without an instance, so callers can use it as their null
// check too. It finds optional child parts and also tells createMarkers where the numbered clips
// end.
bool clipExists(const GuiMovieBase* movie, const std::string& path)
{
    const movie::MovieView* instance = movie != nullptr ? movie->instance() : nullptr;
    return instance != nullptr && instance->getVariable(path).isDisplayObject();
}

// The user value of the element that sent the message (the town index on a marker's buttons).
std::int32_t senderValue(const Core::Message& message)
{
    // The cast is unchecked, so only handlers connected to element messages may call this. Without
    // a sender the result is -1, which the callers pass on as the town index.
    const auto& sent = static_cast<const GuiMessage&>(message);
    const GuiFocusElement* sender = sent.sender();
    return sender != nullptr ? sender->getTooltipId() : -1;
}

// The frame of the office icon: 1 + the local player's office icon number (0 without one).
std::int32_t officeIconNumber(const Client::StateMgr* state)
{
    const Database::Trader* trader = state != nullptr ? state->observation().localPlayer() : nullptr;
    // A trader without player data counts as no trader; the 0 makes showOffice stop on frame 1.
    if (trader == nullptr || !trader->playerData) {
        return 0;
    }
    return trader->playerData->byteA();
}

// Connects one kind of message from a part to a method of the object. A null part is skipped, so
// bindClip can connect optional parts without testing each one. The part is matched by its element
// id, which is why bindChild gives each button a fresh one.
template <class T>
void connectOwn(GuiMovieBase* movie, const GuiFocusElement* part, std::int32_t kind, T* object,
                void (T::*method)(const Core::Message&))
{
    if (part != nullptr) {
        ControlParts::connectPart(movie, part->elementId(), kind, object, method);
    }
}

// The digits and a minus sign are plain ASCII, so widening char by char loses nothing: 12 becomes
// u"12".
std::u16string countText(std::int32_t count)
{
    const std::string digits = std::to_string(count);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// ---- the town marker --------------------------------------------------------------------------

TownInfoButton::TownInfoButton(const char* path, std::int32_t userValue, std::int32_t elementId,
                               const MarkerContext& context)
    : GuiFocusElement(path, userValue, elementId), m_context(context)
{
}

// Releases the parts while the marker itself is still whole, roughly in the reverse of the order
// in which bindClip made them.
TownInfoButton::~TownInfoButton()
{
    m_trekIcon = nullptr;
    m_shipIcon = nullptr;
    m_infoButton = nullptr;
    m_tradeButton = nullptr;
    m_townButton = nullptr;
    m_eventIcon = nullptr;
    m_wareIcon = nullptr;
    m_nameText = nullptr;
    m_trekCountText = nullptr;
    m_shipCountText = nullptr;
}

// Creates the element for one child clip and adds it to the movie. The name is relative to the
// marker's path and may be nested, as in "elemente.button_info". An empty result means that the
// clip does not exist or the movie did not take the element, and the member then stays null.
template <class Child>
Core::RefPtr<Child> TownInfoButton::bindChild(const char* name)
{
    GuiMovieBase* owner = movie();
    const std::string path = std::string(getPath()) + "." + name;
    // A null owner also ends here, because clipExists answers false for it, so the addElement call
    // below has a movie to work on.
    if (!clipExists(owner, path)) {
        return {};
    }
    Core::RefPtr<Child> child;
    // Text fields take only a path. The other parts also get an element id for their messages, the
    // marker's current tooltip id as their user value, and the click sound.
    if constexpr (std::is_same_v<Child, GuiTextField>) {
        child = Core::makeRef<GuiTextField>(path.c_str());
    } else {
        child = Core::makeRef<Child>(path.c_str(), ControlParts::freshElementId(), getTooltipId(), kMarkerClickSound);
    }
    // Any other returned element means that the movie did not accept this one under the key, so
    // the new child is dropped instead of being used unregistered.
    if (owner->addElement(child.get(), crc32(path.c_str())) != child.get()) {
        return {};
    }
    if constexpr (!std::is_same_v<Child, GuiTextField>) {
        child->addMouseHandler(GuiElement::kStandardMouseMask);
    }
    return child;
}

void TownInfoButton::bindClip()
{
    GuiFocusElement::bindClip();
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return;
    }
    // The parts must exist before the connections below are made, since connectOwn silently skips
    // a null part.
    m_shipCountText = bindChild<GuiTextField>("text_konvois");
    m_trekCountText = bindChild<GuiTextField>("text_trecks");
    m_nameText = bindChild<GuiTextField>("text_name");
    m_wareIcon = bindChild<GuiMouseControlButton>("icon_ware");
    m_eventIcon = bindChild<GuiMouseControlButton>("icon_ereignis");
    m_townButton = bindChild<GuiMouseControlButton>("button_stadt");
    m_infoButton = bindChild<GuiButton>("elemente.button_info");
    m_tradeButton = bindChild<GuiButton>("elemente.button_handeln");
    m_shipIcon = bindChild<GuiButton>("icon_ship");
    m_trekIcon = bindChild<GuiButton>("icon_trek");

    // Both icons share their handlers: onIconFocus tells them apart by the sender, and onIconClick
    // tells the mouse button by the kind of message.
    for (GuiFocusElement* icon :
         {static_cast<GuiFocusElement*>(m_wareIcon.get()), static_cast<GuiFocusElement*>(m_eventIcon.get())}) {
        connectOwn(owner, icon, GuiMessage::kFocus, this, &TownInfoButton::onIconFocus);
        connectOwn(owner, icon, GuiMessage::kUnfocus, this, &TownInfoButton::onIconUnfocus);
        connectOwn(owner, icon, GuiMessage::kPressed, this, &TownInfoButton::onIconClick);
        connectOwn(owner, icon, kRightRelease, this, &TownInfoButton::onIconClick);
    }
    // The town button's press and right release are the HUD's.
    connectOwn(owner, m_townButton.get(), GuiMessage::kFocus, this, &TownInfoButton::onTownButtonFocus);
    connectOwn(owner, m_townButton.get(), GuiMessage::kUnfocus, this, &TownInfoButton::onTownButtonUnfocus);
    connectOwn(owner, m_infoButton.get(), GuiMessage::kPressed, this, &TownInfoButton::onInfoPressed);
    connectOwn(owner, m_tradeButton.get(), GuiMessage::kPressed, this, &TownInfoButton::onTradePressed);
    for (GuiFocusElement* part :
         {static_cast<GuiFocusElement*>(m_infoButton.get()), static_cast<GuiFocusElement*>(m_tradeButton.get())}) {
        // The pointer over either button must count as being over the marker, so these handlers
        // post the focus change again in the marker's own name.
        connectOwn(owner, part, GuiMessage::kFocus, this, &TownInfoButton::onPartFocus);
        connectOwn(owner, part, GuiMessage::kUnfocus, this, &TownInfoButton::onPartUnfocus);
    }
    connectOwn(owner, m_shipIcon.get(), GuiMessage::kPressed, this, &TownInfoButton::onShipIconPressed);
    connectOwn(owner, m_trekIcon.get(), GuiMessage::kPressed, this, &TownInfoButton::onTrekIconPressed);

    for (GuiTextField* text : {m_shipCountText.get(), m_trekCountText.get(), m_nameText.get()}) {
        if (text != nullptr) {
            applyTextShadowPreset(text, kTextShadowPreset);
        }
    }
    // The info and trade buttons and the name fade in only while the marker has the focus.
    setVariableBool("elemente._visible", false);
    setVariableBool("text_name._visible", false);
    setVariableNumber("elemente._alpha", 0.0);
    setVariableNumber("text_name._alpha", 0.0);
    // update redraws only differences, so values cached before the clip was bound would never
    // reach it without this full refresh.
    refreshAll();
}

bool TownInfoButton::onMouseUp(std::int32_t button, double, double)
{
    // The position is ignored; the focus of the town button decides whether the release was over
    // the town icon. The method returns true whether or not it posted a message.
    if (button == kNotifyButton && m_townButton && m_townButton->isFocused()) {
        if (GuiMovieBase* owner = movie()) {
            // The element id goes into the upper 16 bits and the notification number is added: id
            // 5 gives 0x50000 + kNotificationType. An id above 65535 would lose its top bits in
            // the shift.
            const std::uint32_t type = (static_cast<std::uint32_t>(elementId()) << 16) + kNotificationType;
            const auto message = Core::makeRef<GuiUserNotificationMessage>(type, 1, getTooltipId(), 0);
            owner->queue().post(*message);
        }
    }
    return true;
}

// Takes the current values of one town and compares most of them with the cache, so repeated calls
// with the same data touch few clips. The marker can be given another town at any time, because
// its parts are then told the new index.
void TownInfoButton::update(std::int32_t townIndex, std::int32_t iconFrame, const std::string& townName,
                            std::int32_t shipCount, std::int32_t trekCount, std::int32_t wareIndex,
                            std::int32_t eventIndex, bool coatOfArms, bool office)
{
    if (townIndex != m_townIndex) {
        m_townIndex = townIndex;
        setTownIndex();
    }
    // The frame can change while the pointer is on the icon, so the current focus is passed on to
    // keep the hover picture in place.
    if (iconFrame != m_iconFrame) {
        m_iconFrame = iconFrame;
        showTownIcon(m_townButton && m_townButton->isFocused());
    }
    m_townName = townName;
    setName();
    // One changed count redraws both, since showCounts draws ships and treks together.
    if (shipCount != m_shipCount || trekCount != m_trekCount) {
        m_shipCount = shipCount;
        m_trekCount = trekCount;
        showCounts();
    }
    if (wareIndex != m_wareIndex) {
        m_wareIndex = wareIndex;
        showWareIcon();
    }
    if (eventIndex != m_eventIndex) {
        m_eventIndex = eventIndex;
        showEventIcon();
    }
    if (coatOfArms != m_coatOfArms) {
        m_coatOfArms = coatOfArms;
        showCoatOfArms();
    }
    if (office != m_office) {
        m_office = office;
        showOffice();
    }
    // Market access is asked for on each update because it can change while all the arguments stay
    // the same.
    updateTradeButton();
}

void TownInfoButton::refreshAll()
{
    setTownIndex();
    showTownIcon(m_townButton && m_townButton->isFocused());
    setName();
    showCounts();
    showWareIcon();
    showEventIcon();
    showCoatOfArms();
    showOffice();
    updateTradeButton();
}

void TownInfoButton::updateTradeButton()
{
    if (!m_tradeButton) {
        return;
    }
    // Every answer other than kTradePossible hides the button, whatever the reason.
    const bool possible = m_context.trade.marketAccess(m_townIndex) == kTradePossible;
    m_tradeButton->setShown(possible);
}

// The press handlers read the town from the sending button through senderValue. If these ids were
// not renewed when the marker changes town, its buttons would still act for the earlier one.
void TownInfoButton::setTownIndex()
{
    for (GuiFocusElement* part :
         {static_cast<GuiFocusElement*>(m_townButton.get()), static_cast<GuiFocusElement*>(m_infoButton.get()),
          static_cast<GuiFocusElement*>(m_tradeButton.get()), static_cast<GuiFocusElement*>(m_shipIcon.get()),
          static_cast<GuiFocusElement*>(m_trekIcon.get())}) {
        if (part != nullptr) {
            part->setTooltipId(m_townIndex);
        }
    }
}

// Swaps between two separate clips, normal and hover, so exactly one is visible, and stops the
// visible one on the town's picture.
void TownInfoButton::showTownIcon(bool hovered)
{
    if (!m_townButton) {
        return;
    }
    m_townButton->setVariableBool("button_set.icon_stadt_normal._visible", !hovered);
    m_townButton->setVariableBool("button_set.icon_stadt_over._visible", hovered);
    // The icon number counts from 0 and clip frames from 1, so icon 4 stops on frame 5.
    m_townButton->gotoAndStopChildFrame(hovered ? "button_set.icon_stadt_over" : "button_set.icon_stadt_normal",
                                        m_iconFrame + 1);
}

void TownInfoButton::setName()
{
    if (m_nameText) {
        // m_townName holds a text id and not the readable name, so it is looked up before it is
        // shown.
        const Core::WideString name = Core::fromTextId(m_townName.c_str());
        m_nameText->setTextFormatted(name.view(), GuiTextField::kAlignCenter, kTextColour, false);
    }
}

// A zero count hides both the icon and its text instead of showing "0". With 3 ships and no treks,
// the ship icon and "3" are visible and the trek icon and its text are hidden.
void TownInfoButton::showCounts()
{
    setVariableBool("icon_ship._visible", m_shipCount > 0);
    setVariableBool("icon_trek._visible", m_trekCount > 0);
    const auto showCount = [](GuiTextField* text, std::int32_t count) {
        if (text == nullptr) {
            return;
        }
        text->setShown(count > 0);
        if (count > 0) {
            text->setTextFormatted(countText(count), GuiTextField::kAlignLeft, kTextColour, false);
        }
    };
    showCount(m_shipCountText.get(), m_shipCount);
    showCount(m_trekCountText.get(), m_trekCount);
}

void TownInfoButton::showWareIcon()
{
    if (!m_wareIcon) {
        return;
    }
    // Only the visibility changes here; the old picture and tooltip id stay on the hidden icon
    // until the next ware replaces them.
    if (m_wareIndex == kNoWare) {
        m_wareIcon->setShown(false);
        return;
    }
    m_wareIcon->gotoAndStopChild("button_set.icon", MarkerLabels::labelOf(MarkerLabels::kGoods, m_wareIndex));
    // This icon carries the ware's index and not the town's, which is why setTownIndex leaves it
    // out.
    m_wareIcon->setTooltipId(m_wareIndex);
    m_wareIcon->setShown(true);
}

void TownInfoButton::showEventIcon()
{
    // The range test comes before the label lookup, so a negative index or one from kEventCount
    // upwards hides the icon and never reaches the table.
    if (m_eventIndex < 0 || m_eventIndex >= kEventCount) {
        setVariableBool("icon_ereignis._visible", false);
        return;
    }
    setVariableBool("icon_ereignis._visible", true);
    if (m_eventIcon) {
        m_eventIcon->gotoAndStopChild("button_set.icon",
                                      MarkerLabels::labelOf(MarkerLabels::kTownEvents, m_eventIndex));
        m_eventIcon->setTooltipData(m_eventIndex);
    }
}

void TownInfoButton::showCoatOfArms()
{
    if (m_nameText) {
        m_nameText->setTextColor(m_coatOfArms ? kCoatOfArmsNameColour : kPlainNameColour);
    }
    setVariableBool("icon_wappen._visible", m_coatOfArms);
}

void TownInfoButton::showOffice()
{
    if (!m_townButton) {
        return;
    }
    m_townButton->setVariableBool("button_set.icon_kontor._visible", m_office);
    // The player's icon number is read anew each time and not cached. Number 2 stops on frame 3,
    // and no player data on frame 1. The frame is set even while the office icon is hidden.
    m_townButton->gotoAndStopChildFrame("button_set.icon_kontor", 1 + officeIconNumber(m_context.states));
}

void TownInfoButton::onIconFocus(const Core::Message& message)
{
    const auto* sender = static_cast<const GuiMessage&>(message).sender();
    // The sender's pointer tells the two icons apart; any sender but the ware icon gets the town
    // tooltip.
    if (sender == m_wareIcon.get()) {
        showRareGoodTooltip(sender);
    } else {
        showTownIconTooltip(sender);
    }
}

void TownInfoButton::onIconUnfocus(const Core::Message&) { GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1); }

void TownInfoButton::onIconClick(const Core::Message& message)
{
    const auto& sent = static_cast<const GuiMessage&>(message);
    // The icon takes the click meant for the view behind it, so the click is handed on. A right
    // release becomes the right button and any other kind the left one.
    m_context.townInfo.click(sent.kind() == kRightRelease ? kRightViewButton : kLeftViewButton);
}

void TownInfoButton::onTownButtonFocus(const Core::Message&)
{
    if (m_townButton) {
        m_townButton->setVariableBool("button_set.icon_stadt_normal._visible", false);
        m_townButton->setVariableBool("button_set.icon_stadt_over._visible", true);
        m_townButton->gotoAndStopChildFrame("button_set.icon_stadt_over", m_iconFrame + 1);
    }
    // The town button has its own element id, so its focus is posted again as the marker's for
    // those who listen to the marker as a whole.
    post(GuiMessage::kFocus);
}

void TownInfoButton::onTownButtonUnfocus(const Core::Message&)
{
    if (m_townButton) {
        m_townButton->setVariableBool("button_set.icon_stadt_over._visible", false);
        m_townButton->setVariableBool("button_set.icon_stadt_normal._visible", true);
        m_townButton->gotoAndStopChildFrame("button_set.icon_stadt_normal", m_iconFrame + 1);
    }
    post(GuiMessage::kUnfocus);
}

void TownInfoButton::onInfoPressed(const Core::Message& message)
{
    m_context.trade.viewMarketOfListTown(senderValue(message));
}

void TownInfoButton::onTradePressed(const Core::Message& message)
{
    m_context.trade.enterMarketOfListTown(senderValue(message));
}

void TownInfoButton::onPartFocus(const Core::Message&) { post(GuiMessage::kFocus); }

void TownInfoButton::onPartUnfocus(const Core::Message&) { post(GuiMessage::kUnfocus); }

void TownInfoButton::onShipIconPressed(const Core::Message& message)
{
    if (Client::StateMgr* state = m_context.states) {
        // The town comes from the icon's tooltip id, and the convoy found there goes straight to
        // the selection. Without a state manager the press does nothing.
        state->selectConvoy(m_context.townList.nextOwnConvoyInTown(senderValue(message), true));
    }
}

void TownInfoButton::onTrekIconPressed(const Core::Message& message)
{
    if (Client::StateMgr* state = m_context.states) {
        state->selectTrek(m_context.townList.nextOwnTrekInTown(senderValue(message), true));
    }
}

// ---- the town emblem --------------------------------------------------------------------------

TownEmblemButton::~TownEmblemButton() = default;

// An emblem that cannot be selected ignores the pointer. showOver comes after updateState so that
// the hover icon is the last one drawn.
void TownEmblemButton::onFocus()
{
    if (isSelectable()) {
        updateState();
        showOver();
    }
}

void TownEmblemButton::onUnfocus()
{
    if (isSelectable()) {
        updateState();
        showNormal();
    }
}

void TownEmblemButton::showNormal() { showIcon("button_set.icon_normal"); }

void TownEmblemButton::showOver() { showIcon("button_set.icon_over"); }

void TownEmblemButton::showDisabled() { showIcon("button_set.icon_disabled"); }

// Makes one of the three icons visible and hides the other two. The names are compared as text, so
// the argument must match one of the list exactly; any other name would leave all three hidden.
void TownEmblemButton::showIcon(const char* shown)
{
    for (const char* icon : {"button_set.icon_over", "button_set.icon_normal", "button_set.icon_disabled"}) {
        setVariableBool((std::string(icon) + "._visible").c_str(), std::string_view(icon) == shown);
    }
    gotoAndStopChild(shown, MarkerLabels::labelOf(MarkerLabels::kTownKeys, m_townNumber));
}

// ---- the hideout, village, flotsam and battle markers --------------------------------------

MapMarkerButton::MapMarkerButton(const char* path, std::int32_t userValue, std::int32_t elementId,
                                 const MarkerContext& context, const char* overIcon, const char* normalIcon,
                                 std::int32_t state)
    : GuiMouseControlButton(path, elementId, userValue, kMarkerClickSound), m_context(context), m_overName(overIcon),
      m_normalName(normalIcon), m_state(state)
{
}

MapMarkerButton::~MapMarkerButton()
{
    m_normalIcon = nullptr;
    m_overIcon = nullptr;
}

// The id is kept twice: act() sends the member to the proxies, and the tooltip data carries the
// same number for the hover text.
void MapMarkerButton::setId(std::int32_t id)
{
    m_id = id;
    setTooltipData(id);
}

Core::RefPtr<GuiFocusElement> MapMarkerButton::makeIcon(const char* name)
{
    GuiMovieBase* owner = movie();
    const std::string path = std::string(getPath()) + "." + name;
    auto icon = Core::makeRef<GuiFocusElement>(path.c_str(), getTooltipId(), ControlParts::freshElementId());
    // Without a movie, or if the movie does not take the element, the result is empty, and the
    // icon methods then skip that icon.
    if (owner == nullptr || owner->addElement(icon.get(), crc32(path.c_str())) != icon.get()) {
        return {};
    }
    return icon;
}

void MapMarkerButton::bindClip()
{
    // Shown, enabled, focusable and selectable, with the enable hook.
    GuiButton::bindClip();
    m_overIcon = makeIcon(m_overName);
    m_normalIcon = makeIcon(m_normalName);
    // The marker listens to its own right release, which ends in act() of the concrete marker
    // type.
    ControlParts::connectPart(movie(), elementId(), kRightRelease, this, &MapMarkerButton::onRightRelease);
    for (GuiFocusElement* icon : {m_overIcon.get(), m_normalIcon.get()}) {
        if (icon != nullptr) {
            icon->setShown(false);
        }
    }
    // The id may have been set before the clip was bound, so it is handed over again here.
    setTooltipData(m_id);
    // Runs the override of the concrete marker type and needs both icons made above. It belongs
    // here and not in the constructor, where the override would not be reached yet.
    updateIcons();
}

// Shows at most one icon: the hover one while the marker has the focus, otherwise the normal one,
// and neither when shown is false. The focus is read only at the time of the call, so a later
// change of focus needs another call.
void MapMarkerButton::showIcons(bool shown)
{
    const bool hovered = isFocused();
    if (m_normalIcon) {
        m_normalIcon->setShown(shown && !hovered);
    }
    if (m_overIcon) {
        m_overIcon->setShown(shown && hovered);
    }
}

// Redraws even if the state is the same; a caller that wants to avoid that compares first, as
// FlotsamButton::update does.
void MapMarkerButton::setState(std::int32_t state)
{
    m_state = state;
    updateIcons();
}

// Both icons are moved, including the hidden one, so the picture stays the same when the pointer
// enters or leaves.
void MapMarkerButton::stopIcons(std::int32_t frame)
{
    for (GuiFocusElement* icon : {m_overIcon.get(), m_normalIcon.get()}) {
        if (icon != nullptr) {
            icon->gotoAndStopFrame(frame);
        }
    }
}

void MapMarkerButton::stopIcons(const char* label)
{
    for (GuiFocusElement* icon : {m_overIcon.get(), m_normalIcon.get()}) {
        if (icon != nullptr) {
            icon->gotoAndStop(label);
        }
    }
}

void MapMarkerButton::onRightRelease(const Core::Message&) { act(); }

HideoutButton::HideoutButton(const char* path, std::int32_t userValue, std::int32_t elementId,
                             const MarkerContext& context)
    : MapMarkerButton(path, userValue, elementId, context, "button_set.icon_versteck_over",
                      "button_set.icon_versteck_normal", 5)
{
}

HideoutButton::~HideoutButton() = default;

void HideoutButton::updateIcons()
{
    showIcons(true);
    // A hideout is visible in every state; the state only chooses between the first and the second
    // frame.
    stopIcons(state() == kSecondFrameState ? 2 : 1);
}

void HideoutButton::act()
{
    context().convoy.sendConvoyToPlace(id());
}

VillageButton::VillageButton(const char* path, std::int32_t userValue, std::int32_t elementId,
                             const MarkerContext& context)
    : MapMarkerButton(path, userValue, elementId, context, "button_set.icon_dorf_over", "button_set.icon_dorf_normal",
                      5)
{
}

VillageButton::~VillageButton() = default;

// Unlike a hideout, a village is visible in one state only and hidden in all others.
void VillageButton::updateIcons() { showIcons(state() == kShownState); }

void VillageButton::act()
{
    context().townList.openSiteMission(id());
}

FlotsamButton::FlotsamButton(const char* path, std::int32_t userValue, std::int32_t elementId,
                             const MarkerContext& context)
    : MapMarkerButton(path, userValue, elementId, context, "button_set.icon_over", "button_set.icon_normal")
{
}

FlotsamButton::~FlotsamButton() = default;

// The state is also the frame number of the icon, and 0 means hidden. Kind 4 gives state 2 and so
// frame 2, kind 2 gives frame 1, and an unknown kind such as 9 hides the marker.
std::int32_t FlotsamButton::stateOfKind(std::uint8_t kind)
{
    switch (kind) {
    case 2: return 1;
    case 3: return 3;
    case 0:
    case 1:
    case 4: return 2;
    default: return 0;
    }
}

void FlotsamButton::updateIcons()
{
    showIcons(state() != 0);
    // Frames count from 1, so state 0 has none to stop on; the icons are already hidden then.
    if (state() != 0) {
        stopIcons(state());
    }
}

void FlotsamButton::update(const Client::UiFlotsamPositionInfo& record)
{
    if (record.id != id()) {
        setId(record.id);
    }
    // The derived states are compared, not the kinds: a change from kind 0 to kind 1 stays in
    // state 2 and redraws nothing.
    if (const std::int32_t kindState = stateOfKind(record.kind); kindState != state()) {
        setState(kindState);
    }
}

void FlotsamButton::act()
{
    context().convoy.fishFlotsam(id());
}

SeabattleButton::SeabattleButton(const char* path, std::int32_t userValue, std::int32_t elementId,
                             const MarkerContext& context)
    : MapMarkerButton(path, userValue, elementId, context, "button_set.icon_over", "button_set.icon_normal")
{
}

SeabattleButton::~SeabattleButton() = default;

void SeabattleButton::updateIcons() { showIcons(true); }

void SeabattleButton::update(const Client::UiSeabattlePositionInfo& record)
{
    if (record.id != id()) {
        setId(record.id);
        updateIcons();
    }
    // The trek flag is not cached, so the label is set on every call and stays right even if the
    // flag changes under the same id.
    stopIcons(record.trek ? kTrekLabel : kConvoyLabel);
}

void SeabattleButton::act()
{
    context().convoy.sendToBattle(id());
}

// ---- creation and registration ----------------------------------------------------------------

namespace {

// Tries the numbered paths from 0 upwards and stops at the first missing clip or at kMaxMarkers.
// The clips must therefore be numbered without gaps: with 0, 1 and 3 present, only 0 and 1 get a
// marker. New markers are appended, so a list that is already filled keeps its old entries.
template <class Marker>
void createMarkers(std::vector<Core::RefPtr<Marker>>& list, GuiMovieBase* movie, const MarkerContext& context)
{
    if (movie == nullptr) {
        return;
    }
    PathBuffer path;
    for (std::int32_t i = 0; i < kMaxMarkers; ++i) {
        formatPath(path, Marker::kPathFormat, i);
        if (!clipExists(movie, path)) {
            return;
        }
        auto marker = Core::makeRef<Marker>(path, i, ControlParts::freshElementId(), context);
        // A marker that the movie does not take is left out, so a position in the list can be
        // lower than the number in the clip's path.
        if (movie->addElement(marker.get(), crc32(path)) == marker.get()) {
            list.push_back(marker);
        }
    }
}

} // namespace

// The element type of the list selects the path format and the class to create. The template is
// local to this source, so a new marker type needs its own overload here.
void createTownMarkers(std::vector<Core::RefPtr<TownInfoButton>>& list, GuiMovieBase* movie,
                       const MarkerContext& context)
{
    createMarkers(list, movie, context);
}

void createMarkerButtons(std::vector<Core::RefPtr<HideoutButton>>& list, GuiMovieBase* movie,
                         const MarkerContext& context)
{
    createMarkers(list, movie, context);
}

void createMarkerButtons(std::vector<Core::RefPtr<VillageButton>>& list, GuiMovieBase* movie,
                         const MarkerContext& context)
{
    createMarkers(list, movie, context);
}

void createMarkerButtons(std::vector<Core::RefPtr<FlotsamButton>>& list, GuiMovieBase* movie,
                         const MarkerContext& context)
{
    createMarkers(list, movie, context);
}

void createMarkerButtons(std::vector<Core::RefPtr<SeabattleButton>>& list, GuiMovieBase* movie,
                         const MarkerContext& context)
{
    createMarkers(list, movie, context);
}

void registerMarkers(GuiMovieBase* movie, const std::vector<Core::RefPtr<TownInfoButton>>& list)
{
    if (movie == nullptr) {
        return;
    }
    for (const auto& marker : list) {
        const std::uint32_t key = crc32(marker->getPath());
        // Uses the same key as createMarkers, the checksum of the path. A key that is already
        // taken is left alone, so calling this again adds nothing twice.
        if (movie->findElement(key) == nullptr) {
            movie->addElement(marker.get(), key);
        }
    }
}

void registerMarkers(GuiMovieBase* movie, const std::vector<GuiFocusElement*>& list)
{
    if (movie == nullptr) {
        return;
    }
    for (GuiFocusElement* element : list) {
        const std::uint32_t key = crc32(element->getPath());
        if (movie->findElement(key) == nullptr) {
            movie->addElement(element, key);
        }
        // Runs for elements that were already registered too, so each one in the list ends up with
        // the standard mouse events. The list must not hold null pointers.
        element->addMouseHandler(GuiElement::kStandardMouseMask);
    }
}

// Reduces a record to its id, map position and minimap position, so that flotsam and battles can
// be placed by the same code. The kind is left out here because FlotsamButton::update reads it
// from the record.
MarkerPosition markerPosition(const Client::UiFlotsamPositionInfo& record)
{
    return {record.id, record.position[0], record.position[1], record.minimap[0], record.minimap[1]};
}

MarkerPosition markerPosition(const Client::UiSeabattlePositionInfo& record)
{
    return {record.id, record.position[0], record.position[1], record.minimap[0], record.minimap[1]};
}

} // namespace NGFxGUI
