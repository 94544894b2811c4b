// Operations whose work lands later: each does nothing until then.
#include "screens/GuiTrade.h"

namespace NGFxGUI {

// The market's goods list tab (stock, consumption and production per good) lands once the town
// list gives each good's consumption and production.
void GuiTrade::fillGoodsTab() {}
void GuiTrade::fillConsumptionList() {}
void GuiTrade::refreshConsumptionList() {}

} // namespace NGFxGUI
