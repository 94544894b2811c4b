#pragma once
// Names of the localisation texts for numbers of the game model: goods, regions, buildings with
// their stage, game speeds, ranks, wealth levels, ship types, towers, tooltip and info-button
// kinds, sea-map town states and game modes. Each returns a constant text id in static storage
// (the key of the string tables and of the movies' icon libraries); a number outside a table
// gives "ID_TYPE_UNKNOWN". Nothing is allocated and no state is kept.
#include <cstdint>

namespace Client {

// Good types 0..19; the text numbering is not the identity (13 is "ID_GUI_GOOD_08").
const char* goodTextId(std::uint32_t good);
const char* goodIconTextId(std::uint32_t good);
// Regions 0..7.
const char* regionTextId(std::uint32_t region);
// Building types 0..49 with the building's stage byte (church, shipyard, school and housing
// are named by their stage).
const char* buildingTextId(std::uint32_t type, std::uint8_t stage);
const char* buildingDescriptionTextId(std::uint32_t type, std::uint8_t stage);
// The client game state's speed steps 0..10 (6..10 those of a sea battle).
const char* gameSpeedTextId(std::uint32_t step);
// Ranks 0..9.
const char* playerRankTextId(std::uint32_t rank);
// Town wealth levels 0..6.
const char* townWealthTextId(std::uint32_t level);
// Ship types 0..8 (7 shows type 2's text, 8 is a cart train).
const char* shipTypeTextId(std::uint32_t type);
// Tower kinds 0..5.
const char* towerTextId(std::uint32_t kind);
// Tooltip kinds of icons and buttons, 1..161 (81 has no text).
const char* tooltipFieldTextId(std::uint32_t kind);
// Info-button kinds 0..61.
const char* infoTextId(std::uint32_t kind);
// Sea-map town states 0..11.
const char* seaMapStateTextId(std::uint32_t state);
// Game modes 0..8.
const char* gameModeTextId(std::uint32_t mode);

} // namespace Client
