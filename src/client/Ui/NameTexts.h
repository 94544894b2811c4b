#pragma once
// The localised names of people and pirates: generated names come from their name bytes and the
// counts of each family of names in the name tables the client was given; a player's own names
// come from his player data. Without name tables, or for a family without names, the text is
// empty. Main thread only.

#include "core/WideString.h"
#include "shared/Names/NameMgr.h"

#include <cstdint>

namespace Database {
struct NameBytes;
class Trader;
} // namespace Database

namespace Client {

class ClientData;

// The client's name tables; none without a client.
const Shared::NameMgr* namesOf(ClientData* client);

// The three name bytes in the name tables' order: first-name seed, surname seed, region byte.
Shared::NameMgr::Seed nameSeedOf(const Database::NameBytes& bytes);

void firstNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text);
void lastNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text);
void professionText(const Shared::NameMgr* names, std::uint8_t number, Core::WideString& text);
void pirateNameText(const Shared::NameMgr* names, std::uint8_t number, Core::WideString& text);
// A player's own first or last name, else the generated one of the trader's name bytes; empty
// without a trader.
void traderFirstName(const Shared::NameMgr* names, const Database::Trader* trader, Core::WideString& text);
void traderLastName(const Shared::NameMgr* names, const Database::Trader* trader, Core::WideString& text);

} // namespace Client
