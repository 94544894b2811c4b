/*
 * Runs the window that moves ships, captains and sailors between two sides, or carts between a
 * town and a cart train. init() first settles whether carts are shown, then binds the clips,
 * connects the messages and fills the content; twoConvoys() further divides the ship case into
 * harbour and convoy against convoy. Side 0 is the left list and side 1 the right one throughout.
 * Drops and button presses go to the proxies held in the context, and the signal handlers refill
 * the list whose owner has changed. The convoy and cart train proxies hold the data, so the lists
 * are rebuilt from them rather than edited in place.
 */
#include "screens/fleet/GuiOrganizeShips.h"

#include "client/GuiSignal.h"
#include "client/GuiSignals.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyTrekList.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/ShipListItem.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <string>
#include <vector>

namespace NGFxGUI {

static_assert(GuiOrganizeShips::kTypeId == 0x561AD596u);

namespace {

constexpr const char* kClickSound = "vl/gui/menu/buttonPress";
constexpr const char* kOpenSound = "vl/gui/window/open";
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kHeadlineColour = 0xDBBF7E;
constexpr std::uint32_t kNameColour = 0xDACFBB;
constexpr std::int32_t kInfoTooltip = 9;

// A created element may exist without a clip behind it, so the pointer alone does not prove that
// the part is there.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

// "ID_GUI_TAVERN_SAILORS_MAX" with the maximum inserted into "ID_GUI_NUM_THOUSAND".
Core::WideString maximumText(std::uint32_t maximum)
{
    // Both texts carry the placeholder %1. The figure is completed first, so what goes into the
    // outer text is finished: a maximum of 40 becomes "40" inside the number format, and that
    // result replaces the outer %1.
    Core::WideString figure = Core::fromTextId("ID_GUI_NUM_THOUSAND");
    Client::replaceAll(figure, Core::WideString(u"%1"), number(static_cast<std::int32_t>(maximum)));
    Core::WideString text = Core::fromTextId("ID_GUI_TAVERN_SAILORS_MAX");
    Client::replaceAll(text, Core::WideString(u"%1"), figure);
    return text;
}

} // namespace

GuiOrganizeShips::GuiOrganizeShips(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiOrganizeShips::~GuiOrganizeShips() = default;


// Tells whether the left side is a convoy instead of the harbour. It relies on m_cartMode, so it
// gives a proper answer only after init() has set that flag; carts rule it out whatever mode the
// convoy proxy reports.
bool GuiOrganizeShips::twoConvoys() const
{
    if (m_cartMode) {
        return false;
    }
    return m_context.convoy.organiseMode() == Client::UiProxyConvoy::kOrganiseConvoys;
}

bool GuiOrganizeShips::init()
{
    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return false;
    }
    // The carts of a cart train when its proxy holds the town of the window, else ships.
    const Client::UiProxyTrekList& held = m_context.trekList;
    // Decided once and kept for the life of the window, because close() must later address the
    // same proxy that the window was opened for.
    m_cartMode = held.organizing() && held.heldTown() != nullptr;
    if (CGFxPlayer* gui = player()) {
        // The connection is kept with the movie's others; it recentres the dialog when the
        // viewport changes.
        own->connections().push_back(
            gui->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this, &GuiOrganizeShips::onViewportChanged));
    }
    // Measured before the background is laid out further down, less a fixed margin: a dialog 612
    // wide and 418 high is stored as 600 by 400. centerDialog() works from this stored size.
    m_size.width = getVariableNumber("dialog._width", 0.0) - 12.0;
    m_size.height = getVariableNumber("dialog._height", 0.0) - 18.0;

