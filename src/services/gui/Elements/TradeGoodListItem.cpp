/*
 * Fills one row of a goods list: the base class fills the shared parts, then the good's icon
 * frame, the production mark and the text are set on the row's clip.
 */
#include "services/gui/Elements/TradeGoodListItem.h"

#include "services/gui/Elements/GuiTextField.h"

#include <array>

namespace NGFxGUI {

namespace {

// Indexed by the good's number: 0 is "holz", 19 "gewuerze", and 20 (kNoGood) "leer". The order
// must follow the goods' numbering.
constexpr std::array<const char*, TradeGoodListItem::kNoGood + 1> kGoodLabels = {
    "holz", "ziegel", "getreide", "hanf",     "wolle", "metalle", "honig", "salz",  "mwaren",   "met",  "tuch",
    "bier", "fisch",  "kleidung", "kaese",    "pech",  "felle",   "fleisch", "wein", "gewuerze", "leer"};

} // namespace

TradeGoodListItem::TradeGoodListItem(const char16_t* text, std::int32_t id, std::int32_t colour, std::int32_t good,
                                     bool production)
    : GuiListItem(id, colour, text, static_cast<std::int32_t>(GuiTextField::kAlignCenter)), good(good),
      production(production)
{
}

const char* TradeGoodListItem::goodLabel(std::int32_t good)
{
    return good >= 0 && good <= kNoGood ? kGoodLabels[static_cast<std::size_t>(good)] : nullptr;
}

void TradeGoodListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    row->updateState();
    // A good outside 0..20 has no label, so the icon stays on the frame it already shows.
    if (const char* label = goodLabel(good)) {
        row->gotoAndStopChild("button_set.icon", label);
    }
    row->setVariableBool("button_set.prod._visible", production);
    if (row->ensureTextChild()) {
        row->textChild()->setTextFormatted(text, GuiTextField::kAlignCenter, static_cast<std::uint32_t>(colour), false);
    }
}

} // namespace NGFxGUI
