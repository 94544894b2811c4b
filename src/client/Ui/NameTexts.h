#pragma once
// The localised texts the screens and proxies build from game records: names of people, traders,
// pirates, convoys and cart trains (generated names come from their name bytes and the counts of
// each family of names in the name tables; a player's own names from his player data), portrait
// ids, town names, dates, goods and gold amounts; and the town marker words of the sea map.
// Without name tables, or for a family without names, a generated name is the empty text.
// Every function writes the whole text it is given. Main thread only.

#include "core/WideString.h"
#include "shared/Names/NameMgr.h"

#include <cstdint>

namespace Database {
class Convoy;
struct NameBytes;
class Ship;
class Town;
class Trader;
class Trek;
class World;
} // namespace Database

namespace Client {

class ClientData;

// The client's name tables; none without a client.
const Shared::NameMgr* namesOf(ClientData* client);

// The three name bytes in the name tables' order: first-name seed, surname seed, region byte.
Shared::NameMgr::Seed nameSeedOf(const Database::NameBytes& bytes);

// People and traders.
void firstNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text);
void lastNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text);
void femaleFirstNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text);
void professionText(const Shared::NameMgr* names, std::uint8_t number, Core::WideString& text);
void pirateNameText(const Shared::NameMgr* names, std::uint8_t number, Core::WideString& text);
// A player's own first or last name, else the generated one of the trader's name bytes; empty
// without a trader.
void traderFirstNameText(const Shared::NameMgr* names, const Database::Trader* trader, Core::WideString& text);
void traderLastNameText(const Shared::NameMgr* names, const Database::Trader* trader, Core::WideString& text);
// "ID_FMT_TRADER_RANK_AND_NAME" (rank, first, last; a rank above 9 is "ID_TYPE_UNKNOWN") or
// "ID_FMT_TRADER_NAME" (first, last).
void traderNameText(const Shared::NameMgr* names, const Database::Trader* trader, bool withRank,
                    Core::WideString& text);
// The text of "IG_GUI_PIC_HUSBAND_%02d" (eight pictures) or "IG_GUI_PIC_WIFE_%02d" (sixteen).
void portraitText(std::uint8_t number, bool husband, Core::WideString& text);

// Convoys and cart trains. The forms without name tables take the process's.
void convoyDisplayName(const Shared::NameMgr* names, const Database::Convoy& convoy, Core::WideString& text);
// With the client's name tables.
void convoyDisplayName(ClientData* client, const Database::Convoy& convoy, Core::WideString& text);
void trekDisplayName(const Shared::NameMgr* names, const Database::Trek& trek, Core::WideString& text);
void trekDisplayName(ClientData* client, const Database::Trek& trek, Core::WideString& text);
// The trader's own convoy name of the number, else "ID_GUI_KONVOI".
void ownConvoyName(const Database::Trader* trader, std::uint32_t number, Core::WideString& text);

// Places, dates and amounts.
void setTownNameText(const Database::Town& town, Core::WideString& text);
// "ID_FMT_DATE" with day, month and year of the world step.
void dateText(std::uint32_t worldStep, Core::WideString& text);
void goodsAmountText(std::uint32_t amount, Core::WideString& text);
void goodsMessageAmountText(std::uint32_t amount, Core::WideString& text);
void setGoldRewardText(std::int32_t amount, Core::WideString& text);
// The amount in the player's gold template, followed by the large gold icon.
void goldText(std::int32_t amount, Core::WideString& text);

// The town's marker word: the number of the player's convoys lying there, plus 0x8000 when the
// player has an office there; 0 without a player.
void refreshTownMarker(const Database::Trader* player, Database::Town* town);
// Every town of the world, from the last to the first.
void refreshTownMarkers(const Database::Trader* player, Database::World* world);
// The same for the client's world and local player.
void refreshTownMarkers(ClientData* client);

// Whether no other ship of the convoy has a ship type at least as high as the ship's.
bool isTopShip(const Database::Convoy& convoy, const Database::Ship& ship);

} // namespace Client
