/*
 * Fills the rows of a fleet list from their records and builds the child elements those rows write
 * into. A record's fillRow runs its base class first and then adds its own numbers, reaching the
 * row's text fields by clip name; the row elements build up the same way in bindChildren, base
 * children first. The two sides meet through those names and the order element, so a name given to
 * writeText has to match one given to addText, or the value is dropped without notice. A row can
 * take values only between bindChildren and releaseChildren.
 */
#include "screens/common/BaseListItem.h"

#include "client/Ui/UiProxyTownList.h"
#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <iterator>

namespace NGFxGUI {

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;

// The position is the icon index, so reordering the entries changes the icons shown: kCartIcon, 8,
// has to stay on "karren". The assert below catches a changed count but not a changed order.
constexpr const char* kIconFrames[] = {
    "schnigge", "kraier", "kogge",  "holk",   "hansekogge", "flusskogge", "kraveel",  "kogge", "karren",
    "holz",     "ziegel", "getreide", "hanf", "wolle",      "metalle",    "honig",    "salz",  "mwaren",
    "met",      "tuch",   "bier",   "fisch",  "kleidung",   "kaese",      "pech",     "felle", "fleisch",
    "wein",     "gewuerze", "leer"};
static_assert(std::size(kIconFrames) == 30);

Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

// A row of another element class, or one without a text of this name, is left as it is.
void writeText(GuiListElement* row, const char* name, std::int32_t value)
{
    if (auto* element = guiCast<BaseListElement>(row)) {
        if (GuiTextField* field = element->text(name)) {
            field->setTextFormatted(number(value).view(), GuiTextField::kAlignLeft, 0, false);
        }
    }
}

GuiTextFieldUtility* orderOf(GuiListElement* row)
{
    auto* element = guiCast<BaseListElement>(row);
    return element != nullptr ? element->order() : nullptr;
}

} // namespace

const char* fleetIconFrame(std::int32_t index)
{
    // The cast keeps the comparison signed, and negatives are tested first so that -1 never
    // reaches the array; 30 is the first index past its end.
    return index >= 0 && index < static_cast<std::int32_t>(std::size(kIconFrames)) ? kIconFrames[index] : nullptr;
}

Core::WideString fleetTownText(const Client::UiProxyTownList& towns, std::int32_t townIndex)
{
    if (townIndex == -1) {
        return {};
    }
    std::string key;
    towns.townNameKey(townIndex, key);
    return key.empty() ? Core::WideString() : Core::fromTextId(key.c_str());
}

// ---------------------------------------------------------------------------------------------
// The records.

BaseListItem::BaseListItem(const Client::UiProxyTownList& towns, std::int32_t id, const char16_t* text)
    : GuiListItem(id, 0, text, 0), m_towns(&towns)
{
}

// The base is passed true whatever the caller asks for, so each fill of this record is a forced
// one.
void BaseListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, true);
    (void)force;
    row->updateState();
    // Only the low byte counts: 264 would show the cart, while kNoIcon, 255, and -1, which also
    // masks to 255, leave the icon clip on its current frame. The goods frames from 9 up are not
    // used here.
    const std::int32_t icon = iconType & 0xFF;
    if (icon < 9) {
        if (const char* frame = fleetIconFrame(icon)) {
            row->gotoAndStopChild("button_set.button_convoy.button_set.icon", frame);
        }
    }
    writeText(row, "waren", goods);
    // This order display has no target and -1.0 in place of the days; ConvoiListItem and
    // TreckListItem make the same call again with both values.
    Core::WideString town = fleetTownText(towns(), townIndex);
    setRouteOrderIcon(orderOf(row), static_cast<std::uint32_t>(orderKind), town, Core::WideString(), true, -1.0,
                      townIndex);
}

void ShipsListItem::fillRow(GuiListElement* row, bool force)
{
    BaseListItem::fillRow(row, force);
    if (row != nullptr) {
        writeText(row, "kanonen", cannons);
    }
}

void ConvoiListItem::fillRow(GuiListElement* row, bool force)
{
    ShipsListItem::fillRow(row, force);
    if (row == nullptr) {
        return;
    }
    writeText(row, "schiffe", ships);
    writeText(row, "besatzung", crew);
    // The mask's width follows the condition: 1.0 gives the full 93 units and 0.5 gives 46.5.
    row->setVariableNumber("button_set.button_convoy.button_set.bar_red.mask._width", condition * kConditionBarWidth);
    // Has to follow the base fill, whose own order call knows neither the target nor the days and
    // would otherwise be the last to set the display.
    Core::WideString town = fleetTownText(towns(), townIndex);
    const Core::WideString target = fleetTownText(towns(), targetTownIndex);
    setRouteOrderIcon(orderOf(row), static_cast<std::uint32_t>(orderKind), town, target, true, days, townIndex);
}

void TreckListItem::fillRow(GuiListElement* row, bool force)
{
    BaseListItem::fillRow(row, force);
    if (row == nullptr) {
        return;
    }
    writeText(row, "karren", carts);
    writeText(row, "wachen", guards);
    Core::WideString town = fleetTownText(towns(), townIndex);
    const Core::WideString target = fleetTownText(towns(), targetTownIndex);
    setRouteOrderIcon(orderOf(row), static_cast<std::uint32_t>(orderKind), town, target, true, days, townIndex);
}