    const std::string dialog = std::string(kDialog) + ".";
    // The helpers below take paths relative to the dialog. Focus elements and buttons also get a
    // fresh element id, which connectPart() later uses to tie a control to its handler.
    const auto at = [&dialog](const char* relative) { return dialog + relative; };
    const auto text = [&](const char* relative) { return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str())); };
    const auto focus = [&](const char* relative) {
        return Core::RefPtr<GuiFocusElement>(createFocusElement(at(relative).c_str(), ControlParts::freshElementId()));
    };
    const auto button = [&](const char* relative, const char* sound) {
        return Core::RefPtr<GuiButton>(createButton(at(relative).c_str(), ControlParts::freshElementId(), 0, sound));
    };
    m_exit = button("bg.button_exit", kClickSound);
    m_info = button("bg.button_info", nullptr);
    // The harbour height is a first setting; fillContent() lays the background out again and takes
    // the taller or lower height according to twoConvoys().
    layoutDialogBackground(true, kHarbourHeight, this, m_exit.get());
    centerDialog();
    m_captainIconLeft = Core::RefPtr<GuiFocusElement>(createTooltipElement(
        at("group_captain.icon_captain_left").c_str(), this, 0, GuiTooltipp::kCaptain, 0, ControlParts::freshElementId()));
    m_captainIconRight = Core::RefPtr<GuiFocusElement>(createTooltipElement(at("group_captain.icon_captain_right").c_str(),
                                                                            this, 0, GuiTooltipp::kCaptain, 0,
                                                                            ControlParts::freshElementId()));
    m_headline = text("bg.headline");
    m_infoText = text("info");
    m_leftName = text("icon_links.name");
    m_rightName = text("icon_rechts.name");
    m_left = createList(at("liste_links").c_str(), ControlParts::freshElementId(), &ShipListElement::create, kRows, 1,
                        kListFlags);
    m_right = createList(at("liste_rechts").c_str(), ControlParts::freshElementId(), &ShipListElement::create, kRows, 1,
                         kListFlags);
    m_captainGroup = focus("group_captain");
    m_rightIcon = focus("icon_rechts");
    m_leftIcon = focus("icon_links");
    m_captainTextRight = text("group_captain.text_right");
    m_captainTextLeft = text("group_captain.text_left");
    m_captainRight = button("group_captain.control_right", kClickSound);
    m_captainLeft = button("group_captain.control_left", kClickSound);
    m_sailors = createTransferControl(at("sailor_control").c_str(), ControlParts::freshElementId());
    m_maxLeft = text("sailor_control.text_max_left");
    m_maxRight = text("sailor_control.text_max_right");
    m_drag = Core::makeRef<ShipListElement>(at("drag_element").c_str(), ControlParts::freshElementId());
    // If the movie answers with anything but this element, the drag picture is given up. The
    // window still opens, and the later uses of m_drag test for that.
    if (own->addElement(m_drag.get(), m_drag->key()) != m_drag.get()) {
        m_drag.reset();
    }
    // These eight parts are required, and the code below uses them without testing for null. Parts
    // left out of this list, such as the captain group and the sailor control, may be missing and
    // are tested where they are used.
    for (const GuiElement* element :
         {static_cast<const GuiElement*>(m_exit.get()), static_cast<const GuiElement*>(m_info.get()),
          static_cast<const GuiElement*>(m_headline.get()), static_cast<const GuiElement*>(m_infoText.get()),
          static_cast<const GuiElement*>(m_leftName.get()), static_cast<const GuiElement*>(m_rightName.get()),
          static_cast<const GuiElement*>(m_left.get()), static_cast<const GuiElement*>(m_right.get())}) {
        if (!bound(element)) {
            return false;
        }
    }
    // Comes after the check above because m_info is dereferenced straight away.
    GuiTooltipp::attach(kInfoTooltip, m_info.get(), this, GuiTooltipp::kFieldText);
    m_info->setTooltipId(0);

    const std::string exitPath = at("bg.button_exit");
    // The close key is mapped to the exit button's path and given the "Action" event name, so the
    // key leads to the same button as the mouse.
    mapKeyDown(kCloseKey, exitPath.c_str());
    m_exit->addEventName(kCloseKey, "Action");
    own->setScreen(this);
    ControlParts::connectPart(own, m_exit->elementId(), GuiMessage::kPressed, this, &GuiOrganizeShips::onExitPressed);
    // Both arrows share one handler: with two captains, moving either across means swapping them,
    // so the direction does not matter.
    for (GuiButton* control : {m_captainLeft.get(), m_captainRight.get()}) {
        if (control != nullptr) {
            ControlParts::connectPart(own, control->elementId(), GuiMessage::kPressed, this,
                                      &GuiOrganizeShips::onCaptainPressed);
        }
    }
    if (m_sailors) {
        ControlParts::connectPart(own, m_sailors->elementId(), GuiTransferControl::kMovedLeft, this,
                                  &GuiOrganizeShips::onSailorsLeft);
        ControlParts::connectPart(own, m_sailors->elementId(), GuiTransferControl::kMovedRight, this,
                                  &GuiOrganizeShips::onSailorsRight);
    }
    for (GuiList* list : {m_left.get(), m_right.get()}) {
        list->setTrackLength(kTrackLength);
        // A key of 0 stands for no drag picture, when the drag element could not be registered.
        list->dragImageKey = m_drag ? m_drag->key() : 0;
    }
    if (m_drag) {
        m_drag->setShown(false);
        // Parks the hidden drag picture just left of its parent's origin by its own width: a
        // picture 180 wide goes to x = -180, so it covers nothing there.
        m_drag->setVariableNumber("_x", -m_drag->getVariableNumber("_width", 0.0));
        m_drag->setVariableNumber("_y", 0.0);
    }
    if (CGFxPlayer* gui = player()) {
        Core::MessageQueue& queue = gui->messageQueue();
        using Client::GuiSignalId;
        own->connections().push_back(
            queue.connect(Client::GuiSignal::messageId(GuiSignalId::Convoy), this, &GuiOrganizeShips::onConvoySignal));
        // These signals concern what waits on the left, in town or harbour, and share one handler
        // that decides whether that side is affected.
        for (GuiSignalId signal : {GuiSignalId::Carts, GuiSignalId::LaidUpShips, GuiSignalId::LaidUpShipWear}) {
            own->connections().push_back(
                queue.connect(Client::GuiSignal::messageId(signal), this, &GuiOrganizeShips::onHarbourSignal));
        }
        // Captains and sailors are shown just for two convoys, so the state signal is of no use in
        // the other cases. The choice is made once, here.
        if (twoConvoys()) {
            own->connections().push_back(queue.connect(Client::GuiSignal::messageId(GuiSignalId::ConvoyState), this,
                                                       &GuiOrganizeShips::onConvoyStateSignal));
        }
    }
    // Has to be last: it writes to the parts bound above and reads m_cartMode.
    fillContent();
    return true;
}

