#pragma once
// The screen and dialog classes the movies create by name: the GUI's start-up
// registers them all with the player.

#include <array>
#include <cstddef>

namespace NGFxGUI {

class CGFxPlayer;

// The stand-in screens of the list, then the screens built beside the framework (the credits).
inline constexpr std::size_t kScreenClassCount = 1
#define MERCHANT_GUI_SCREEN(Class) +1
#include "services/gui/Interim/ScreenList.inc"
#undef MERCHANT_GUI_SCREEN
    ;
inline constexpr std::size_t kDialogClassCount = 86;

// The class names in registration order: the screens, then the dialogs.
const std::array<const char *, kScreenClassCount + kDialogClassCount> &
registeredClassNames();
// Registers every screen and dialog class with the player, in that order.
void registerGuiClasses(CGFxPlayer &player);

} // namespace NGFxGUI
