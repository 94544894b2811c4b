#pragma once
// The main HUD over the sea map and the town view: the left board (date, game speed, chronicle),
// the top scroll of the town view, the right board (gold, rank, experience, fleet counts,
// logbook, network icon, the minimap with its town, hideout, village and battle buttons), the
// right scroll with its tabs, the key legend, the reload indicators, the 42 town markers and the
// event markers over the 3-D view, the building and trek labels, the hint strip and the video group.
#include <string>

std::string hudMovie();
