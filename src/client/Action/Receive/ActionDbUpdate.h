/*
 * Wraps shared database actions so that the client can react when it runs them. ActionDbUpdate
 * derives from the received form of a shared class and leaves execute without a general body; each
 * wrapped class has its own specialisation, which calls apply for the shared change and places the
 * reaction around it. ClientSide then ties each shared class to its wrapper through DbUpdateSide,
 * which gives the context needed and a way to make the object. A value that must outlast the
 * shared change is kept in the wrapper's record.
 */
#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "client/Action/Receive/Reaction.h"
#include "client/Action/Receive/ReceivedAction.h"
#include "database/Data.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/SharedActions.h"

#include <cstdint>
#include <utility>

namespace Client {

// Only pointers to it are used here, so the incomplete type is enough.
class ClientData;

// What a wrapper keeps for its reaction besides the shared action's fields: nothing for most.
template <class T>
struct DbUpdateRecord {};

// The town's road count before the split, for its reaction.
template <>
struct DbUpdateRecord<Shared::DbActionRoadSplit> {
    // The largest 16-bit value, 65535, serves as the marker, so a town with 0 roads is still told
    // apart from no town.
    static constexpr std::uint16_t kNoTown = 0xFFFF;
    // Holds the marker until a step writes a real count over it.
    std::uint16_t roadCount = kNoTown;
};

// A shared database action as the client receives it: applied to the client's copy of the
// database exactly as on the server, with the client's reaction before, after or around it
// (telling the GUI, the UI proxies, the views and the sound). Never written again.
template <class T>
class ActionDbUpdate : public ReceivedAction<T> {
public:
    // The form used when a wrapper is made from the client alone, both by make below and by the
    // lookup by number.
    explicit ActionDbUpdate(ClientData* client) : ReceivedAction<T>(client) {}
    // With the client as the sole argument both constructors fit, and C++ prefers the non-template
    // one above. Further arguments are forwarded as they came, so a temporary reaches the base as
    // a temporary.
    template <class... Args>
    ActionDbUpdate(ClientData* client, Args&&... args) : ReceivedAction<T>(client, std::forward<Args>(args)...)
    {
    }

    // The steps of the action's number; each number's are its own.
    void execute(Shared::ActionContext& context) override;

    using ReceivedAction<T>::client;
    // Writable, so that a step before the shared change can leave a value for a step after it. The
    // record belongs to this one action and goes with it.
    DbUpdateRecord<T>& record() { return m_record; }
    const DbUpdateRecord<T>& record() const { return m_record; }

private:
    // The shared change on the client's database.
    void apply(Shared::ActionContext& context) { T::execute(context); }

    // The general record is empty, and the attribute allows it to share storage with other parts
    // of the object, where a plain member would take at least one byte. The road split's record
    // holds a count and needs room of its own.
    [[no_unique_address]] DbUpdateRecord<T> m_record;
};

// The wrapper as a shared class's client side, made holding the client (not counted).
template <class T, ReceiveContext kNeeds = ReceiveContext::Client>
struct DbUpdateSide {
    // Checked as soon as a ClientSide below derives from this struct, so a wrong context stops the
    // build at that line and not when the action arrives.
    static_assert(kNeeds == ReceiveContext::Client || kNeeds == ReceiveContext::ClientAndSeaMap,
                  "a wrapper's reaction needs the client");

    using Class = ActionDbUpdate<T>;
    // Lets code that looks at a ClientSide tell these wrappers from sides of another kind.
    static constexpr SideKind kKind = SideKind::DbUpdate;
    // Can be read from the type, before any object is made.
    static constexpr ReceiveContext kContext = kNeeds;

