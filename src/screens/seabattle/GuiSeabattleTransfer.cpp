/*
 * Runs the goods transfer window as a view on the sea-battle proxy, which holds the amounts, the
 * selected row and the steps. init binds the clips, connects the signals and fills the list, and
 * the other methods rely on it having succeeded. Rolling onto a row selects it in the proxy and
 * lays the overlay over it, sideways mouse moves set its steps, and rolling out has the proxy move
 * the row. A Cargo signal rereads the amounts into the list, and the close button or the right
 * mouse button commits.
 */
#include "screens/seabattle/GuiSeabattleTransfer.h"

#include "client/GuiSignal.h"
#include "client/Sound/Sound.h"
#include "client/Ui/UiProxySeaBattle.h"
#include "l10n/L10n.h"
#include "screens/seabattle/GuiSeabattleShared.h"
#include "screens/trade/GuiTrade.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace NGFxGUI {

static_assert(GuiSeabattleTransfer::kTypeId == 0xF59BE5E1u);

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr const char* kSliderSound = "vl/gui/menu/slider";
constexpr const char* kOpenSound = "vl/gui/window/open";
constexpr std::int32_t kAllMouse = 0x7FFFFFFF;
constexpr std::uint32_t kAlignLeft = GuiTextField::kAlignLeft;
constexpr std::uint32_t kAlignRight = GuiTextField::kAlignRight;
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;
// The drag: at most this far either way, one slider step per 5 pixels.
constexpr double kMaxDrag = 200.0;
// Drag and slider travel belong together: 200 pixels at 5 per step make 40 steps, and init gives
// the slider the range -40 to 40. Changing one of the two limits alone changes the pixels per
// step.
constexpr std::int32_t kMaxSteps = 40;
constexpr std::int32_t kSliderStep = 10;
constexpr std::int32_t kRightButton = 2;

// Holds only for an element that exists and whose clip is a real display object; init uses it to
// refuse a window with a part missing.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

// Turns the pixels moved since the overlay opened into steps, negative to the left. Rounding goes
// towards zero, so 4 pixels either way still give 0; 37 pixels give 37 / 400 * 80 = 7.4, so 7, and
// 300 pixels are first cut to 200 and give 40.
std::int32_t positionForDrag(double dx)
{
    const double clamped = std::clamp(dx, -kMaxDrag, kMaxDrag);
    return static_cast<std::int32_t>(std::trunc(clamped / (2.0 * kMaxDrag) * (2.0 * kMaxSteps)));
}

// The row record of the goods list's entry: the beaten convoy's amount on the left, the
// player's on the right, both average prices, no market price.
void fillRecord(TradeListItem& item, const Client::UiProxySeaBattle& proxy, std::size_t index)
{
    // The defaults come first because an index past the proxy's goods returns early: such a record
    // keeps zero amounts, and kGoodCount in place of a good.
    item.averageMode = true;
    item.stockMarker = 0;
    item.producedHere = false;
    item.pricesShown = false;
    item.good = Client::UiProxySeaBattle::kGoodCount;
    item.leftAmount = 0;
    item.rightAmount = 0;
    item.leftAveragePrice = 0;
    item.rightAveragePrice = 0;
    if (index >= proxy.transferGoods().size()) {
        return;
    }
    const auto good = static_cast<std::uint32_t>(proxy.transferGoods()[index]);
    const Database::GoodsContainer& own = proxy.playerGoods();
    const Database::GoodsContainer& other = proxy.otherGoods();
    item.good = static_cast<std::int32_t>(good);
    item.leftAmount = static_cast<std::int32_t>(other.amount(good));
    item.rightAmount = static_cast<std::int32_t>(own.amount(good));
    item.leftAveragePrice = static_cast<std::int32_t>(other.price(good));
    item.rightAveragePrice = static_cast<std::int32_t>(own.price(good));
}

// Filling, refreshing and selecting all take their limit from here, so a row id below this count
// has a transferable good behind it.
std::int32_t goodsCount(const Client::UiProxySeaBattle& proxy)
{
    return static_cast<std::int32_t>(
        std::min<std::size_t>(proxy.transferGoods().size(), Client::UiProxySeaBattle::kGoodCount));
}

} // namespace

GuiSeabattleTransfer::GuiSeabattleTransfer(const char* path, const Context& context)
    : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiSeabattleTransfer::~GuiSeabattleTransfer() = default;

