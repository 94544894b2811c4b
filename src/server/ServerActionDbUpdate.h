#pragma once
// The server's form of a shared database action: the same change and wire form as the shared
// class, plus the work only the server does when the change is applied, and the one table of
// which send actions apply the moment they are queued.
//
// The server's additions to a change are of five kinds, each with a small helper here or beside
// its messages:
//   1. an event due some steps after the world's current step     insertEventIn
//   2. a message on the server's own queue (missions listen)      post (ServerMessages.h)
//   3. a follow-up send action queued from inside the execute     queueAction
//   4. direct record changes beyond the shared change             (plain record code; the
//                                                                 change bits carry them)
//   5. a user message or a video for the players                  sendUserMessage, sendVideo
#include "server/EventQueue.h"
#include "server/ServerData.h"
#include "server/UserMessages.h"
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

// Whether a send action of the type is applied when it is queued: the actions that create records
// which later actions of the same step name. Every server send action answers from here, whatever
// the shared class states for the clients' and tests' queues.
constexpr bool sendExecutesAtOnce(Shared::Sv2ClActionType type)
{
    using enum Shared::Sv2ClActionType;
    switch (type) {
    case CreateShip:
    case CreateCaptain:
    case ShipTransfer:
    case CreateConvoy:
    case TrekCreate:
    case TownCreateTown:
    case TownCreateOffice:
    case TownCreateBuilding:
    case TownCreateStaticTrader:
    case PlayerCreate:
    case RoadCreate:
    case RoadExpand:
    case JoinGuild:
    case HideoutCreate:
    case GameFlotsamCreate:
    // A convoy in a battle is in no other from the moment the battle is begun.
    case SeaBattleCreate:
        return true;
    default:
        return false;
    }
}

template <class T>
class ServerActionDbUpdate;

// The server's work around the shared change of T: none unless specialised. A specialisation
// derives from NoServerAddition<T> and states only the step it needs:
//
//     template <>
//     struct ServerAddition<Shared::DbActionCreateShip> : NoServerAddition<Shared::DbActionCreateShip> {
//         static void after(ServerActionDbUpdate<Shared::DbActionCreateShip>& action);
//     };
//
// with the function defined in a source file. Declare every specialisation in this header, below
// the class: a file that builds ServerActionDbUpdate<T> without seeing it would silently build the
// action without its server work.
template <class T>
struct NoServerAddition {
    // Before the shared change: for work that needs what the change takes away.
    static void before(ServerActionDbUpdate<T>&) {}
    // After the shared change: the usual place.
    static void after(ServerActionDbUpdate<T>&) {}
};

template <class T>
struct ServerAddition : NoServerAddition<T> {};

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
        ServerAddition<T>::before(*this);
        T::execute(context);
        ServerAddition<T>::after(*this);
    }

    bool executeAtOnce() const override { return sendExecutesAtOnce(T::kType); }

private:
    ServerData* m_server;
};

// ---- The specialisations of ServerAddition go here ----

// The stored events' creations schedule the new record; a new hideout gets its events.
template <>
struct ServerAddition<Shared::DbActionEventTownCreate> : NoServerAddition<Shared::DbActionEventTownCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionEventTownCreate>& action);
};
template <>
struct ServerAddition<Shared::DbActionEventWorldCreate> : NoServerAddition<Shared::DbActionEventWorldCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionEventWorldCreate>& action);
};
template <>
struct ServerAddition<Shared::DbActionEventExpeditionCreate>
    : NoServerAddition<Shared::DbActionEventExpeditionCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionEventExpeditionCreate>& action);
};
template <>
struct ServerAddition<Shared::DbActionEventEldermanEventCreate>
    : NoServerAddition<Shared::DbActionEventEldermanEventCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionEventEldermanEventCreate>& action);
};
template <>
struct ServerAddition<Shared::DbActionEventWorldTrekAttackCreate>
    : NoServerAddition<Shared::DbActionEventWorldTrekAttackCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionEventWorldTrekAttackCreate>& action);
};
template <>
struct ServerAddition<Shared::DbActionHideoutCreate> : NoServerAddition<Shared::DbActionHideoutCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionHideoutCreate>& action);
};

// A new building joins its town's economy; a road change starts the town's road planning.
template <>
struct ServerAddition<Shared::DbActionTownCreateBuilding> : NoServerAddition<Shared::DbActionTownCreateBuilding> {
    static void after(ServerActionDbUpdate<Shared::DbActionTownCreateBuilding>& action);
};
template <>
struct ServerAddition<Shared::DbActionRoadCreate> : NoServerAddition<Shared::DbActionRoadCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionRoadCreate>& action);
};
template <>
struct ServerAddition<Shared::DbActionRoadExpand> : NoServerAddition<Shared::DbActionRoadExpand> {
    static void after(ServerActionDbUpdate<Shared::DbActionRoadExpand>& action);
};

// A new ship and a ship that changed hands are told to the missions.
template <>
struct ServerAddition<Shared::DbActionCreateShip> : NoServerAddition<Shared::DbActionCreateShip> {
    static void after(ServerActionDbUpdate<Shared::DbActionCreateShip>& action);
};
template <>
struct ServerAddition<Shared::DbActionShipTrade> : NoServerAddition<Shared::DbActionShipTrade> {
    static void after(ServerActionDbUpdate<Shared::DbActionShipTrade>& action);
};
// A town's new shipyard takes the ship types the town may have built.
template <>
struct ServerAddition<Shared::DbActionTownCreateShipYard> : NoServerAddition<Shared::DbActionTownCreateShipYard> {
    static void after(ServerActionDbUpdate<Shared::DbActionTownCreateShipYard>& action);
};