// The stored size's middle and the background's bottom edge, as a pop-up is centred.
void GuiOrganizeShips::centerDialog() { centerPopup(*this, m_size); }

// Sets the texts, icons and lists for the current case and shows or hides the captain and sailor
// parts. It expects the required parts from init() to be bound.
void GuiOrganizeShips::fillContent()
{
    m_headline->setTextFormatted(Core::fromTextId(m_cartMode ? "ID_GUI_ORGANIZE_CARTS" : "ID_GUI_ORGANIZE_SHIPS").view(),
                                 kAlignCentre, kHeadlineColour, false);
    m_infoText->setTextFormatted(
        Core::fromTextId(m_cartMode ? "ID_GUI_ORGANIZE_CART_INFO" : "ID_GUI_ORGANIZE_SHIPS_INFO").view(), kAlignCentre,
        kBlack, false);
    const bool two = twoConvoys();
    for (GuiFocusElement* icon : {m_leftIcon.get(), m_rightIcon.get()}) {
        if (icon != nullptr) {
            const bool right = icon == m_rightIcon.get();
            // The conditional reads as three cases. Carts: "stadt" on the left, "treck" on the
            // right. Two convoys: "konvoi" on both sides. Harbour: "stadt" on the left, "konvoi"
            // on the right.
            icon->gotoAndStop(m_cartMode ? (right ? "treck" : "stadt") : right || two ? "konvoi" : "stadt");
            icon->setVariableBool("fass._visible", false);
        }
    }
    fillList(0);
    fillList(1);
    if (m_captainGroup) {
        m_captainGroup->setShown(two);
    }
    if (m_sailors) {
        m_sailors->setShown(two);
    }
    if (two) {
        refreshCaptains();
        refreshSailors();
    }
    // Repeated here because the height depends on whether the captain and sailor parts are shown.
    layoutDialogBackground(true, two ? kConvoysHeight : kHarbourHeight, this, m_exit.get());
}

