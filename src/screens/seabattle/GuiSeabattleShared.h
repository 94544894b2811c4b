#pragma once
// What the sea-battle windows share: the town emblems' frame labels, the emblems of the two
// sides, the player's home-town frame and the opponent's name made safe for an HTML text.
#include "core/WideString.h"

#include <cstdint>

namespace Client {
class StateMgr;
} // namespace Client

namespace NGFxGUI {

class GuiScreen;

// The emblem kind of a pirate side.
constexpr std::int32_t kPirateEmblem = 2;
// The longest opponent name a battle window shows.
constexpr int kMaxPeerNameLength = 20;

// The town emblem's frame label of the town number 0..39; none above.
const char* townEmblemLabel(std::int32_t town);

// The frame of the player's emblem: his home town's number + 1, 1 without a home town (or
// without a state manager to tell the local player).
std::int32_t playerEmblemFrame(const Client::StateMgr* states);

// The other side's emblem under the screen's clip ("dialog.town_emblem"): a pirate's goes to
// "pirat" with the pirate emblem's description, any other to the town's label with the town's
// name as its tooltip. The tooltip element is made on the emblem clip.
void showSideEmblem(GuiScreen& screen, const char* emblem, std::int32_t kind, std::uint8_t number);

// A name another player chose, as an HTML text takes it: cut to kMaxPeerNameLength characters,
// then its markup characters escaped.
Core::WideString htmlSafeName(const Core::WideString& name);

} // namespace NGFxGUI