// The convoy send actions (ConvoySendActions.cpp).
template <>
struct ServerAddition<Shared::DbActionCreateConvoy> : NoServerAddition<Shared::DbActionCreateConvoy> {
    static void after(ServerActionDbUpdate<Shared::DbActionCreateConvoy>& action);
};
template <>
struct ServerAddition<Shared::DbActionConvoyDestroy> : NoServerAddition<Shared::DbActionConvoyDestroy> {
    static void before(ServerActionDbUpdate<Shared::DbActionConvoyDestroy>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyDestroy>& action);
};
template <>
struct ServerAddition<Shared::DbActionConvoyMove> : NoServerAddition<Shared::DbActionConvoyMove> {
    static void before(ServerActionDbUpdate<Shared::DbActionConvoyMove>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyMove>& action);
};
template <>
struct ServerAddition<Shared::DbActionFollowConvoy> : NoServerAddition<Shared::DbActionFollowConvoy> {
    static void after(ServerActionDbUpdate<Shared::DbActionFollowConvoy>& action);
};
template <>
struct ServerAddition<Shared::DbActionConvoyIntoPort> : NoServerAddition<Shared::DbActionConvoyIntoPort> {
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyIntoPort>& action);
};
template <>
struct ServerAddition<Shared::DbActionConvoyStop> : NoServerAddition<Shared::DbActionConvoyStop> {
    static void before(ServerActionDbUpdate<Shared::DbActionConvoyStop>& action);
};
template <>
struct ServerAddition<Shared::DbActionConvoyBlockade> : NoServerAddition<Shared::DbActionConvoyBlockade> {
    static void before(ServerActionDbUpdate<Shared::DbActionConvoyBlockade>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyBlockade>& action);
};
template <>
struct ServerAddition<Shared::DbActionConvoyPirateAi> : NoServerAddition<Shared::DbActionConvoyPirateAi> {
    static void after(ServerActionDbUpdate<Shared::DbActionConvoyPirateAi>& action);
};

// A cart train's new route keeps only the stops its land routes reach (RouteSendActions.cpp).
template <>
struct ServerAddition<Shared::DbActionAutoTradeRoute> : NoServerAddition<Shared::DbActionAutoTradeRoute> {
    static void after(ServerActionDbUpdate<Shared::DbActionAutoTradeRoute>& action);
};

// A siege that starts runs its first battle step at once (BuildingSendActions.cpp).
template <>
struct ServerAddition<Shared::DbActionTownBattleCreate> : NoServerAddition<Shared::DbActionTownBattleCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionTownBattleCreate>& action);
};

// A new trek takes its carts' capacity and, a computer trader's, its AI (TrekSendActions.cpp).
template <>
struct ServerAddition<Shared::DbActionTrekCreate> : NoServerAddition<Shared::DbActionTrekCreate> {
    static void after(ServerActionDbUpdate<Shared::DbActionTrekCreate>& action);
};

// The town set-up (TownCreateActions.cpp): a resident trader gets his money and office, a new
// member his privileges; a finished wall clears what stands on its roads and opens its gates.
template <>
struct ServerAddition<Shared::DbActionTownCreateStaticTrader>
    : NoServerAddition<Shared::DbActionTownCreateStaticTrader> {
    static void after(ServerActionDbUpdate<Shared::DbActionTownCreateStaticTrader>& action);
};
template <>
struct ServerAddition<Shared::DbActionJoinGuild> : NoServerAddition<Shared::DbActionJoinGuild> {
    static void after(ServerActionDbUpdate<Shared::DbActionJoinGuild>& action);
};
template <>
struct ServerAddition<Shared::DbActionTownConstructWall> : NoServerAddition<Shared::DbActionTownConstructWall> {
    static void before(ServerActionDbUpdate<Shared::DbActionTownConstructWall>& action);
    static void after(ServerActionDbUpdate<Shared::DbActionTownConstructWall>& action);
};

// A removed sea battle lets its clients go; the last real-time battle gone, the world runs on at
// its normal speed (SeaBattleWindUp.cpp).
template <>
struct ServerAddition<Shared::DbActionSeaBattleDestroy> : NoServerAddition<Shared::DbActionSeaBattleDestroy> {
    static void after(ServerActionDbUpdate<Shared::DbActionSeaBattleDestroy>& action);
};

// ---- Helpers for the server's additions ----

// The step that lies `steps` after the world's current step (counted from 0 without a world).
std::uint32_t stepsFromNow(ServerData& server, std::uint32_t steps);

// Makes the event E due `steps` after the world's current step and hands it to the server's event
// queue, which owns it from here. E takes its due step as the last constructor argument when it
// has one (the logic events, the AI events); otherwise it is moved to the step after it is made
// (an event over a stored record keeps its due step in that record, which is saved).
template <class E, class... Args>
E& insertEventIn(ServerData& server, std::uint32_t steps, Args&&... args)
{
    const std::uint32_t due = stepsFromNow(server, steps);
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

// Queues a follow-up send action on the server's send queue, which takes over the caller's
// reference; an action that applies at once is applied before this returns.
void queueAction(ServerData& server, Shared::Sv2ClAction* action);

// A user message to the trader's player (the argument order is the message action's).
void sendUserMessage(ServerData& server, Database::Trader* trader, std::uint8_t second, UserMessage kind,
                     std::uint8_t first, std::int32_t value);
// A video for the trader's player; without a trader, for every player.
void sendVideo(ServerData& server, Database::Trader* trader, Video video, std::uint32_t parameter);
// A line of the world's chronicle, dated today; in the chronicle the moment it is queued, so the
// next line looks at it. Nothing without a world.
void writeChronicle(ServerData& server, Database::World* world, std::uint8_t kind, std::uint32_t value,
                    std::uint16_t word, std::uint8_t byte);

} // namespace Server
