#pragma once
// The server's form of a shared database action: the same change, wire form and moment of
// application (the shared class's kExecuteAtOnce) as the shared class, plus the work only the
// server does when the change is applied.
//
// The server's additions to a change are of five kinds, each with a small helper here or beside
// its messages:
//   1. an event due some steps after the world's current step     insertEventIn
//   2. a message on the server's own queue (missions listen)      post (ServerMessages.h)
//   3. a follow-up send action queued from inside the execute     queueAction
//   4. direct record changes beyond the shared change             (plain record code; the
//                                                                 change bits carry them)
//   5. a user message or a video for the players                  sendUserMessage, sendVideo
//                                                                 (Players/MessageActions.h)
#include "server/Engine/EventQueue.h"
#include "server/Engine/ServerData.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/Sv2ClActionType.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace Database {
class Trader;
class World;
} // namespace Database

namespace Shared {
class DbActionAutoTradeRoute;
class DbActionConvoyBlockade;
class DbActionConvoyDestroy;
class DbActionConvoyIntoPort;
class DbActionConvoyMove;
class DbActionConvoyPirateAi;
class DbActionConvoyStop;
class DbActionCreateConvoy;
class DbActionEventEldermanEventCreate;
class DbActionEventExpeditionCreate;
class DbActionEventTownCreate;
class DbActionEventWorldCreate;
class DbActionEventWorldTrekAttackCreate;
class DbActionFollowConvoy;
class DbActionHideoutCreate;
class DbActionCreateShip;
class DbActionRoadCreate;
class DbActionRoadExpand;
class DbActionSeaBattleDestroy;
class DbActionShipTrade;
class DbActionTownBattleCreate;
class DbActionTownCreateBuilding;
class DbActionTownCreateShipYard;
class DbActionTownConstructWall;
class DbActionTownCreateStaticTrader;
class DbActionJoinGuild;
class DbActionTrekCreate;
} // namespace Shared

namespace Server {

template <class T>
class ServerActionDbUpdate;

// The server's work around the shared changes: the table of the shared classes that have some,
// one row of steps per class. after() runs after the shared change (the usual place), before()
// before it, for work that needs what the change takes away. ServerActionDbUpdate<T> runs the
// steps of T's row and nothing else, so a step exists only as a row here, which every file that
// builds a send action sees. Each step is defined beside its family's actions (the file named).
struct ServerAdditions {
    // The stored events' creations schedule the new record; a new hideout gets its events
    // (EventSendActions.cpp).
    static void after(ServerActionDbUpdate<Shared::DbActionEventTownCreate>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionEventWorldCreate>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionEventExpeditionCreate>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionEventEldermanEventCreate>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionEventWorldTrekAttackCreate>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionHideoutCreate>& action);

    // A new building joins its town's economy; a road change starts the town's road planning; a
    // siege that starts runs its first battle step at once (BuildingSendActions.cpp).
    static void after(ServerActionDbUpdate<Shared::DbActionTownCreateBuilding>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionRoadCreate>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionRoadExpand>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionTownBattleCreate>& action);

    // A new ship and a ship that changed hands are told to the missions; a town's new shipyard
    // takes the ship types the town may have built (ShipSendActions.cpp).
    static void after(ServerActionDbUpdate<Shared::DbActionCreateShip>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionShipTrade>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionTownCreateShipYard>& action);

    // The convoys (ConvoySendActions.cpp).
    static void after(ServerActionDbUpdate<Shared::DbActionCreateConvoy>& action);
    static void before(ServerActionDbUpdate<Shared::DbActionConvoyDestroy>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyDestroy>& action);
    static void before(ServerActionDbUpdate<Shared::DbActionConvoyMove>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyMove>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionFollowConvoy>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyIntoPort>& action);
    static void before(ServerActionDbUpdate<Shared::DbActionConvoyStop>& action);
    static void before(ServerActionDbUpdate<Shared::DbActionConvoyBlockade>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyBlockade>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyPirateAi>& action);

    // A cart train's new route keeps only the stops its land routes reach (RouteSendActions.cpp).
    static void after(ServerActionDbUpdate<Shared::DbActionAutoTradeRoute>& action);

    // A new trek takes its carts' capacity and, a computer trader's, its AI (TrekSendActions.cpp).
    static void after(ServerActionDbUpdate<Shared::DbActionTrekCreate>& action);

    // The town set-up (TownCreateActions.cpp): a resident trader gets his money and office, a new
    // member his privileges; a finished wall clears what stands on its roads and opens its gates.
    static void after(ServerActionDbUpdate<Shared::DbActionTownCreateStaticTrader>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionJoinGuild>& action);
    static void before(ServerActionDbUpdate<Shared::DbActionTownConstructWall>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionTownConstructWall>& action);

    // A removed sea battle lets its clients go; the last real-time battle gone, the world runs on at
    // its normal speed (SeaBattleWindUp.cpp).
    static void after(ServerActionDbUpdate<Shared::DbActionSeaBattleDestroy>& action);
};

// The shared action T as the server sends it. Its records are T's counted references, so a
// record that the shared change removes from the world lives until the action has been written
// and the send queue lets it go.
template <class T>
class ServerActionDbUpdate : public T {
public:
    // The server is not counted and never written; the other arguments are T's constructor's.
    template <class... Args>
    explicit ServerActionDbUpdate(ServerData& server, Args&&... args)
        : T(std::forward<Args>(args)...), m_server(&server)
    {
    }

    ServerData& server() const { return *m_server; }

    // The shared change (the same code the clients run), with the server's work around it.
    void execute(Shared::ActionContext& context) override
    {
        if constexpr (requires { ServerAdditions::before(*this); }) {
            ServerAdditions::before(*this);
        }
        T::execute(context);
        if constexpr (requires { ServerAdditions::after(*this); }) {
            ServerAdditions::after(*this);
        }
    }

private:
    ServerData* m_server;
};

// ---- Helpers for the server's additions ----

// The step that lies `steps` after the world's current step (counted from 0 without a world).
std::uint32_t stepsFromNow(RuleContext& context, std::uint32_t steps);

// Makes the event E due `steps` after the world's current step and hands it to the server's event
// queue, which owns it from here. E takes its due step as the last constructor argument when it
// has one (the logic events, the AI events); otherwise it is moved to the step after it is made
// (an event over a stored record keeps its due step in that record, which is saved).
template <class E, class... Args>
E& insertEventIn(ServerData& server, std::uint32_t steps, Args&&... args)
{
    const std::uint32_t due = stepsFromNow(server.context(), steps);
    std::unique_ptr<E> event;
    if constexpr (std::is_constructible_v<E, Args..., std::uint32_t>) {
        event = std::make_unique<E>(std::forward<Args>(args)..., due);
    } else {
        event = std::make_unique<E>(std::forward<Args>(args)...);
        event->setDueStep(due);
    }
    E& inserted = *event;
    server.eventQueue().insert(std::move(event));
    return inserted;
}

// Queues a follow-up send action on the rule context's send queue, which takes over the caller's
// reference; an action that applies at once is applied before this returns.
void queueAction(RuleContext& context, Shared::Sv2ClAction* action);
// The same on the server's send queue.
void queueAction(ServerData& server, Shared::Sv2ClAction* action);

// A line of the world's chronicle, dated today; in the chronicle the moment it is queued, so the
// next line looks at it. Nothing without a world.
void writeChronicle(RuleContext& context, Database::World* world, std::uint8_t kind, std::uint32_t value,
                    std::uint16_t word, std::uint8_t byte);

} // namespace Server
