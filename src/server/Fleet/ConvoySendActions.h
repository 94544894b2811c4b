#pragma once
// The server's convoy send actions: the only way the server creates, moves, stops, docks and
// removes convoys. Each is the shared action with the server's work around it (the additions are
// declared in ServerActionDbUpdate.h); the classes here add the constructors that compute what
// the shared action is to carry.
#include "database/SeaMap/SeaMapCell.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/Convoy/DbActionConvoyBlockade.h"
#include "shared/DbAction/Convoy/DbActionConvoyDestroy.h"
#include "shared/DbAction/Convoy/DbActionConvoyIntoPort.h"
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"
#include "shared/DbAction/Convoy/DbActionConvoyMoveVia.h"
#include "shared/DbAction/Convoy/DbActionConvoyPirateAi.h"
#include "shared/DbAction/Convoy/DbActionConvoyStop.h"
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"
#include "shared/DbAction/Convoy/DbActionFollowConvoy.h"

#include <cstdint>

namespace Database {
class Captain;
class Convoy;
class Hideout;
class Ship;
class Town;
class Trader;
} // namespace Database

namespace Shared {
class SeaMap;
}

namespace Server {

// A new convoy of one ship, in a town or hideout or at sea at the cell; applied when queued.
// The kind byte becomes the convoy's order mode.
class ServerActionConvoyCreate final : public ServerActionDbUpdate<Shared::DbActionCreateConvoy> {
public:
    // No client selects the new convoy.
    static constexpr std::uint8_t kNoSelectingPlayer = 255;

    ServerActionConvoyCreate(ServerData& server, Database::Trader* owner, Database::Ship* ship,
                             Database::Captain* captain, Database::Hideout* location, Database::SeaMapCell cell,
                             std::uint8_t kind, std::uint8_t selectingPlayer, std::uint16_t nameSlot);
};

// The convoy is gone (its ids end with the action).
using ServerActionConvoyDestroy = ServerActionDbUpdate<Shared::DbActionConvoyDestroy>;

// The convoy sets out for a town (null: for the cell); the incoming goods follow its target.
using ServerActionConvoyMove = ServerActionDbUpdate<Shared::DbActionConvoyMove>;

// The convoy heads for a town by way of the harbour that serves it: a town without harbour is
// reached through the sea map's nearest town to it (the nearest open one for a convoy barred from
// rivers); every other town is its own way in.
class ServerActionConvoyMoveVia final : public ServerActionDbUpdate<Shared::DbActionConvoyMoveVia> {
public:
    ServerActionConvoyMoveVia(ServerData& server, Database::Convoy* convoy, Database::Town* target);

    // The town the convoy sails to for the target; the target itself when the sea map names none.
    static Database::Town* viaTown(const Database::Convoy* convoy, Database::Town* target, const Shared::SeaMap& seaMap);
};

// The convoy follows another one (none: it stops following).
using ServerActionConvoyFollow = ServerActionDbUpdate<Shared::DbActionFollowConvoy>;

// The convoy enters a town or a hideout. A castaway aboard is delivered in a town and then: a
// player's convoy earns its reward (the higher one at the castaway's home town), and every convoy
// leaves the castaway.
class ServerActionConvoyIntoPort final : public ServerActionDbUpdate<Shared::DbActionConvoyIntoPort> {
public:
    // The mark that no castaway's home town is known.
    static constexpr std::uint8_t kNoHomeTown = 255;

    ServerActionConvoyIntoPort(ServerData& server, Database::Convoy* convoy, Database::Hideout* location);

    // The activity state the convoy takes in port: 3 (idle) for a player's convoy without an order
    // and for a convoy given no town (none, or a hideout), else 0 (trading due).
    static std::uint8_t stateInPort(const Database::Convoy* convoy, const Database::Hideout* location);
};

// The convoy stops where it is.
using ServerActionConvoyStop = ServerActionDbUpdate<Shared::DbActionConvoyStop>;

// The town's blockade ends; with a convoy, that convoy starts a new one.
using ServerActionConvoyBlockade = ServerActionDbUpdate<Shared::DbActionConvoyBlockade>;

// The convoy sets out on a raid from its base against a town; the raid's event is run by the
// server's event queue from the base.
class ServerActionConvoyPirateAi final : public ServerActionDbUpdate<Shared::DbActionConvoyPirateAi> {
public:
    // The raid's record is carried by a town: a base that is no town starts no raid.
    ServerActionConvoyPirateAi(ServerData& server, Database::Convoy* convoy, Database::Hideout* base,
                               Database::Town* target);
};

} // namespace Server