// Returns false when a needed clip is missing, and does so before connecting a signal or writing a
// text. Past that check the other methods use the elements without testing them for null.
bool GuiSeabattleTransfer::init()
{
    const std::string dialog = std::string(getPath()) + ".dialog.";
    const auto at = [&dialog](const char* relative) { return dialog + relative; };
    const auto text = [&](const char* relative) {
        return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str()));
    };
    const std::string overlayPath = at("waren_liste.trade_overlay");

    m_close = Core::RefPtr<GuiButton>(
        createButton(at("button_close").c_str(), ControlParts::freshElementId(), 0, kClickSound));
    m_list = Core::RefPtr<GuiList>(createList(at("waren_liste").c_str(), ControlParts::freshElementId(),
                                              &ClipListElement::create<TradeListElement>, kRows, 1, kListFlags));
    m_slider = Core::RefPtr<GuiSlider>(createSlider(0, ControlParts::freshElementId(), nullptr, 77.0, 489.0,
                                                    at("waren_liste.trade_overlay.button_set.slider").c_str()));
    m_sliderText = text("waren_liste.trade_overlay.button_set.slider.control_slider.button_set.mctext");
    // Made directly rather than by one of the screen's create calls, so the overlay joins the
    // movie only through addElementByPath below, after the clips have been checked.
    m_overlay = Core::makeRef<GuiMouseControlButton>(overlayPath.c_str(), ControlParts::freshElementId(), 0, kClickSound);
    m_headline = text("headline");
    m_nameLeft = text("name_left");
    m_nameRight = text("name_right");
    m_loadRight = text("laderaum_right");
    m_amountLeft = text("waren_liste.trade_overlay.button_set.menge_links");
    m_amountRight = text("waren_liste.trade_overlay.button_set.menge_rechts");
    m_averageLeft = text("waren_liste.trade_overlay.button_set.durchschnitt_links");
    m_averageRight = text("waren_liste.trade_overlay.button_set.durchschnitt_rechts");
    m_amount = text("waren_liste.trade_overlay.button_set.menge");
    m_price = text("waren_liste.trade_overlay.button_set.preis");

    // The overlay is not yet registered with the movie here, so its clip is looked up by path; the
    // other elements are tested through their own clip.
    const movie::MovieView* instance = view();
    const bool overlayClip = instance != nullptr && instance->getVariable(overlayPath).isDisplayObject();
    const GuiElement* kept[] = {m_close.get(),       m_list.get(),         m_slider.get(),      m_sliderText.get(),
                                m_headline.get(),    m_nameLeft.get(),     m_nameRight.get(),   m_loadRight.get(),
                                m_amountLeft.get(),  m_amountRight.get(),  m_averageLeft.get(), m_averageRight.get(),
                                m_amount.get(),      m_price.get()};
    GuiMovieBase* own = movie();
    if (own == nullptr || !overlayClip || !std::all_of(std::begin(kept), std::end(kept), bound)) {
        return false;
    }
    if (m_close->ensureTextChild()) {
        m_close->textChild()->setTextFormatted(Core::fromTextId("ID_GUI_CLOSE").view(), kAlignCentre, kBlack, false);
    }
    own->addElementByPath(overlayPath.c_str(), m_overlay.get(), true, kAllMouse);
    m_slider->step = kSliderStep;
    m_slider->setRange(-kMaxSteps, kMaxSteps);
    m_list->setVariableBool("control_scrollup._visible", false);
    m_list->setVariableBool("control_scrolldown._visible", false);
    m_list->setTrackLength(kTrackLength);
    // Hiding is enough here. closeTransferOverlay would also ask the proxy to move a row before
    // the player has chosen one.
    hideTransferOverlay();
    // Measured once and reused at each viewport change. It has to be set before fillTransfer,
    // which ends by centring the window; a clip 612 wide counts as 600.
    m_dialog.width = getVariableNumber("dialog._width", 0.0) - 12.0;
    m_dialog.height = getVariableNumber("dialog._height", 0.0) - 18.0;
    setDialogBackgroundHeight(kBackgroundHeight, this);

    const std::string closePath = at("button_close");
    // The key mapping and the button's event name must use the same key value, or the key no
    // longer reaches the button.
    mapKeyDown(kCloseKey, closePath.c_str());
    m_close->addEventName(kCloseKey, "Action");
    own->setScreen(this);

    ControlParts::connectPart(own, m_close->elementId(), GuiMessage::kPressed, this,
                              &GuiSeabattleTransfer::onClosePressed);
    // The elements are the eight visible slots, not the goods, so connecting them once is enough
    // however far the list is scrolled. A release outside the slot is handled like rolling out, so
    // a held button does not leave the overlay open.
    for (std::int32_t row = 0; row < kRows; ++row) {
        if (GuiListElement* element = m_list->rowElement(row)) {
            ControlParts::connectPart(own, element->elementId(), TradeListElement::kRollOver, this,
                                      &GuiSeabattleTransfer::onRowRollOver);
            ControlParts::connectPart(own, element->elementId(), TradeListElement::kRollOut, this,
                                      &GuiSeabattleTransfer::onRowRollOut);
            ControlParts::connectPart(own, element->elementId(), GuiMessage::kReleasedOutside, this,
                                      &GuiSeabattleTransfer::onRowRollOut);
        }
    }
    ControlParts::connectPart(own, m_overlay->elementId(), GuiMessage::kMouseMove, this,
                              &GuiSeabattleTransfer::onOverlayMouseMove);
    // Without a player there is no message queue: the window still works, but it neither recentres
    // on a viewport change nor follows Cargo signals.
    if (CGFxPlayer* gui = player()) {
        Core::MessageQueue& queue = gui->messageQueue();
        own->connections().push_back(
            queue.connect(CGFxPlayer::kViewportChangedMessage, this, &GuiSeabattleTransfer::onViewportChanged));
        own->connections().push_back(queue.connect(Client::GuiSignal::messageId(Client::GuiSignalId::Cargo), this,
                                                   &GuiSeabattleTransfer::onCargoSignal));
    }
    // Comes last because it writes into the bound elements and centres by the size measured above.
    fillTransfer();
    return true;
}

