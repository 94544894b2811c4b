#pragma once
// The send actions that create stored events, so that the clients know them: on the server each
// also puts the new record's event into the event queue. Hideouts are made here too.
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"
#include "shared/DbAction/Event/DbActionEventTownCreate.h"
#include "shared/DbAction/Event/DbActionEventWorldCreate.h"
#include "shared/DbAction/Event/DbActionEventWorldTrekAttackCreate.h"
#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"
#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"
#include "shared/Map/MapPoint.h"

#include <cstdint>

namespace Database {
class Convoy;
class Hideout;
class Town;
class Trek;
class World;
} // namespace Database

namespace Server {

// A town's stored event of the kind, due at the step. Elections, upgrades, petitions, poor relief
// and menaces are scheduled; other kinds are only stored.
using ServerActionEventTownCreate = ServerActionDbUpdate<Shared::DbActionEventTownCreate>;

// A world event of the kind: a discovery is due 40 to 70 days from now, a research 320 steps from
// now and scheduled with the item being researched; other kinds are due at 0 and not scheduled.
class ServerActionEventWorldCreate final : public ServerActionDbUpdate<Shared::DbActionEventWorldCreate> {
public:
    ServerActionEventWorldCreate(ServerData& server, Database::World* world, std::uint8_t kind);

    // The due step of a new world event of the kind; a discovery draws from the server's generator.
    static std::uint32_t dueStepOf(RuleContext& context, std::uint8_t kind);
};

// A convoy sets out on an expedition: its cargo of the expedition goods, how full it is, where it
// goes, the journey's length and region, and the step it returns.
class ServerActionEventExpeditionCreate final : public ServerActionDbUpdate<Shared::DbActionEventExpeditionCreate> {
public:
    static constexpr std::uint8_t kNoRegion = 255;
    static constexpr std::uint32_t kDefaultLength = 50; // days, until a region or the rules give one

    ServerActionEventExpeditionCreate(ServerData& server, Database::Convoy* convoy, Database::World* world);
};

// An elder's event of the world, due at the step but never before its deadline is due.
class ServerActionEventEldermanEventCreate final
    : public ServerActionDbUpdate<Shared::DbActionEventEldermanEventCreate> {
public:
    ServerActionEventEldermanEventCreate(ServerData& server, Database::World* world, std::uint32_t dueStep,
                                         std::uint8_t kind, std::uint32_t parameter, std::uint32_t deadline);
};

// A planned attack on a cart train, keyed by the region byte its planning was given.
using ServerActionEventWorldTrekAttackCreate = ServerActionDbUpdate<Shared::DbActionEventWorldTrekAttackCreate>;

// A pirate hideout, filled by its caller (world, region, position); made at once, with its events.
using ServerActionHideoutCreate = ServerActionDbUpdate<Shared::DbActionHideoutCreate>;

// A hideout passes to its resident trader, who becomes a pirate clan under the next pirate name of
// the world, and moves to a hideout site of the rules that no hideout of the world holds.
class ServerActionHideoutTransfer final : public ServerActionDbUpdate<Shared::DbActionHideoutTransfer> {
public:
    static constexpr std::uint8_t kNoFirstName = 255;
    static constexpr std::uint8_t kPirateRegion = 8;

    // The transfer, or none when every hideout site is taken (then nothing changes).
    static ServerActionHideoutTransfer* create(ServerData& server, Database::Hideout& hideout);

private:
    ServerActionHideoutTransfer(ServerData& server, Database::Trader* trader, Database::Hideout* hideout,
                                const Database::NameBytes& name, std::uint8_t site)
        : ServerActionDbUpdate(server, trader, hideout, name, site)
    {
    }
};

namespace DbAccess {

// A place for a new hideout of the world: one of the rules' hideout sites that no hideout holds
// and no hideout stands on, drawn at random; with none free, a random water cell. A site on land
// is moved to the nearest water.
void randomHideoutSite(RuleContext& context, const Database::World& world, Shared::MapPoint& site);

} // namespace DbAccess

} // namespace Server
