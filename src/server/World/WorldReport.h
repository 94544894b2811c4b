#pragma once
// The world report: a text of the world as one trader sees it, for the player to keep in a file.
// In order, a section for every town of the world, every office of the trader, every convoy of
// the trader and the route of every convoy that runs one. Labels are the player's language; each
// line ends in "\r\n".
#include <cstdint>
#include <string>

namespace Database {
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
class NameMgr;
} // namespace Shared

namespace Server::DbAccess {

// The number of a good's label ("ID_GUI_GOOD_%02d"): the labels do not run in the goods' order.
// Production building types 0..18 are labelled by the good they make. 0 past the goods.
std::uint8_t goodTextNumber(std::uint32_t good);

std::u16string composeWorldReport(const Shared::DataMgr& rules, const Shared::NameMgr& names,
                                  const Database::World& world, const Database::Trader& trader);

} // namespace Server::DbAccess
