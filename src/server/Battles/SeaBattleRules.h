#pragma once
// The sea-battle decisions the server takes for the players: the battle's next state when a
// player decides, and which seat commands which battle ship. Also the two send actions that tell
// the clients about a broadside and about a seat's chosen ship.
#include "core/RefPtr.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/RecordArray.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/ActionDataSeaBattleShipFire.h"
#include "shared/DbAction/FieldAction.h"

#include <cstddef>
#include <cstdint>

namespace Database {
class Convoy;
class SeaBattle;
class Ship;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The player's decision (a requested state) moves the battle on: to real time, to the automatic
// resolution or to its end.
void applySeaBattleState(ServerData& server, std::uint32_t state, Database::SeaBattle& battle);
// One update of a battle the rules fight out: strengths, damage, booty and the report; the
// battle then ends or goes on in real time. Answers 0.
std::uint32_t resolveAutomaticBattle(Database::SeaBattle& battle, ServerData& server);
// The end of a battle: the booty and prize ships change hands, blockades end, the convoys go on
// or are destroyed, and the battle is removed.
void finishSeaBattle(Database::SeaBattle& battle, ServerData& server);

// What the winner of a real-time battle takes: both holds first lose the room of the sunk ships;
// a beaten player loses goods (and, retreating at level 2, ships) worth his rank times the
// retreat's factor; a player who beat a surrendering pirate takes its ships and hold, and one who
// beat anyone else may take goods by hand.
void settlePlunder(Database::SeaBattle& battle, RuleContext& context);
// The share of the player's rank a winner takes by the retreat level; 0 for a level without
// plunder.
std::int32_t plunderFactor(std::uint32_t retreatLevel, bool pirateClanWinner);
// The convoy's ships that sank or changed hands go; a convoy left with none is destroyed, its
// beaten pirates are dealt with and its defeat is told.
void removeSunkShips(Database::Convoy& convoy, std::size_t captured, ServerData& server, Database::Convoy* opponent);
// A beaten pirate whose every armed ship afloat was taken loses the unarmed ones as well.
void sinkUncapturedShips(Database::Convoy& loser, const Database::RecordArray<Database::Ship>& captured);
// The chronicle's line about the battle's end, by the kinds of the two owners.
void chronicleBattleEnd(Database::Convoy* loser, Database::Convoy* winner, RuleContext& context,
                        const Database::SeaBattle& battle);
// Some convoys of the computer merchants want one of their ships upgraded at their next port.
void flagMerchantConvoys(RuleContext& context);
// A player attacking a computer merchant soon after the last such attack is the one the named
// pirate hunts.
void noteMerchantAttacker(Database::SeaBattle& battle, RuleContext& context);

// Whether the seat may command the battle ship: the seat is an occupied one, its trader owns the
// ship's real ship and no other seat of that trader observes the ship (then the seats are told
// the selection failed).
bool checkShipSelection(ServerData& server, Database::SeaBattleShip* ship, std::uint8_t seat);
// Whether the seat of the trader may take the battle ship: the trader owns the ship's real ship
// and no other seat of the trader observes it; a seat that does is named, with the requesting
// one, in a selection-failed message.
bool selectBattleShip(ServerData& server, Database::SeaBattleShip* ship, Database::Trader* trader,
                      std::uint8_t seat);

} // namespace DbAccess

// A broadside: each flagged side of the ship fires at the side's target.
class ServerActionSeaBattleSendShipFire final : public Shared::FieldAction<ServerActionSeaBattleSendShipFire> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SeaBattleReceiveShipFire;

    ServerActionSeaBattleSendShipFire();
    // Holds its own copy of the broadside.
    explicit ServerActionSeaBattleSendShipFire(const Shared::ActionDataSeaBattleShipFire& fire);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        Shared::ActionDataSeaBattleShipFire::fields(*self.m_fire, v);
    }

    void execute(Shared::ActionContext& context) override;

    const Shared::ActionDataSeaBattleShipFire& fire() const { return *m_fire; }

private:
    Core::RefPtr<Shared::ActionDataSeaBattleShipFire> m_fire;
};

// The battle ship a seat of the trader now commands; on the server the seat's client observes it.
class ServerActionSeaBattleSendSelectShip final : public Shared::FieldAction<ServerActionSeaBattleSendSelectShip> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SeaBattleSelectShip;

    ServerActionSeaBattleSendSelectShip() = default;
    explicit ServerActionSeaBattleSendSelectShip(ServerData& server) : m_server(&server) {}

    void set(Database::Trader* trader, Database::SeaBattleShip* ship, std::uint8_t seat)
    {
        m_trader = trader;
        m_ship = ship;
        m_seat = seat;
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_ship);
        v.field(self.m_seat);
    }

    void execute(Shared::ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }
    Database::SeaBattleShip* ship() const { return m_ship.get(); }
    std::uint8_t seat() const { return m_seat; }

private:
    ServerData* m_server = nullptr; // none on a client
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    std::uint8_t m_seat = 0;
};

} // namespace Server