Core::RefPtr<BaseListItem> makeFreeCartsItem(const Client::UiProxyTownList& towns, std::int32_t townId,
                                             std::int32_t townIndex, std::int32_t carts, std::int32_t cartCapacity)
{
    // The singular text is used as it stands, while any other count, zero included, fills the
    // plural's placeholder: 3 carts put "3" into ID_GUI_CARTS_FREE.
    Core::WideString text = Core::fromTextId(carts == 1 ? "ID_GUI_CART_FREE" : "ID_GUI_CARTS_FREE");
    if (carts != 1) {
        Core::textReplaceArg(text, number(carts).view());
    }
    auto item = Core::makeRef<BaseListItem>(towns, townId, text.data());
    item->iconType = kCartIcon;
    item->orderKind = 11;
    item->townIndex = townIndex;
    item->goods = cartCapacity;
    return item;
}

// ---------------------------------------------------------------------------------------------
// The row elements.

GuiFocusElement* BaseListElement::icon(const char* name) const
{
    // The returned pointer is borrowed: the row's own reference behind it is gone once
    // releaseChildren has run.
    for (const Child& child : m_icons) {
        if (child.name == name) {
            return child.element.get();
        }
    }
    return nullptr;
}

GuiTextField* BaseListElement::text(const char* name) const
{
    for (const Text& child : m_texts) {
        if (child.name == name) {
            return child.field.get();
        }
    }
    return nullptr;
}

// The user value goes in as the wheel element's tooltip id argument, whereas the tooltip kind is
// attached separately. The connections go by element id, which addWheelFocus makes fresh for each
// icon.
void BaseListElement::addIcon(const char* name, std::int32_t userValue, std::int32_t tooltip)
{
    auto made = addWheelFocus(name, userValue, kChildMouseMask);
    GuiTooltipp::attach(tooltip, made.get(), nullptr, GuiTooltipp::kFieldText);
    connect(*made, GuiMessage::kFocus, &BaseListElement::onChildFocus);
    connect(*made, GuiMessage::kUnfocus, &BaseListElement::onChildUnfocus);
    connect(*made, kRollOver, &BaseListElement::onChildRollOver);
    connect(*made, kRollOut, &BaseListElement::onChildRollOut);
    connect(*made, GuiMessage::kMouseWheel, &BaseListElement::onChildWheel);
    m_icons.push_back(Child{name, Core::RefPtr<GuiFocusElement>(made.get())});
}

// Hides the base's addText in order to keep the field under its name for text(); the field holds a
// single space until a record fills it.
void BaseListElement::addText(const char* name)
{
    auto field = ClipListElement::addText(name);
    field->setText(u" ");
    m_texts.push_back(Text{name, field});
}

// bindChildren appends to both vectors, so they must be emptied before a rebind; otherwise icon()
// and text() would find the old child first.
void BaseListElement::releaseChildren()
{
    m_icons.clear();
    m_texts.clear();
    m_mask = nullptr;
    m_order = nullptr;
}

void BaseListElement::bindChildren()
{
    addIcon("icon_barrels", 2, 2);

    m_mask = addButton("button_mask", kChildMouseMask, kClickSound);
    connect(*m_mask, GuiMessage::kFocus, &BaseListElement::onChildFocus);
    connect(*m_mask, GuiMessage::kUnfocus, &BaseListElement::onChildUnfocus);
    connect(*m_mask, kRollOver, &BaseListElement::onChildRollOver);
    connect(*m_mask, kRollOut, &BaseListElement::onChildRollOut);
    // A press released outside the mask also counts as leaving the row; the icons have no such
    // connection.
    connect(*m_mask, GuiMessage::kReleasedOutside, &BaseListElement::onChildRollOut);
    connect(*m_mask, GuiMessage::kMouseWheel, &BaseListElement::onChildWheel);

    m_order = add<GuiTextFieldUtility>("aufgabe.mctext", kNoMouse, 0, 1);
    m_order->readParent();
    addText("waren");
}

void BaseListElement::onChildFocus(const Core::Message&) { focus(); }

void BaseListElement::onChildUnfocus(const Core::Message&) { unfocus(); }

void BaseListElement::onChildRollOver(const Core::Message&) { post(kRollOver); }

void BaseListElement::onChildRollOut(const Core::Message&) { post(kRollOut); }

void BaseListElement::onChildWheel(const Core::Message&) { post(GuiMessage::kMouseWheel); }

void ShipsListElement::bindChildren()
{
    BaseListElement::bindChildren();
    addIcon("icon_cannon", 0, 7);
    addText("kanonen");
}

// Deriving from the ship row gives a convoy row the cannon text too, which ConvoiListItem fills
// through ShipsListItem.
void ConvoyListElement::bindChildren()
{
    ShipsListElement::bindChildren();
    addIcon("icon_ship", 0, 10);
    addIcon("icon_crew", 0, 14);
    addText("schiffe");
    addText("besatzung");
}

void TreckListElement::bindChildren()
{
    BaseListElement::bindChildren();
    addIcon("icon_cart", 0, 134);
    addIcon("icon_soldier", 0, 136);
    addText("karren");
    addText("wachen");
}

} // namespace NGFxGUI