void GuiOrganizeShips::fillList(std::int32_t side)
{
    if (m_cartMode) {
        fillCartList(side);
    } else {
        fillShipList(side);
    }
}

// Gives 0 when there is no simulation or no rules, so callers need no check of their own. The
// count also serves as the type number of a cart.
std::int32_t GuiOrganizeShips::shipTypeCount() const
{
    const Client::Simulation* simulation = m_context.simulation;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    return static_cast<std::int32_t>(rules != nullptr ? rules->shipTypes.size() : 0);
}

// Rebuilds one side from the counts in the organise info. The name field is used without a null
// test, since init() fails without it.
void GuiOrganizeShips::fillCartList(std::int32_t side)
{
    GuiList* list = side == 0 ? m_left.get() : m_right.get();
    GuiTextField* name = side == 0 ? m_leftName.get() : m_rightName.get();
    if (list == nullptr) {
        return;
    }
    Client::UiTrekOrganizeInfo info;
    m_context.trekList.organiseInfo(info);
    name->setTextFormatted((side == 0 ? info.townName : info.trekName).view(), kAlignCentre, kNameColour, false);
    // One row per cart: those waiting in the town on the left, the cart train's on the right.
    // A cart's type is the one after the ship types.
    const std::int32_t cartType = shipTypeCount();
    // The rows are alike, so a count is enough. With 3 free carts the left list gets rows with ids
    // 0, 1 and 2; these are positions, not cart ids, and a drop does not use them.
    const std::int32_t carts = side == 0 ? info.freeCarts : info.carts;
    list->clear();
    for (std::int32_t i = 0; i < carts; ++i) {
        auto item = Core::makeRef<ShipListItem>(cartType);
        item->set(true, false, 0, 0.0, 0.0, i, false, cartType);
        list->addItem(item.get());
    }
    list->fillRows();
    // Must follow fillRows(), as it pairs the row elements with the items now in the list.
    setRowTooltips(*list);
}

// Gives the visible rows the ship type of the item they show. A list scrolled to first index 3
// shows item 5 in row 2, hence the sum below. Rows without an element are skipped, and an item of
// another type adds no tooltip data.
void GuiOrganizeShips::setRowTooltips(GuiList& list)
{
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kRows); ++i) {
        if (GuiListElement* element = list.rowElement(i)) {
            const GuiListItem* item = list.itemAt(list.firstVisibleIndex() + i);
            const auto* ship = item != nullptr ? item->cast(ShipListItem::kTypeId) : nullptr;
            element->setTooltipId(0);
            if (ship != nullptr) {
                element->setTooltipData(static_cast<const ShipListItem*>(ship)->shipType);
            }
        }
    }
}

// Rebuilds one side from the convoy proxy. Mind the naming: the header's "first" values belong to
// the left side and its "second" values to the right, while the proxy's secondConvoyId() is the
// convoy on the left and selectedConvoyId() the one on the right.
void GuiOrganizeShips::fillShipList(std::int32_t side)
{
    Client::UiProxyConvoy& proxy = m_context.convoy;
    GuiList* list = side == 0 ? m_left.get() : m_right.get();
    GuiTextField* name = side == 0 ? m_leftName.get() : m_rightName.get();
    if (list == nullptr) {
        return;
    }
    Client::UiOrganiseHeader header;
    proxy.organiseHeader(header);
    // The right side has the convoy's name in both ship cases; the left side shows a convoy name
    // or the harbour text.
    const Core::WideString shown = side == 1 ? header.secondName
                                   : twoConvoys() ? header.firstName
                                                  : Core::fromTextId("ID_GUI_HARBOUR");
    name->setTextFormatted(shown.view(), kAlignCentre, kNameColour, false);
    std::vector<Client::UiShipRow> rows;
    proxy.organiseShipRows(rows, side);
    const std::int32_t typeCount = shipTypeCount();
    list->clear();
    for (const Client::UiShipRow& row : rows) {
        auto item = Core::makeRef<ShipListItem>(typeCount);
        // The row keeps the ship's own id, which onDropOnOtherList() later hands to the proxy to
        // say which ship moves.
        item->set(true, false, row.upgradeLevel, row.condition, 0.0, row.id, false, row.type);
        list->addItem(item.get());
    }
    list->fillRows();
    setRowTooltips(*list);
}