void GuiSeabattleTransfer::centerTransfer() { centerWindowBySize(*this, m_dialog); }

void GuiSeabattleTransfer::writeLoad()
{
    // The side's aliveShips and otherShips are written here as the two halves of the load, so 120
    // and 300 read "120/300". The argument true asks for the player's side, false for the other.
    const Client::UiSeaBattleSide own = m_context.seaBattle.transferSide(true);
    Core::WideString load;
    load.format(u"%u/%u", static_cast<unsigned>(own.aliveShips), static_cast<unsigned>(own.otherShips));
    m_loadRight->setTextFormatted(load.view(), kAlignRight, kTitleColour, false);
}

// Rebuilds the list from nothing. Each item's id is its index among the proxy's transferable
// goods; refreshTransferList finds items by it and openTransferOverlay selects the proxy's row
// with it, so the id must stay that index.
void GuiSeabattleTransfer::fillTransfer()
{
    const Client::UiProxySeaBattle& battle = m_context.seaBattle;
    m_headline->setTextFormatted(Core::fromTextId("ID_GUI_SEABATTLE_TRANSFER").view(), kAlignCentre, kTitleColour,
                                 false);
    const Client::UiSeaBattleSide other = battle.transferSide(false);
    m_nameLeft->setTextFormatted(other.name.view(), kAlignLeft, kTitleColour, false);
    m_nameRight->setTextFormatted(Core::fromTextId("ID_GUI_KONVOI").view(), kAlignLeft, kTitleColour, false);
    writeLoad();
    m_list->clear();
    const std::int32_t count = goodsCount(battle);
    for (std::int32_t i = 0; i < count; ++i) {
        auto item = Core::makeRef<TradeListItem>(i, 0, u" ");
        fillRecord(*item, battle, static_cast<std::size_t>(i));
        m_list->addItem(item.get());
    }
    m_list->fillRows();
    gotoAndStopChildFrame("dialog.player_emblem", playerEmblemFrame(m_context.states));
    // kindByte is handed over as the town number; for a pirate showSideEmblem does not look at it.
    showSideEmblem(*this, "dialog.town_emblem", other.kind, other.kindByte);
    centerTransfer();
}