    // Each call allocates a new wrapper and gives it up as a raw pointer; nothing here keeps or
    // deletes it. The return type is the common base, so callers handle the wrapped classes alike.
    static Shared::Sv2ClAction* make(ClientData* client) { return new ActionDbUpdate<T>(client); }
};

// Each wrapped class's steps, in the files of their family, and its client side. The sea battles'
// steps take the sea map from the context.
template <> void ActionDbUpdate<Shared::DbActionCreateShip>::execute(Shared::ActionContext&);
// This pair repeats for each wrapped class. The execute line has to come before anything that
// would instantiate that function, because C++ requires a specialisation to be declared before its
// first use. The ClientSide line then makes the wrapper findable from the shared class.
template <>
struct ClientSide<Shared::DbActionCreateShip> : DbUpdateSide<Shared::DbActionCreateShip> {};

// A specialised execute replaces the whole body, not just the reaction. The shared change takes
// place only if that body calls apply, and the point where it does so decides which steps see the
// old state and which the new.
template <> void ActionDbUpdate<Shared::DbActionShipUpgrade>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionShipUpgrade> : DbUpdateSide<Shared::DbActionShipUpgrade> {};

// Inside such a body, apply names T::execute with its class, so the call is not virtual and
// reaches the shared step. An unqualified execute would enter the wrapper's own body again.
template <> void ActionDbUpdate<Shared::DbActionShipBuild>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionShipBuild> : DbUpdateSide<Shared::DbActionShipBuild> {};

template <> void ActionDbUpdate<Shared::DbActionShipCompleted>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionShipCompleted> : DbUpdateSide<Shared::DbActionShipCompleted> {};

// Declaring a member's specialisation instantiates the wrapper class itself. The shared class is
// its base by way of ReceivedAction, so it must be complete here, which a forward declaration
// would not achieve.
template <> void ActionDbUpdate<Shared::DbActionShipLayedDown>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionShipLayedDown> : DbUpdateSide<Shared::DbActionShipLayedDown> {};

template <> void ActionDbUpdate<Shared::DbActionShipCancel>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionShipCancel> : DbUpdateSide<Shared::DbActionShipCancel> {};

// A shared class can have only one ClientSide specialisation. Convoy actions with a class of their
// own, such as the move, define theirs through OwnSide in their own header, so adding them here as
// well would clash.
template <> void ActionDbUpdate<Shared::DbActionConvoyRename>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionConvoyRename> : DbUpdateSide<Shared::DbActionConvoyRename> {};

// The classes here and those in the list behind createDbUpdate have to match. A class found only
// here has a client side, but createDbUpdate returns null for its number.
template <> void ActionDbUpdate<Shared::DbActionTownCreateOffice>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionTownCreateOffice> : DbUpdateSide<Shared::DbActionTownCreateOffice> {};

template <> void ActionDbUpdate<Shared::DbActionTownCreateBuilding>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionTownCreateBuilding> : DbUpdateSide<Shared::DbActionTownCreateBuilding> {};

template <> void ActionDbUpdate<Shared::DbActionTownConstructWall>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionTownConstructWall> : DbUpdateSide<Shared::DbActionTownConstructWall> {};

// The order of the pairs carries no meaning. They are tied to the lookup by type and kType, not by
// position.
template <> void ActionDbUpdate<Shared::DbActionTownMapStreetAdd>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionTownMapStreetAdd> : DbUpdateSide<Shared::DbActionTownMapStreetAdd> {};

template <> void ActionDbUpdate<Shared::DbActionTownMapDecoAdd>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionTownMapDecoAdd> : DbUpdateSide<Shared::DbActionTownMapDecoAdd> {};

template <> void ActionDbUpdate<Shared::DbActionTownMapDecoRemove>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionTownMapDecoRemove> : DbUpdateSide<Shared::DbActionTownMapDecoRemove> {};

// The general execute has no body, so a wrapper that is made without a definition for its class
// fails when the program is linked, not when this header is compiled.
template <> void ActionDbUpdate<Shared::DbActionBuildingDamaged>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionBuildingDamaged> : DbUpdateSide<Shared::DbActionBuildingDamaged> {};

template <> void ActionDbUpdate<Shared::DbActionBuildingFinished>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionBuildingFinished> : DbUpdateSide<Shared::DbActionBuildingFinished> {};

template <> void ActionDbUpdate<Shared::DbActionBuildingRebuild>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionBuildingRebuild> : DbUpdateSide<Shared::DbActionBuildingRebuild> {};

// The road wrappers share no state with each other: each action object has its own record, which
// is empty for all of them but the split.
template <> void ActionDbUpdate<Shared::DbActionRoadCreate>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionRoadCreate> : DbUpdateSide<Shared::DbActionRoadCreate> {};

template <> void ActionDbUpdate<Shared::DbActionRoadRemove>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionRoadRemove> : DbUpdateSide<Shared::DbActionRoadRemove> {};

template <> void ActionDbUpdate<Shared::DbActionRoadExpand>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionRoadExpand> : DbUpdateSide<Shared::DbActionRoadExpand> {};

template <> void ActionDbUpdate<Shared::DbActionRoadExpandMerge>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionRoadExpandMerge> : DbUpdateSide<Shared::DbActionRoadExpandMerge> {};

// The class with a record that is not empty. Its DbUpdateRecord specialisation must stay above
// this line, because the declaration instantiates the wrapper and with it the record member.
template <> void ActionDbUpdate<Shared::DbActionRoadSplit>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionRoadSplit> : DbUpdateSide<Shared::DbActionRoadSplit> {};

template <> void ActionDbUpdate<Shared::DbActionRoadTransform>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionRoadTransform> : DbUpdateSide<Shared::DbActionRoadTransform> {};

// From here to the auto trade classes the context is again the default, Client, since no second
// argument is given.
template <> void ActionDbUpdate<Shared::DbActionGameEldermann>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionGameEldermann> : DbUpdateSide<Shared::DbActionGameEldermann> {};

template <> void ActionDbUpdate<Shared::DbActionGameStormRemove>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionGameStormRemove> : DbUpdateSide<Shared::DbActionGameStormRemove> {};

template <> void ActionDbUpdate<Shared::DbActionGameFlotsamRemove>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionGameFlotsamRemove> : DbUpdateSide<Shared::DbActionGameFlotsamRemove> {};

template <> void ActionDbUpdate<Shared::DbActionGamePauseInfo>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionGamePauseInfo> : DbUpdateSide<Shared::DbActionGamePauseInfo> {};

// As an example, a number equal to DbActionAutoTradeCreate::kType makes createDbUpdate return a
// new ActionDbUpdate<Shared::DbActionAutoTradeCreate>, the same type that make of this side
// returns.
template <> void ActionDbUpdate<Shared::DbActionAutoTradeCreate>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeCreate> : DbUpdateSide<Shared::DbActionAutoTradeCreate> {};

template <> void ActionDbUpdate<Shared::DbActionAutoTradeDelete>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeDelete> : DbUpdateSide<Shared::DbActionAutoTradeDelete> {};

template <> void ActionDbUpdate<Shared::DbActionAutoTradeName>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeName> : DbUpdateSide<Shared::DbActionAutoTradeName> {};

template <> void ActionDbUpdate<Shared::DbActionAutoTradeOrder>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeOrder> : DbUpdateSide<Shared::DbActionAutoTradeOrder> {};

template <> void ActionDbUpdate<Shared::DbActionAutoTradeSwitch>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeSwitch> : DbUpdateSide<Shared::DbActionAutoTradeSwitch> {};

// The steps of one class can change without touching those of another, as no body is shared
// through the template.
template <> void ActionDbUpdate<Shared::DbActionAutoTradeRoute>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeRoute> : DbUpdateSide<Shared::DbActionAutoTradeRoute> {};

template <> void ActionDbUpdate<Shared::DbActionAutoTradeError>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeError> : DbUpdateSide<Shared::DbActionAutoTradeError> {};

template <> void ActionDbUpdate<Shared::DbActionAutoTradeCopy>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeCopy> : DbUpdateSide<Shared::DbActionAutoTradeCopy> {};

template <> void ActionDbUpdate<Shared::DbActionAutoTradeMode>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionAutoTradeMode> : DbUpdateSide<Shared::DbActionAutoTradeMode> {};

// A full specialisation is an ordinary function and not implicitly inline. Its body belongs in
// exactly one source file; placed in this header it would be defined again in each file that
// includes it.
template <> void ActionDbUpdate<Shared::DbActionStoreKeeperCreate>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionStoreKeeperCreate> : DbUpdateSide<Shared::DbActionStoreKeeperCreate> {};

template <> void ActionDbUpdate<Shared::DbActionStoreKeeperRemove>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionStoreKeeperRemove> : DbUpdateSide<Shared::DbActionStoreKeeperRemove> {};

template <> void ActionDbUpdate<Shared::DbActionStoreKeeperUpdate>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionStoreKeeperUpdate> : DbUpdateSide<Shared::DbActionStoreKeeperUpdate> {};

template <> void ActionDbUpdate<Shared::DbActionStoreKeeperPriority>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionStoreKeeperPriority> : DbUpdateSide<Shared::DbActionStoreKeeperPriority> {};

template <> void ActionDbUpdate<Shared::DbActionStoreKeeperLock>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionStoreKeeperLock> : DbUpdateSide<Shared::DbActionStoreKeeperLock> {};

template <> void ActionDbUpdate<Shared::DbActionStoreKeeperCopy>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionStoreKeeperCopy> : DbUpdateSide<Shared::DbActionStoreKeeperCopy> {};

// The second argument changes kContext alone: the wrapper type, the kind and make stay as in the
// default. ClientAndSeaMap is the other value that the static_assert accepts.
template <> void ActionDbUpdate<Shared::DbActionSeaBattleCreate>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionSeaBattleCreate>
    : DbUpdateSide<Shared::DbActionSeaBattleCreate, ReceiveContext::ClientAndSeaMap> {};

// Needs the argument as much as the creation does. Without it the side would still compile, but
// would ask for the client only.
template <> void ActionDbUpdate<Shared::DbActionSeaBattleDestroy>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionSeaBattleDestroy>
    : DbUpdateSide<Shared::DbActionSeaBattleDestroy, ReceiveContext::ClientAndSeaMap> {};

// Back to the default context: unlike the two sea battle classes, the town battles do not ask for
// the sea map.
template <> void ActionDbUpdate<Shared::DbActionTownBattleCreate>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionTownBattleCreate> : DbUpdateSide<Shared::DbActionTownBattleCreate> {};

template <> void ActionDbUpdate<Shared::DbActionTownBattleRemove>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionTownBattleRemove> : DbUpdateSide<Shared::DbActionTownBattleRemove> {};

// The specialised body is still the override of the virtual execute, so it is reached through the
// Sv2ClAction pointer that make returns.
template <> void ActionDbUpdate<Shared::DbActionJoinGuild>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionJoinGuild> : DbUpdateSide<Shared::DbActionJoinGuild> {};

// The shared class is named twice in the ClientSide line, as the key and as the argument of
// DbUpdateSide. If the two differ the code still compiles, but the action is made as another
// class's wrapper.
template <> void ActionDbUpdate<Shared::DbActionPlayerTradeBuilding>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPlayerTradeBuilding> : DbUpdateSide<Shared::DbActionPlayerTradeBuilding> {};

template <> void ActionDbUpdate<Shared::DbActionPlayerRelocation>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPlayerRelocation> : DbUpdateSide<Shared::DbActionPlayerRelocation> {};

template <> void ActionDbUpdate<Shared::DbActionPlayerStatistics>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPlayerStatistics> : DbUpdateSide<Shared::DbActionPlayerStatistics> {};

template <> void ActionDbUpdate<Shared::DbActionPlayerLogbookAdd>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPlayerLogbookAdd> : DbUpdateSide<Shared::DbActionPlayerLogbookAdd> {};

template <> void ActionDbUpdate<Shared::DbActionPlayerLogbookRemove>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPlayerLogbookRemove> : DbUpdateSide<Shared::DbActionPlayerLogbookRemove> {};

template <> void ActionDbUpdate<Shared::DbActionPlayerFamilyDeath>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPlayerFamilyDeath> : DbUpdateSide<Shared::DbActionPlayerFamilyDeath> {};

template <> void ActionDbUpdate<Shared::DbActionPlayerConvoyToSlot>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPlayerConvoyToSlot> : DbUpdateSide<Shared::DbActionPlayerConvoyToSlot> {};

template <> void ActionDbUpdate<Shared::DbActionUpgradeTower>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionUpgradeTower> : DbUpdateSide<Shared::DbActionUpgradeTower> {};

// The side holds no data and is never made into an object here; its members are static and are
// reached through the type.
template <> void ActionDbUpdate<Shared::DbActionMissionCreate>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionMissionCreate> : DbUpdateSide<Shared::DbActionMissionCreate> {};

template <> void ActionDbUpdate<Shared::DbActionMissionDestroy>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionMissionDestroy> : DbUpdateSide<Shared::DbActionMissionDestroy> {};

template <> void ActionDbUpdate<Shared::DbActionMissionDone>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionMissionDone> : DbUpdateSide<Shared::DbActionMissionDone> {};

template <> void ActionDbUpdate<Shared::DbActionHideoutDestroy>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionHideoutDestroy> : DbUpdateSide<Shared::DbActionHideoutDestroy> {};

// Giving one of these classes a value to carry across the shared change takes a DbUpdateRecord
// specialisation above the class's first line here, as for the road split.
template <> void ActionDbUpdate<Shared::DbActionPirateCreate>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPirateCreate> : DbUpdateSide<Shared::DbActionPirateCreate> {};

template <> void ActionDbUpdate<Shared::DbActionPirateDestroy>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPirateDestroy> : DbUpdateSide<Shared::DbActionPirateDestroy> {};

template <> void ActionDbUpdate<Shared::DbActionPirateClanRespawn>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionPirateClanRespawn> : DbUpdateSide<Shared::DbActionPirateClanRespawn> {};

template <> void ActionDbUpdate<Shared::DbActionClanToHistory>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionClanToHistory> : DbUpdateSide<Shared::DbActionClanToHistory> {};

// A class that needs no reaction still needs a body once it is listed, if only one that calls
// apply.
template <> void ActionDbUpdate<Shared::DbActionWorldStatistics>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionWorldStatistics> : DbUpdateSide<Shared::DbActionWorldStatistics> {};

template <> void ActionDbUpdate<Shared::DbActionWorldChronicle>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionWorldChronicle> : DbUpdateSide<Shared::DbActionWorldChronicle> {};

// A further wrapped class needs four things: a pair like this one, a body for execute, an entry in
// the DbUpdates list and a higher count in the static_assert beside it.
template <> void ActionDbUpdate<Shared::DbActionWorldChroniclePlayer>::execute(Shared::ActionContext&);
template <>
struct ClientSide<Shared::DbActionWorldChroniclePlayer> : DbUpdateSide<Shared::DbActionWorldChroniclePlayer> {};

} // namespace Client
