#pragma once
// The raids of computer-controlled convoys: a raid steers one convoy out of its home to a sea
// point or a town, watches the sea around it for prey, chases and attacks it, plunders a town,
// and brings the convoy home again, where it is dissolved or laid up. The step itself,
// runRaidStep, is declared with the other pirate rules; these are its parts.
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>

namespace Database {
class Convoy;
class EventHideoutRaid;
class Hideout;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// What the prey search found: nothing, a convoy to attack, or one to flee from. The convoy found
// is the raider's followed convoy.
enum class RaidPrey : std::uint8_t {
    None,
    Attack,
    Flee,
};

// The first convoy within the raider's sight that its owner's kind falls upon or flees from, in
// the sea map's x order, forward then backward; the raider follows it. A raider of a kind the
// raids do not know is released instead.
RaidPrey findRaidPrey(ServerData& server, Database::EventHideoutRaid& raid);
// The steps the convoy needs to reach the cell: 0.9 of its distance over the cells it covers in a
// step (its speed times the rules' speed factor), truncated; at least 1.
std::uint32_t raidTravelSteps(Database::SeaMapCell target, const Database::Convoy& convoy, float speedFactor);
// A computer trader's raider looks for a quarry: the named pirate's hunted convoy, the first
// blockaded town, or a player's convoy under the piracy flag. True when it found one.
bool findHunterQuarry(ServerData& server, Database::EventHideoutRaid& raid);
// Whether the raid needs a sea point of its own: it lacks a convoy, a town as target or a sea
// point, or its target is a river harbour its convoy cannot reach.
bool needsNewSeaPoint(const Database::EventHideoutRaid& raid);
// The convoy sets out for the raid's sea point (or the sea point nearest to its target or itself
// when it has none); the raid travels (state 1) until it gets there.
void setOutToSeaPoint(ServerData& server, Database::EventHideoutRaid& raid);
// A sea point for the raid: the nearest open one close by, else one drawn at random; its nearest
// harbour town becomes the raid's target.
void chooseRaidSeaPoint(ServerData& server, Database::EventHideoutRaid& raid);
// The convoy sails for its home (state 7).
void sendRaiderHome(ServerData& server, Database::EventHideoutRaid& raid);
// The convoy is destroyed with its ships and its captain.
void dissolveRaider(ServerData& server, Database::Convoy& convoy);
// The convoy enters its home port, hands its ships over to the home and is destroyed with its
// captain.
void layUpRaider(ServerData& server, Database::Convoy& convoy, Database::Hideout& home);

} // namespace DbAccess

} // namespace Server
