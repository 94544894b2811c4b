#pragma once
// The in-game screens built over the GUI framework: one table of their class names and the
// makers that give each screen its own context out of the client's services. The player's
// factories and the tests make screens through it alike.
#include "screens/common/ScreenServices.h"

#include <string_view>

namespace NGFxGUI {

class CGFxPlayer;
class GuiElement;

// Registers every screen of the table with the player; its factories make the screens from the
// services, which must outlive the player's use of them.
void registerScreens(CGFxPlayer& player, const ScreenServices& services);

// A new screen of the registered class at the path, made from the services; null for a name the
// table does not hold. The caller owns the screen (as a factory's result).
GuiElement* createScreen(std::string_view typeName, const char* path, const ScreenServices& services);

} // namespace NGFxGUI
