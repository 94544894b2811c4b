/*
 * Shows two mouse tooltips for a GUI element: the rare-good line and the town icon's text. Both
 * take a value from the element, have the tooltip host turn it into a text id, localise that and
 * show it at the mouse with the quick delay. Without a host, or when the host returns null, an
 * empty id is localised instead.
 */
#include "services/gui/GuiFocusElement.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include "core/TextPlaceholders.h"

#include <algorithm>
#include <array>

namespace NGFxGUI {

namespace {

// The goods whose rare-good line reads in the plural.
constexpr std::array<std::int32_t, 5> kPluralGoods = {1, 5, 8, 16, 19};

const char* orEmpty(const char* id) { return id != nullptr ? id : ""; }

} // namespace

void showRareGoodTooltip(const GuiFocusElement* element)
{
    if (element == nullptr) {
        return;
    }
    const std::int32_t good = element->getTooltipId();
    const bool plural = std::ranges::find(kPluralGoods, good) != kPluralGoods.end();
    Core::WideString text(GuiTooltipp::localText(plural ? "ID_GUI_TOWN_INFO_RAR_GOODS" : "ID_GUI_TOWN_INFO_RAR_GOOD"));
    TooltipHost* host = GuiTooltipp::host();
    // The good's own text fills the argument of the line chosen above: good 5 is in kPluralGoods
    // and goes into the plural line, good 2 into the singular one.
    const std::u16string goodText = GuiTooltipp::localText(host != nullptr ? orEmpty(host->goodTextId(good)) : "");
    Core::textReplaceArg(text, goodText);
    GuiTooltipp::showAtMouse(GuiTooltipp::mouseTooltip(), text, GuiTooltipp::kQuickDelay);
}

void showTownIconTooltip(const GuiFocusElement* element)
{
    if (element == nullptr) {
        return;
    }
    TooltipHost* host = GuiTooltipp::host();
    const char* id = host != nullptr ? orEmpty(host->townIconTextId(element->tooltipData())) : "";
    GuiTooltipp::showAtMouse(GuiTooltipp::mouseTooltip(), Core::WideString(GuiTooltipp::localText(id)),
                             GuiTooltipp::kQuickDelay);
}

} // namespace NGFxGUI
