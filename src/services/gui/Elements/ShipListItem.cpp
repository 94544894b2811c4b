/*
 * Shows a ship as a row of a list, with the data in ShipListItem and the movie clip in
 * ShipListElement. set compares the new data with the old and raises a flag for each part that
 * differs; fillRow later writes the flagged parts to the row and lowers their flags, or writes
 * them all when forced. The element adds two buttons to the row's clip, a mask whose mouse
 * messages it turns into its own focus, press and wheel calls, and a level button that fillRow
 * controls.
 */
#include "services/gui/Elements/ShipListItem.h"

#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <array>
#include <string>

namespace NGFxGUI {

namespace {

// The index is the ship type, and the text is the frame label fillRow sends the icon to, so order
// and spelling must match the movie. Types 2 and 7 share a label.
constexpr std::array<const char*, ShipListItem::kShipTypes> kShipTypeLabels = {
    "schnigge", "kraier", "kogge", "holk", "hansekogge", "flusskogge", "kraveel", "kogge", "karren"};
// Entry 0 is a real label with the text "null", not a missing one.
constexpr std::array<const char*, ShipListItem::kLevels> kLevelLabels = {
    "null", "eins", "zwei", "drei", "vier", "fuenf", "sechs", "sieben", "acht", "neun"};

// Raises the flag but never lowers it, so changes from several set calls add up until fillRow
// runs. A level going from 2 to 3 and back to 2 still counts as changed.
template <class T>
void change(T& value, T wanted, bool& changed)
{
    if (value != wanted) {
        value = wanted;
        changed = true;
    }
}

} // namespace

ShipListItem::ShipListItem(std::int32_t shipTypeCount) : GuiListItem(0, 0, u" ", 0), m_shipTypeCount(shipTypeCount) {}

const char* ShipListItem::shipTypeLabel(std::int32_t type)
{
    // Any type outside the table gives a null label, for which fillRow leaves the icon on its
    // present frame.
    return type >= 0 && type < kShipTypes ? kShipTypeLabels[static_cast<std::size_t>(type)] : nullptr;
}

const char* ShipListItem::levelLabel(std::int32_t level)
{
    return level >= 0 && level < kLevels ? kLevelLabels[static_cast<std::size_t>(level)] : nullptr;
}

void ShipListItem::set(bool selectable, bool selected, std::int32_t level, double firstBar, double secondBar,
                       std::int32_t id, bool checked, std::int32_t shipType)
{
    // The base item takes checked, while selected goes to shipSelected below; the two are separate
    // states.
    GuiListItem::set(selectable, checked, u" ", id, colour, alignment);
    // this-> is needed below where a parameter hides the member of the same name.
    change(shipSelected, selected, selectedChanged);
    change(this->shipType, shipType, typeChanged);
    change(this->level, level, levelChanged);
    change(this->firstBar, firstBar, firstBarChanged);
    change(this->secondBar, secondBar, secondBarChanged);
}

void ShipListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    row->updateState();
    // A row of another type gives null here: the button steps are skipped, but the movie variables
    // are still written.
    auto* element = dynamic_cast<ShipListElement*>(row);
    GuiButton* levelButton = element != nullptr ? element->levelButton() : nullptr;
    if (element != nullptr) {
        if (GuiMouseControlButton* mask = element->maskButton()) {
            // The id has no flag in this method, so both tooltips are set on every fill.
            mask->setTooltipId(id);
        }
        if (levelButton != nullptr) {
            levelButton->setTooltipId(id);
        }
    }
    if (typeChanged || force) {
        // With m_shipTypeCount 7, types up to 6 show the red bar and type 7 hides it.
        row->setVariableBool("button_set.bar_red._visible", shipType < m_shipTypeCount);
        row->setVariableBool("button_set.bar_blue._visible", shipSelected);
        if (const char* label = shipTypeLabel(shipType)) {
            row->gotoAndStopChild("button_set.icon", label);
        }
        // The row's own tooltip follows the ship type, unlike those of the two buttons, which
        // carry the id.
        row->setTooltipId(shipType);
        typeChanged = false;
    }
    if (levelChanged || force) {
        if (levelButton != nullptr) {
            // Level 0 hides the button, although the label for 0 is still set on the clip below.
            levelButton->setShown(level > 0);
        }
        if (const char* label = levelLabel(level)) {
            row->gotoAndStopChild("button_set.sterne", label);
        }
        levelChanged = false;
    }
    if (selectedChanged || force) {
        if (levelButton != nullptr) {
            levelButton->setChecked(shipSelected);
        }
        // Repeated from the type block, because the selection can change while the type stays the
        // same.
        row->setVariableBool("button_set.bar_blue._visible", shipSelected);
        selectedChanged = false;
    }
    if (firstBarChanged || force) {
        // The bar is drawn by the width of its mask: 0.5 opens half of kBarWidth and 1.0 the
        // whole. The value is not clamped here.
        row->setVariableNumber("button_set.bar_red.mask._width", firstBar * kBarWidth);
        firstBarChanged = false;
    }
    if (secondBarChanged || force) {
        row->setVariableNumber("button_set.bar_blue.mask._width", secondBar * kBarWidth);
        secondBarChanged = false;
    }
}