// Writes both captains from one header, so the two sides come from the same reading. Icon and text
// are tested separately, as either may be missing.
void GuiOrganizeShips::refreshCaptains()
{
    Client::UiProxyConvoy& proxy = m_context.convoy;
    Client::UiOrganiseHeader header;
    proxy.organiseHeader(header);
    const struct {
        GuiFocusElement* icon;
        GuiTextField* text;
        std::int32_t id;
    } sides[] = {{m_captainIconLeft.get(), m_captainTextLeft.get(), header.firstId},
                 {m_captainIconRight.get(), m_captainTextRight.get(), header.secondId}};
    for (const auto& side : sides) {
        if (side.icon != nullptr) {
            side.icon->setTooltipData(side.id);
        }
        if (side.text == nullptr) {
            continue;
        }
        Client::UiCaptainInfo info;
        Core::WideString name;
        // When the proxy has no information for the id, the name stays empty and setText() below
        // clears what stood there before.
        if (proxy.fillCaptainInfo(info, side.id)) {
            name = Core::fromTextId("ID_NAME_AI_TRADER");
            Client::textReplaceArgs2(name, Core::fromTextId(info.firstName.c_str()), Core::fromTextId(info.lastName.c_str()));
        }
        side.text->setText(name.view());
    }
}

// Loads the sailor control from the organise header. It runs after a transfer, a convoy change or
// a state signal, so the control is brought back to the proxy's figures.
void GuiOrganizeShips::refreshSailors()
{
    if (!m_sailors) {
        return;
    }
    Client::UiOrganiseHeader header;
    m_context.convoy.organiseHeader(header);
    m_sailors->setVariableBool("control_itemleft.button_set.icon_soldier._visible", false);
    m_sailors->setVariableBool("control_itemright.button_set.icon_soldier._visible", false);
    const auto leftMax = static_cast<std::int32_t>(header.firstCrewCapacity);
    const auto rightMax = static_cast<std::int32_t>(header.secondCrewCapacity);
    m_sailors->setLimits(leftMax, rightMax);
    // The amounts are held between 0 and the crew capacity of their side: 45 sailors with room for
    // 40 are entered as 40.
    m_sailors->clampRange(std::clamp(static_cast<std::int32_t>(header.firstSailors), 0, leftMax),
                          std::clamp(static_cast<std::int32_t>(header.secondSailors), 0, rightMax));
    if (m_maxLeft) {
        m_maxLeft->setTextFormatted(maximumText(header.firstCrewCapacity).view(), kAlignCentre, kBlack, false);
    }
    if (m_maxRight) {
        m_maxRight->setTextFormatted(maximumText(header.secondCrewCapacity).view(), kAlignCentre, kBlack, false);
    }
    // The figures are read back from the control instead of the header, so the text matches the
    // amount that the control holds.
    if (GuiButton* left = m_sailors->leftItemArea()) {
        left->setTextFormatted(number(m_sailors->leftAmount()).view(), kAlignCentre, kBlack, false);
    }
    if (GuiButton* right = m_sailors->rightItemArea()) {
        right->setTextFormatted(number(m_sailors->rightAmount()).view(), kAlignCentre, kBlack, false);
    }
}

// Tells the proxy that holds the organise session to end it; nothing is hidden or destroyed here.
// The exit button and mouse button 2 both come through this method.
void GuiOrganizeShips::close()
{
    if (m_cartMode) {
        m_context.trekList.closeOrganize();
    } else {
        m_context.convoy.closeOrganize();
    }
}

// Refreshes the control just when the proxy reports success; otherwise it is left as it is.
void GuiOrganizeShips::sendSailors(bool toLeft)
{
    // The left list is the second convoy's, the right the selected one's.
    if (m_context.convoy.transferSailors(toLeft)) {
        refreshSailors();
    }
}

