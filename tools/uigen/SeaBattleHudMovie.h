#pragma once
// The sea-battle HUD: six ship panels, three detail scrolls, the selected ship's ammunition and
// sail bars, the tactic and ammunition overlays, the minimap with its ship buttons, the game
// speed and the battle's buttons.
#include <string>

std::string seaBattleHudMovie();
