/*
 * Turns one fleet record into a drawn button. bindClip creates the child parts under "button_set"
 * and wires their messages back to the button; show then reads a convoy or cart-train row from the
 * matching proxy, folds it into one common set of values and writes these to the clip. Focus and
 * roll messages from the icons and the mask are passed on as the button's own. show checks the
 * icons and texts before use, so it can run without them, and releaseClip drops them again
 * together with the entry id.
 */
#include "screens/trade/GuiTradeRouteButton.h"

#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrekList.h"
#include "screens/common/BaseListItem.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <string>

namespace NGFxGUI {

namespace {

// Serve both ways: the button listens for these two codes on its children and posts the same codes
// itself.
constexpr std::int32_t kRollOver = 11;
constexpr std::int32_t kRollOut = 12;
// Given to the icons and the mask when they are added; the text fields get 0 instead.
constexpr std::int32_t kChildMouseMask = 13;

Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

} // namespace

GuiTradeRouteButton::GuiTradeRouteButton(const char* path, std::int32_t elementId, const Context& context)
    : GuiButton(path, elementId, 0, kDefaultClickSound), m_context(context)
{
}

void GuiTradeRouteButton::bindClip()
{
    GuiButton::bindClip();
    setShown(true);
    setEnabled(true, true, true);
    // Without a movie no child is created, and the members stay null; show tests the icons and
    // texts for that.
    GuiMovieBase* owner = movie();
    if (owner == nullptr) {
        return;
    }
    const std::string base = std::string(getPath()) + ".button_set.";
    struct Icon {
        const char* name;
        std::int32_t userValue;
        std::int32_t tooltip;
    };
    // Same order as m_icons, and it needs one row for each slot, since the loop below runs to
    // m_icons.size() and indexes this table.
    constexpr Icon icons[] = {{"icon_ship", 0, 10}, {"icon_barrels", 2, 2}, {"icon_crew", 0, 14}, {"icon_cannon", 0, 7}};
    for (std::size_t i = 0; i < m_icons.size(); ++i) {
        const std::string path = base + icons[i].name;
        auto made = Core::makeRef<GuiFocusElement>(path.c_str(), icons[i].userValue, ControlParts::freshElementId());
        owner->addElementByPath(path.c_str(), made.get(), true, kChildMouseMask);
        GuiTooltipp::attach(icons[i].tooltip, made.get(), nullptr, GuiTooltipp::kFieldText);
        const std::int32_t id = made->elementId();
        ControlParts::connectPart(owner, id, GuiMessage::kFocus, this, &GuiTradeRouteButton::onChildFocus);
        ControlParts::connectPart(owner, id, GuiMessage::kUnfocus, this, &GuiTradeRouteButton::onChildUnfocus);
        ControlParts::connectPart(owner, id, kRollOver, this, &GuiTradeRouteButton::onChildRollOver);
        ControlParts::connectPart(owner, id, kRollOut, this, &GuiTradeRouteButton::onChildRollOut);
        m_icons[i] = made;
    }
    const std::string maskPath = base + "button_mask";
    m_mask = Core::makeRef<GuiButton>(maskPath.c_str(), ControlParts::freshElementId(), 0, kDefaultClickSound);
    owner->addElementByPath(maskPath.c_str(), m_mask.get(), true, kChildMouseMask);
    const std::int32_t maskId = m_mask->elementId();
    ControlParts::connectPart(owner, maskId, GuiMessage::kFocus, this, &GuiTradeRouteButton::onChildFocus);
    ControlParts::connectPart(owner, maskId, GuiMessage::kUnfocus, this, &GuiTradeRouteButton::onChildUnfocus);
    ControlParts::connectPart(owner, maskId, kRollOver, this, &GuiTradeRouteButton::onChildRollOver);
    ControlParts::connectPart(owner, maskId, kRollOut, this, &GuiTradeRouteButton::onChildRollOut);
    // A press that is let go outside the mask counts as a roll-out, so listeners are told that the
    // pointer has left in this case too.
    ControlParts::connectPart(owner, maskId, GuiMessage::kReleasedOutside, this, &GuiTradeRouteButton::onChildRollOut);

    const std::string orderPath = base + "aufgabe.mctext";
    m_order = Core::makeRef<GuiTextFieldUtility>(orderPath.c_str(), 0, 1);
    owner->addElementByPath(orderPath.c_str(), m_order.get(), false, 0);
    m_order->readParent();
    // The order must match values[] in show. It differs from the icons: crew is text 1 but icon 2,
    // load is text 2 but icon 1.
    const char* texts[] = {"schiffe", "besatzung", "waren", "kanonen"};
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const std::string path = base + texts[i];
        auto field = Core::makeRef<GuiTextField>(path.c_str());
        owner->addElementByPath(path.c_str(), field.get(), false, 0);
        m_texts[i] = field;
    }
}

void GuiTradeRouteButton::releaseClip()
{
    GuiButton::releaseClip();
    for (auto& icon : m_icons) {
        if (icon) {
            icon->releaseClip();
        }
        icon = nullptr;
    }
    for (auto& field : m_texts) {
        if (field) {
            field->releaseClip();
        }
        field = nullptr;
    }
    if (m_mask) {
        m_mask->releaseClip();
    }
    if (m_order) {
        m_order->releaseClip();
    }
    m_mask = nullptr;
    m_order = nullptr;
    // With the id back at kNoEntry, entryId() no longer reports the record shown before.
    m_entryId = kNoEntry;
}

