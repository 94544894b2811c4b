// Operations whose work lands later: each does nothing until then.
#include "screens/GuiTrade.h"

namespace NGFxGUI {} // namespace NGFxGUI