// Rewrites the existing records in place and neither adds nor removes rows, so the list is not
// rebuilt under the player's mouse. An index without a record is skipped.
void GuiSeabattleTransfer::refreshTransferList()
{
    const Client::UiProxySeaBattle& battle = m_context.seaBattle;
    writeLoad();
    const std::int32_t count = goodsCount(battle);
    for (std::int32_t i = 0; i < count; ++i) {
        GuiListItem* found = m_list->findItemById(i);
        auto* record = found != nullptr ? static_cast<TradeListItem*>(found->cast(TradeListItem::kTypeId)) : nullptr;
        if (record == nullptr) {
            continue;
        }
        // Enabled state, selection and alignment are passed back in, so resetting the record does
        // not lose them; fillRecord then sets the goods fields anew.
        record->set(record->enabled, record->selected, u" ", i, 0, record->alignment);
        fillRecord(*record, battle, static_cast<std::size_t>(i));
    }
    m_list->fillRows();
    // The overlay has amount fields of its own that cover the row, so it would show old numbers if
    // only the list were refilled.
    if (m_overlayOpen) {
        updateTransferOverlay();
    }
}

// Lays the overlay exactly over the slot and makes its good the proxy's selected row. The slot is
// turned into a list index by adding the scroll position: with item 3 at the top, slot 2 means
// item 5.
void GuiSeabattleTransfer::openTransferOverlay(std::int32_t visibleRow)
{
    GuiListElement* row = m_list->rowElement(visibleRow);
    const std::int32_t index = m_list->firstVisibleIndex() + visibleRow;
    GuiListItem* found = index < m_list->itemCount() ? m_list->itemAt(index) : nullptr;
    auto* record = found != nullptr ? static_cast<TradeListItem*>(found->cast(TradeListItem::kTypeId)) : nullptr;
    // A slot below the last item has no record. The method then leaves before touching the overlay
    // or the proxy's selection.
    if (row == nullptr || record == nullptr) {
        return;
    }
    m_overlayOpen = true;
    m_overlay->setVariableBool("_visible", true);
    m_overlay->setVariableNumber("_x", row->getVariableNumber("_x", 0.0));
    m_overlay->setVariableNumber("_y", row->getVariableNumber("_y", 0.0));
    m_overlay->gotoAndStopChild("button_set.waren.button_set.icon", goodFrameLabel(record->good));
    m_overlay->setVariableBool("button_set.durchschnitt_links._visible", record->averageMode);
    m_overlay->setVariableBool("button_set.mengenanzeige_links._visible", !record->averageMode);
    if (const char* marker = stockMarkerLabel(record->stockMarker)) {
        m_overlay->gotoAndStopChild("button_set.mengenanzeige_links", marker);
    }
    // These rows carry no market price, so the overlay's text and coin are hidden.
    m_overlay->setVariableBool("button_set.mctext._visible", false);
    m_overlay->setVariableBool("button_set.icon_coin._visible", false);
    Client::UiProxySeaBattle& battle = m_context.seaBattle;
    const std::int32_t rowId = record->id;
    // Selecting is skipped when the proxy already has this row. It must happen before
    // updateTransferOverlay, which shows whichever row the proxy has selected.
    if (battle.selectedRow() != rowId && rowId < goodsCount(battle)) {
        battle.setSelectedRow(static_cast<std::uint8_t>(rowId));
        battle.setTransferSteps();
    }
    updateTransferOverlay();
    // The drag is measured from where the mouse is now, so the steps count from 0 wherever the row
    // was entered.
    m_overlayStartX = m_overlay->lastX();
}

// The position is worked out anew from the starting point on each move rather than added up, so
// moving back to the start returns to 0 without drift.
void GuiSeabattleTransfer::onOverlayMouseMove(const Core::Message&)
{
    if (!m_overlayOpen) {
        return;
    }
    Client::UiProxySeaBattle& battle = m_context.seaBattle;
    if (battle.selectedRow() < goodsCount(battle)) {
        const std::int32_t position = positionForDrag(m_overlay->lastX() - m_overlayStartX);
        // Compared before the proxy gets the new position, so the sound marks a change of step and
        // not each pixel: at 3 steps, a drag of 17 pixels is still 3 and silent, 22 pixels give 4
        // and play it.
        if (position != battle.transferSteps()) {
            playSlider();
        }
        // setTransferSteps takes no argument and works from what the proxy holds, so the position
        // has to be stored first.
        battle.setStepsOfRow(position);
        battle.setTransferSteps();
    }
    updateTransferOverlay();
}

