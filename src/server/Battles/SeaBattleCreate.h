#pragma once
// How a sea battle begins: the five situations in which two convoys of different owners meet
// (an attack at sea, pirates sallying out against the blockader of their hideout, an arrival at
// a blockaded town, a departure from one, a raid on a town's defence), each filling one creation
// action for the clients, preparing the crews and stopping the clock for a battle the player
// fights in real time. Only a player seated at the game (a connected client playing the side's
// owner) can decide a battle: every other battle, a player's unattended convoys' too, is resolved
// by the rules while the world runs on.
#include "shared/DbAction/SeaBattle/DbActionSeaBattleCreate.h"

#include <cstdint>

namespace Database {
class Convoy;
class Town;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

// The creation of a sea battle as the server sends it. Each fill answers whether the battle may
// begin; an action whose fill failed is let go unqueued.
class ServerActionSeaBattleSendCreate final : public Shared::DbActionSeaBattleCreate {
public:
    // The battle states it is created in.
    static constexpr std::uint32_t kRealTime = Database::SeaBattle::kUndecided;
    static constexpr std::uint32_t kAutomatic = Database::SeaBattle::kAutomatic;
    // The battle kinds.
    static constexpr std::uint8_t kKindAtSea = Database::SeaBattle::kKindAtSea;
    static constexpr std::uint8_t kKindBlockade = Database::SeaBattle::kKindBlockade;
    static constexpr std::uint8_t kKindPortExit = Database::SeaBattle::kKindPortExit;
    static constexpr std::uint8_t kKindPortRaid = Database::SeaBattle::kKindTownAttack;

    ServerActionSeaBattleSendCreate() = default;
    // A new battle in the server's world; the server is not counted and never written.
    explicit ServerActionSeaBattleSendCreate(ServerData& server);

    // The attacker (side A, first slots) against the defender, both at sea.
    bool setAtSea(Database::Convoy* attacker, Database::Convoy* defender, std::uint32_t state);
    // The convoy blockading a hideout (side A, first slots, at sea) against the pirates that have
    // just left it (side B), both where side A lies.
    bool setSally(Database::Convoy* blockader, Database::Convoy* pirates, std::uint32_t state);
    // The town's blockader (side A, first slots, at the harbour) against the arriving convoy.
    bool setBlockade(Database::Town& town, Database::Convoy* arriving, std::uint32_t state);
    // The blockader of the convoy's town (side A, first slots) against the convoy leaving it,
    // both at the harbour.
    bool setPortExit(Database::Convoy* leaving, std::uint32_t state);
    // The town's defence convoy (side A, the last slots) against the raider at sea (side B, the
    // first slots), both where the raider is.
    bool setPortRaid(Database::Convoy* raider, Database::Convoy* defence, std::uint32_t state);
    // A wind direction uniform in 0 to 2 pi from the server's random numbers.
    void rollWind();

    // The shared creation; a real-time battle switches to the first battle speed.
    void execute(Shared::ActionContext& context) override;

private:
    ServerData* m_server = nullptr; // none on a client
};

namespace DbAccess {

// Both convoys and all their ships go to the clients with the next change synchronisation when
// either convoy is a human player's.
void syncBattleConvoys(Database::Convoy& a, ServerData& server, Database::Convoy& b);
// The chronicle's line for a pirate clan's attack on a player's convoy on an automatic trade route.
void chronicleRouteAttack(RuleContext& context, const Database::Convoy& attacker, const Database::Convoy& defender);

// The attacker falls upon the defender at sea. True when the battle was begun.
bool startSeaBattle(ServerData& server, Database::Convoy* attacker, Database::Convoy* defender);
// Pirates that have just left their hideout fall upon the convoy blockading it. True when the
// battle was begun.
bool startHideoutSally(Database::Convoy* blockader, ServerData& server, Database::Convoy* pirates);
// A convoy arriving at a blockaded town fights the blockader, automatically when asked or when
// no seated player plays either side; true when the battle was begun.
bool startBlockadeBattle(Database::Town& town, ServerData& server, Database::Convoy& convoy, bool automatic);
// A convoy leaving a blockaded port fights the blockader, automatically as above; true when the
// battle was begun.
bool startPortExitBattle(Database::Convoy& convoy, ServerData& server, bool automatic);
// A raider at sea falls upon the convoy defending a town: fought in real time when a seated
// player plays either side. True when the battle was begun.
bool startPortRaidBattle(Database::Convoy* raider, ServerData& server, Database::Convoy* defence);

} // namespace DbAccess

} // namespace Server
