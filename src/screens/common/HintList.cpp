/*
 * Writes a hint record into its row and reads the animated values back, so that the record carries
 * them from one fill to the next. storePosition saves the text's x and the icon's alpha, and
 * fillRow applies them again. The row element turns a press on its text mask into a press of the
 * row.
 */
#include "screens/common/HintList.h"

#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"

#include <string>

namespace NGFxGUI {

namespace {

bool chronicle(std::int32_t kind) { return kind == HintListItem::kChronicleHint; }

const char* shownIcon(std::int32_t kind) { return chronicle(kind) ? "button_set.icon_chronic" : "button_set.icon_logbook"; }

const char* hiddenIcon(std::int32_t kind) { return chronicle(kind) ? "button_set.icon_logbook" : "button_set.icon_chronic"; }

std::string member(const char* clip, const char* name) { return std::string(clip) + "." + name; }

} // namespace

HintListItem::HintListItem(std::int32_t id, const char16_t* text, std::int32_t kind)
    : GuiListItem(id, 0, text, GuiTextField::kAlignLeft), kind(kind)
{
}

HintListItem::~HintListItem() = default;

void HintListItem::fillRow(GuiListElement* row, bool force)
{
    GuiListItem::fillRow(row, force);
    if (row == nullptr || !row->ensureTextChild()) {
        return;
    }
    GuiTextField* field = row->textChild();
    field->setText(text);
    const char* caption = GuiButton::kCaptionClip;
    // The icon goes to the caption's vertical middle, measured after setText because the height
    // depends on the text: y 10 and a text height of 20 give 20.
    const double iconY = row->getVariableNumber(member(caption, "_y").c_str(), 0.0) +
                         row->getVariableNumber(member(caption, "textfeld.textHeight").c_str(), 0.0) * 0.5;
    // A kind outside 0 to 2 leaves both icons untouched.
    if (kind >= 0 && kind <= 2) {
        row->setVariableNumber(member(shownIcon(kind), "_y").c_str(), iconY);
        row->setVariableBool(member(shownIcon(kind), "_visible").c_str(), true);
        row->setVariableBool(member(hiddenIcon(kind), "_visible").c_str(), false);
        row->setVariableNumber(member(shownIcon(kind), "_alpha").c_str(), iconAlpha);
    }
    row->setTooltipId(id);
    row->setVariableNumber(member(caption, "_x").c_str(), textX);
}

void HintListItem::storePosition(const GuiListElement* row)
{
    if (row == nullptr) {
        return;
    }
    // The record's present values serve as the defaults of both reads.
    iconAlpha = row->getVariableNumber(member(shownIcon(kind), "_alpha").c_str(), iconAlpha);
    textX = row->getVariableNumber(member(GuiButton::kCaptionClip, "_x").c_str(), textX);
}

// Keep means that binding neither shows nor enables the row, and no click sound is named for it.
HintListElement::HintListElement(const char* path, std::int32_t elementId)
    : ClipListElement(path, elementId, OnBind::Keep, nullptr)
{
}

void HintListElement::bindChildren()
{
    m_mask = addButton(kMaskClip);
    connect(*m_mask, GuiMessage::kPressed, &HintListElement::onMaskPressed);
}

void HintListElement::releaseChildren() { m_mask = nullptr; }

void HintListElement::onMaskPressed(const Core::Message&) { press(false); }

} // namespace NGFxGUI