ShipListElement::ShipListElement(const char* path, std::int32_t elementId)
    : GuiListElement(path, elementId, -1, GuiButton::kDefaultClickSound)
{
}

ShipListElement::~ShipListElement() = default;

GuiListElement* ShipListElement::create(const char* path, std::int32_t, std::int32_t elementId)
{
    // No reference is held here, so the caller has to take the new element over.
    return new ShipListElement(path, elementId);
}

void ShipListElement::bindClip()
{
    GuiListElement::bindClip();
    setShown(true);
    setEnabled(true, true, true);
    GuiMovieBase* owner = movie();
    // An existing mask means the buttons were made by an earlier bind; going on would add them and
    // their connections a second time.
    if (owner == nullptr || m_mask) {
        return;
    }
    const std::string maskPath = ControlParts::childPath(*this, "button_set.button_mask");
    m_mask = Core::makeRef<GuiMouseControlButton>(maskPath.c_str(), ControlParts::freshElementId(), 0,
                                                  GuiButton::kDefaultClickSound);
    owner->addElementByPath(maskPath.c_str(), m_mask.get(), true, kStandardMouseMask);
    const std::int32_t maskId = m_mask->elementId();
    ControlParts::connectPart(owner, maskId, GuiMessage::kFocus, this, &ShipListElement::onMaskFocus);
    ControlParts::connectPart(owner, maskId, GuiMessage::kUnfocus, this, &ShipListElement::onMaskUnfocus);
    ControlParts::connectPart(owner, maskId, GuiMessage::kPressed, this, &ShipListElement::onMaskPressed);
    ControlParts::connectPart(owner, maskId, GuiMessage::kMouseWheel, this, &ShipListElement::onMaskWheel);

    const std::string levelPath = ControlParts::childPath(*this, "button_set.cannon");
    // No messages are connected for this button; fillRow sets its tooltip, visibility and checked
    // state.
    m_level = Core::makeRef<GuiButton>(levelPath.c_str(), ControlParts::freshElementId(), 0,
                                       GuiButton::kDefaultClickSound);
    owner->addElementByPath(levelPath.c_str(), m_level.get(), true, kStandardMouseMask);
}

// The mask takes the mouse in place of the row, so its messages are repeated as calls on the row
// itself.
void ShipListElement::onMaskFocus(const Core::Message&) { focus(); }

void ShipListElement::onMaskUnfocus(const Core::Message&) { unfocus(); }

void ShipListElement::onMaskPressed(const Core::Message&) { press(true); }

void ShipListElement::onMaskWheel(const Core::Message& message) { onMouseWheel(ControlParts::wheelDelta(message)); }

} // namespace NGFxGUI