// Draws the overlay from the proxy alone and changes nothing there, so it can be called after any
// change to the selected row, be it selection, mouse move or Cargo signal.
void GuiSeabattleTransfer::updateTransferOverlay()
{
    const Client::UiProxySeaBattle& battle = m_context.seaBattle;
    const Client::UiProxySeaBattle::TransferRow& row = battle.transferRow();
    const std::int32_t position = battle.transferSteps();
    if (m_overlay->ensureTextChild()) {
        m_overlay->textChild()->setTextFormatted(u" ", kAlignRight, kBlack, false);
    }
    m_amountLeft->setTextFormatted(number(row.otherAmount).view(), kAlignCentre, kBlack, false);
    m_amountRight->setTextFormatted(number(row.playerAmount).view(), kAlignCentre, kBlack, false);
    m_sliderText->setTextFormatted(number(battle.transferAmount()).view(), kAlignCentre, kBlack, false);
    m_price->setTextFormatted(u" ", kAlignCentre, kBlack, false);
    m_averageLeft->setTextFormatted(number(row.otherPrice).view(), kAlignCentre, kBlack, false);
    m_averageRight->setTextFormatted(number(row.playerPrice).view(), kAlignCentre, kBlack, false);
    // While the player holds the knob, its position is left to him; setting it here would pull it
    // from under the mouse. Otherwise the steps are kept within the slider's range first.
    if (!m_slider->isKnobDragged()) {
        m_slider->setValue(std::clamp(position, m_slider->minimum(), m_slider->maximum()));
        m_slider->showValue(false);
    }
    // The sign picks the direction shown, and at 0 both arrows and both bars are hidden.
    m_overlay->setVariableBool("button_set.arrow_right._visible", position > 0);
    m_overlay->setVariableBool("button_set.arrow_left._visible", position < 0);
    m_slider->setVariableBool("sliderbar_right._visible", position > 0);
    m_slider->setVariableBool("sliderbar_left._visible", position < 0);
    // Five units per step match the 5 pixels per step of the drag: 7 steps to the right make a bar
    // 35 wide.
    m_slider->setVariableNumber("sliderbar_right._width", position * 5.0);
    m_slider->setVariableNumber("sliderbar_left._width", position * 5.0);
}

// Only takes the overlay away; the proxy's planned amounts stay as they are. With the flag
// cleared, further mouse moves are ignored and a refresh leaves the overlay alone.
void GuiSeabattleTransfer::hideTransferOverlay()
{
    m_overlayOpen = false;
    if (m_overlay) {
        m_overlay->setVariableBool("_visible", false);
    }
}

// Leaving a row is what carries out its planned move. The list is not refilled here; its amounts
// are reread when a Cargo signal arrives.
void GuiSeabattleTransfer::closeTransferOverlay()
{
    hideTransferOverlay();
    m_context.seaBattle.moveRow();
}

// Hands the whole transfer to the proxy; the screen does nothing to close itself here.
void GuiSeabattleTransfer::onClosePressed(const Core::Message&) { m_context.seaBattle.commitTransfer(); }

// The right button commits just as the close button does. The base class sees the release first,
// and the result is true for each button, whatever the base class returned.
bool GuiSeabattleTransfer::onMouseUp(std::int32_t button, double x, double y)
{
    GuiScreen::onMouseUp(button, x, y);
    if (button == kRightButton) {
        m_context.seaBattle.commitTransfer();
    }
    return true;
}

void GuiSeabattleTransfer::playSlider() const
{
    // Without a sound object the slider is simply silent.
    if (Client::Sound* sound = m_context.sound) {
        sound->playEvent(kSliderSound);
    }
}

void GuiSeabattleTransfer::onRowRollOver(const Core::Message& message)
{
    // One handler serves all slots: the upper 16 bits of the message id carry the sending
    // element's id, so 0x00120003 comes from element 18. The loop then finds the slot with that
    // id, and an id that fits none opens nothing.
    const auto elementId = static_cast<std::int32_t>(message.id() >> 16);
    for (std::int32_t row = 0; row < kRows; ++row) {
        const GuiListElement* element = m_list->rowElement(row);
        if (element != nullptr && element->elementId() == elementId) {
            openTransferOverlay(row);
            break;
        }
    }
}

// Serves both rolling out and releasing outside the slot, so either one has the proxy move the
// row.
void GuiSeabattleTransfer::onRowRollOut(const Core::Message&) { closeTransferOverlay(); }

} // namespace NGFxGUI