// Fills the drag picture with the contents of the dragged row. The row is known by its element, so
// its place among the visible rows is looked up and then added to the first visible index to find
// the item.
void GuiOrganizeShips::onDragStart(GuiList* list, GuiElement* row, GuiElement* image)
{
    auto* target = guiCast<ShipListElement>(image);
    auto* dragged = guiCast<GuiListElement>(row);
    if (list == nullptr || target == nullptr || dragged == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kRows); ++i) {
        if (list->rowElement(i) == dragged) {
            if (GuiListItem* item = list->itemAt(list->firstVisibleIndex() + i)) {
                item->fillRow(target, true);
            }
            return;
        }
    }
}

// Passes a drop to the proxy and leaves both lists alone; refilling is the work of the signal
// handlers. A drop on the list it came from changes nothing.
void GuiOrganizeShips::onDropOnOtherList(GuiList* list, GuiElement* row, GuiList* target, std::int32_t)
{
    if (list == nullptr || target == nullptr || list == target) {
        return;
    }
    if (m_cartMode) {
        // A cart leaves the cart train for the town, or joins it from there.
        m_context.trekList.changeCarts(list == m_right.get() ? -1 : 1);
        return;
    }
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kRows); ++i) {
        if (list->rowElement(i) == row) {
            if (const GuiListItem* item = list->itemAt(list->firstVisibleIndex() + i)) {
                // The last argument is the side the ship comes from, 1 for the right list and 0
                // for the left.
                m_context.convoy.transferShip(item->id, list == m_right.get() ? 1 : 0);
            }
            return;
        }
    }
}

void GuiOrganizeShips::onExitPressed(const Core::Message&) { close(); }

void GuiOrganizeShips::onCaptainPressed(const Core::Message&)
{
    m_context.convoy.swapCaptains();
    refreshCaptains();
}

void GuiOrganizeShips::onSailorsLeft(const Core::Message&) { sendSailors(true); }

void GuiOrganizeShips::onSailorsRight(const Core::Message&) { sendSailors(false); }

void GuiOrganizeShips::onConvoySignal(const Core::Message& message)
{
    // The changed convoy or cart train is the signal's second argument.
    const auto& signal = static_cast<const Client::GuiSignal&>(message);
    if (m_cartMode) {
        // -1 is ruled out first, so that a signal without an id cannot match a selected id that is
        // also -1.
        if (signal.b() != -1 && signal.b() == m_context.trekList.selectedTrekId()) {
            fillCartList(1);
        }
        return;
    }
    const Client::UiProxyConvoy& proxy = m_context.convoy;
    bool refreshed = false;
    // Just the side whose convoy changed is refilled. The captains and sailors span both sides, so
    // the flag lets them be refreshed once, after both tests.
    if (signal.b() == proxy.selectedConvoyId()) {
        fillShipList(1);
        refreshed = true;
    }
    if (twoConvoys() && signal.b() == proxy.secondConvoyId()) {
        fillShipList(0);
        refreshed = true;
    }
    if (refreshed && twoConvoys()) {
        refreshCaptains();
        refreshSailors();
    }
}

// Refills the left side for carts and for the harbour. With two convoys the left list shows a
// convoy, which the harbour does not affect, so the signal is ignored.
void GuiOrganizeShips::onHarbourSignal(const Core::Message&)
{
    if (m_cartMode) {
        fillCartList(0);
    } else if (!twoConvoys()) {
        fillShipList(0);
    }
}

// Does work just for parts that exist and are visible at the moment; the lists of ships are not
// rebuilt here.
void GuiOrganizeShips::onConvoyStateSignal(const Core::Message&)
{
    if (m_sailors && m_sailors->isVisible()) {
        refreshSailors();
    }
    if (m_captainGroup && m_captainGroup->isVisible()) {
        refreshCaptains();
    }
}

void GuiOrganizeShips::onViewportChanged(const Core::Message&) { centerDialog(); }

bool GuiOrganizeShips::onMouseUp(std::int32_t button, double x, double y)
{
    // The base class handles the release first, before close() can end the session, and its answer
    // is returned unchanged, so closing does not itself mark the event as handled.
    const bool handled = GuiScreen::onMouseUp(button, x, y);
    if (button == 2) {
        close();
    }
    return handled;
}

} // namespace NGFxGUI