void GuiTradeRouteButton::show(std::int32_t entryId, bool isConvoy)
{
    m_entryId = entryId;
    m_isConvoy = isConvoy ? 1 : 0;
    // Kind 0 an empty record, 1 a convoy, 2 a cart train; the texts are ships or carts, crew or
    // guards, load and cannons.
    std::int32_t kind = 0;
    Core::WideString name;
    std::int32_t values[4] = {0, 0, 0, 0};
    // An empty record keeps these defaults and goes through the same drawing below, so the name
    // and counts of the previous entry are overwritten with an empty name and zeros.
    std::int32_t orderKind = 12;
    std::int32_t townIndex = -1;
    std::int32_t targetIndex = -1;
    float days = 0.0f;
    if (entryId != kNoEntry) {
        if (isConvoy) {
            kind = 1;
            Client::UiConvoyRow row;
            m_context.convoy.fillConvoyRowById(row, entryId);
            name = row.name;
            values[0] = row.ships;
            values[1] = static_cast<std::int32_t>(row.sailors);
            values[2] = row.cargoMark;
            values[3] = static_cast<std::int32_t>(row.shipCapacity);
            orderKind = row.status;
            townIndex = row.town;
            targetIndex = row.target;
            days = row.days;
        } else {
            kind = 2;
            Client::UiFleetInfo row;
            m_context.trekList.fillTrekRow(row, entryId);
            name = row.name;
            values[0] = row.count;
            values[1] = row.crew;
            values[2] = row.load;
            values[3] = row.cannons;
            orderKind = row.orderKind;
            townIndex = row.townIndex;
            targetIndex = row.targetTownIndex;
            days = row.days;
        }
    }
    // Tested after the id and the mode are stored, so entryId() and isConvoy() answer for the new
    // entry even when there is no clip to draw on.
    if (!clip().isDisplayObject()) {
        return;
    }
    std::int32_t iconIndex = 0;
    if (kind == 1) {
        iconIndex = m_context.convoy.leadShipType(entryId);
        // The bar's mask is scaled by the condition: a factor of 0.5 gives half of
        // kConditionBarWidth. Cart trains skip this, as their bar is hidden below.
        setVariableNumber("button_set.button_convoy.button_set.bar_red.mask._width",
                          static_cast<double>(m_context.convoy.conditionFactor(entryId)) * kConditionBarWidth);
    } else if (kind == 2) {
        iconIndex = kCartIcon;
    }
    // Taken from the caller's flag, not from kind, so an empty record asked for as a convoy still
    // gets the convoy layout.
    const bool convoy = m_isConvoy != 0;
    // Slots 0 and 3 are the ship and the cannon; their "icon" child stops at frame 1 for a convoy
    // and 2 otherwise.
    for (std::size_t i : {std::size_t{0}, std::size_t{3}}) {
        if (m_icons[i]) {
            m_icons[i]->gotoAndStopChildFrame("icon", convoy ? 1 : 2);
        }
    }
    // Crew icon and crew text have different indices, 2 and 1, and must be hidden together for a
    // cart train.
    if (m_icons[2]) {
        m_icons[2]->setShown(convoy);
    }
    if (m_texts[1]) {
        m_texts[1]->setShown(convoy);
    }
    setVariableBool("button_set.button_convoy.button_set.bar_red._visible", convoy);
    // With no frame for the index, or an index of 30 or more, the icon stays on the frame it had.
    if (const char* frame = fleetIconFrame(iconIndex); frame != nullptr && iconIndex < 30) {
        gotoAndStopChild("button_set.button_convoy.button_set.icon", frame);
    }
    if (ensureTextChild()) {
        textChild()->setTextFormatted(name.view(), GuiTextField::kAlignLeft, 0, false);
    }
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i]) {
            m_texts[i]->setTextFormatted(number(values[i]).view(), GuiTextField::kAlignLeft, 0, false);
        }
    }
    // Both towns go through the same lookup, including the -1 that stands for no town in an empty
    // record.
    const auto townText = [this](std::int32_t index) {
        return fleetTownText(m_context.townList, index);
    };
    Core::WideString town = townText(townIndex);
    const Core::WideString target = townText(targetIndex);
    setRouteOrderIcon(m_order.get(), static_cast<std::uint32_t>(orderKind), town, target, true, days, townIndex);
}

// The children take the pointer in place of the button, so their focus has to be handed up for the
// button to react as a whole.
void GuiTradeRouteButton::onChildFocus(const Core::Message&) { focus(); }

void GuiTradeRouteButton::onChildUnfocus(const Core::Message&) { unfocus(); }

void GuiTradeRouteButton::onChildRollOver(const Core::Message&) { post(kRollOver); }

// Reached from the icons and the mask, and also from the mask's released-outside message.
void GuiTradeRouteButton::onChildRollOut(const Core::Message&) { post(kRollOut); }

} // namespace NGFxGUI
