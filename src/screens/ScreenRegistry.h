#pragma once
// The in-game screens built over the GUI framework register their factories with the player
// here.
namespace NGFxGUI {

class CGFxPlayer;

void registerScreens(CGFxPlayer& player);

} // namespace NGFxGUI
