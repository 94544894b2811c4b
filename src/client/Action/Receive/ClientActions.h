/*
 * Builds the compile-time table that ties each action number of the server's stream to the class
 * the client makes for it. The rows of the shared table take their side from ClientSide through
 * Sides, and Extended then appends rows whose ClientRow names OwnSide directly, so those classes
 * need no ClientSide of their own. The sides given here are for shared classes used unchanged; the
 * others come in with the included headers. A specialisation has to be seen before the table first
 * instantiates it, which is why they stand above the alias.
 */
#pragma once
// The client's table of the server's stream: every row of the shared table with the client's side
// of its class (ClientSide.h), then the numbers that only the client's classes read.
#include "client/Action/Receive/ActionConvoyBlockade.h"
#include "client/Action/Receive/ActionConvoyCreate.h"
#include "client/Action/Receive/ActionConvoyDefence.h"
#include "client/Action/Receive/ActionConvoyDestroy.h"
#include "client/Action/Receive/ActionConvoyIntoPort.h"
#include "client/Action/Receive/ActionConvoyMove.h"
#include "client/Action/Receive/ActionConvoyMoveVia.h"
#include "client/Action/Receive/ActionConvoySwapCaptains.h"
#include "client/Action/Receive/ActionDbUpdate.h"
#include "client/Action/Receive/ActionGameEnd.h"
#include "client/Action/Receive/ActionMessageBuildingUpgrade.h"
#include "client/Action/Receive/ActionMessageMissionDialog.h"
#include "client/Action/Receive/ActionMessageRival.h"
#include "client/Action/Receive/ActionMessageScenarioEnds.h"
#include "client/Action/Receive/ActionMessageSeaMapUpdate.h"
#include "client/Action/Receive/ActionMessageSelectionFailed.h"
#include "client/Action/Receive/ActionMessageUserMessage.h"
#include "client/Action/Receive/ActionMessageVideo.h"
#include "client/Action/Receive/ActionNetChat.h"
#include "client/Action/Receive/ActionNetClient.h"
#include "client/Action/Receive/ActionNetKick.h"
#include "client/Action/Receive/ActionNetServer.h"
#include "client/Action/Receive/ActionNetServerInfo.h"
#include "client/Action/Receive/ActionReplyConvoyContent.h"
#include "client/Action/Receive/ActionReplyTrekContent.h"
#include "client/Action/Receive/ActionReplyWorldinfo.h"
#include "client/Action/Receive/ActionSeaBattleReceiveShipFire.h"
#include "client/Action/Receive/ActionSeaBattleSelectShip.h"
#include "client/Action/Receive/ActionSv2ClAutoTrade.h"
#include "client/Action/Receive/ActionSv2ClBuildingDestroy.h"
#include "client/Action/Receive/ActionSv2ClBuildingRemove.h"
#include "client/Action/Receive/ActionSv2ClEventEldermanEventCreate.h"
#include "client/Action/Receive/ActionSv2ClEventEldermanEventUpdate.h"
#include "client/Action/Receive/ActionSv2ClEventExpeditionCreate.h"
#include "client/Action/Receive/ActionSv2ClEventExpeditionPosition.h"
#include "client/Action/Receive/ActionSv2ClEventWorldDestroy.h"
#include "client/Action/Receive/ActionSv2ClHideoutTransfer.h"
#include "client/Action/Receive/ActionSv2ClMissionUpdate.h"
#include "client/Action/Receive/ActionSv2ClShipScrap.h"
#include "client/Action/Receive/ActionSv2ClShipTrade.h"
#include "client/Action/Receive/ActionSv2ClShipTransfer.h"
#include "client/Action/Receive/ActionSv2ClTownCreateTown.h"
#include "client/Action/Receive/ActionSv2ClTrekArrive.h"
#include "client/Action/Receive/ActionSv2ClTrekBattleCreate.h"
#include "client/Action/Receive/ActionSv2ClTrekBattleDestroy.h"
#include "client/Action/Receive/ActionSv2ClTrekCreate.h"
#include "client/Action/Receive/ActionSv2ClTrekDestroy.h"
#include "client/Action/Receive/ActionSv2ClTrekRename.h"
#include "client/Action/Receive/ActionSv2ClTrekSend.h"
#include "client/Action/Receive/ActionSv2ClTrekTarget.h"
#include "client/Action/Receive/ActionSync.h"
#include "client/Action/Receive/ActionSyncWorld.h"
#include "client/Action/Receive/ActionSyncWorldCitizen.h"
#include "client/Action/Receive/ActionSyncWorldProduction.h"
#include "client/Action/Receive/ActionSystem.h"
#include "client/Action/Receive/ClientSide.h"
#include "shared/DbAction/SharedActions.h"

namespace Client {

// The shared classes that the client applies as they are: the change and nothing more.
template <>
struct ClientSide<Shared::DbActionShipDestroy> : AsItIsSide<Shared::DbActionShipDestroy> {};
// With one argument kNeeds stays None, so the action runs without the client's sea map.
// AsItIsSide::make ignores the ClientData pointer and returns new T(), so a class listed this way
// needs a default constructor.
template <>
struct ClientSide<Shared::DbActionFollowConvoy> : AsItIsSide<Shared::DbActionFollowConvoy> {};
// The second argument sets kContext to SeaMap, which makes hasSeaMap true for this class. Dropping
// it would still compile, but the action would then execute without the sea map.
template <>
struct ClientSide<Shared::DbActionConvoyStop> : AsItIsSide<Shared::DbActionConvoyStop, ReceiveContext::SeaMap> {};
// SeaMap is the one context besides None that a shared class may name here. Client or
// ClientAndSeaMap would fail the static_assert in AsItIsSide, as nothing hands the object a
// client.
template <>
struct ClientSide<Shared::DbActionConvoyEvade> : AsItIsSide<Shared::DbActionConvoyEvade, ReceiveContext::SeaMap> {};
// To give such a class a client reaction, replace this specialisation with another kind of side. A
// second one beside it for the same class would be a redefinition and would not compile.
template <>
struct ClientSide<Shared::DbActionConvoyPirateAi> : AsItIsSide<Shared::DbActionConvoyPirateAi> {};
template <>
struct ClientSide<Shared::DbActionConvoyReleaseAi> : AsItIsSide<Shared::DbActionConvoyReleaseAi> {};
// The kind is SideKind::Shared, so applying this action changes the records and nothing on the
// client reacts to it through this row.
template <>
struct ClientSide<Shared::DbActionConvoyBattleReport> : AsItIsSide<Shared::DbActionConvoyBattleReport> {};
// No sea map is handed to this one, unlike the stop and evade actions above and the map entry
// below, so its execute cannot count on having one.
template <>
struct ClientSide<Shared::DbActionConvoyTargetPos> : AsItIsSide<Shared::DbActionConvoyTargetPos> {};
// Needs the sea map as well as the records, hence the explicit context in place of the default.
template <>
struct ClientSide<Shared::DbActionConvoyEnterMapAt>
    : AsItIsSide<Shared::DbActionConvoyEnterMapAt, ReceiveContext::SeaMap> {};
// The four captain actions from here on work on records alone and keep the default context. The
// swap of captains is not among them: the client has a class of its own for that, included above.
template <>
struct ClientSide<Shared::DbActionCreateCaptain> : AsItIsSide<Shared::DbActionCreateCaptain> {};
template <>
struct ClientSide<Shared::DbActionTransferCaptain> : AsItIsSide<Shared::DbActionTransferCaptain> {};
template <>
struct ClientSide<Shared::DbActionDeleteCaptain> : AsItIsSide<Shared::DbActionDeleteCaptain> {};
template <>
struct ClientSide<Shared::DbActionCaptainUpdateSkill> : AsItIsSide<Shared::DbActionCaptainUpdateSkill> {};
// The seven town actions from here to DbActionTownMapPredefRemove all keep the default context, so
// none of them gets the sea map.
template <>
struct ClientSide<Shared::DbActionTownCreateStaticTrader> : AsItIsSide<Shared::DbActionTownCreateStaticTrader> {};
template <>
struct ClientSide<Shared::DbActionTownCreateShipYard> : AsItIsSide<Shared::DbActionTownCreateShipYard> {};
template <>
struct ClientSide<Shared::DbActionTownCreateBalance> : AsItIsSide<Shared::DbActionTownCreateBalance> {};
// Creating and removing are separate classes with separate sides. A change to the context or kind
// of one does not carry over to its counterpart.
template <>
struct ClientSide<Shared::DbActionTownRemoveBalance> : AsItIsSide<Shared::DbActionTownRemoveBalance> {};
template <>
struct ClientSide<Shared::DbActionTownSovereignAdd> : AsItIsSide<Shared::DbActionTownSovereignAdd> {};
template <>
struct ClientSide<Shared::DbActionTownMapPredefAdd> : AsItIsSide<Shared::DbActionTownMapPredefAdd> {};
template <>
struct ClientSide<Shared::DbActionTownMapPredefRemove> : AsItIsSide<Shared::DbActionTownMapPredefRemove> {};
// A storm is created with the sea map at hand. The context belongs to this class alone and says
// nothing about other DbActionGame classes, several of which keep None.
template <>
struct ClientSide<Shared::DbActionGameStormCreate>
    : AsItIsSide<Shared::DbActionGameStormCreate, ReceiveContext::SeaMap> {};
// Creating flotsam takes the sea map, while the timer action that follows does not. Code shared by
// the two must therefore cope with a context that has no sea map.
template <>
struct ClientSide<Shared::DbActionGameFlotsamCreate>
    : AsItIsSide<Shared::DbActionGameFlotsamCreate, ReceiveContext::SeaMap> {};
template <>
struct ClientSide<Shared::DbActionGameFlotsamTimer> : AsItIsSide<Shared::DbActionGameFlotsamTimer> {};
template <>
struct ClientSide<Shared::DbActionGameActivity> : AsItIsSide<Shared::DbActionGameActivity> {};
template <>
struct ClientSide<Shared::DbActionGameModeChange> : AsItIsSide<Shared::DbActionGameModeChange> {};
// The three player actions are made without the client, so they cannot reach the GUI through a
// ClientData pointer the way the SystemAction classes do.
template <>
struct ClientSide<Shared::DbActionPlayerCreate> : AsItIsSide<Shared::DbActionPlayerCreate> {};
template <>
struct ClientSide<Shared::DbActionPlayerWedding> : AsItIsSide<Shared::DbActionPlayerWedding> {};
template <>
struct ClientSide<Shared::DbActionPlayerNewChild> : AsItIsSide<Shared::DbActionPlayerNewChild> {};
// This reply and the next are taken as plain record changes, whereas the convoy and trek content
// replies have client classes among the headers above.
template <>
struct ClientSide<Shared::DbActionReplyConvoySpeed> : AsItIsSide<Shared::DbActionReplyConvoySpeed> {};
template <>
struct ClientSide<Shared::DbActionReplyConvoyState> : AsItIsSide<Shared::DbActionReplyConvoyState> {};
template <>
struct ClientSide<Shared::DbActionEventTownCreate> : AsItIsSide<Shared::DbActionEventTownCreate> {};
template <>
struct ClientSide<Shared::DbActionEventTownDestroy> : AsItIsSide<Shared::DbActionEventTownDestroy> {};
// Only the creation of a world event is taken as it is here; for its destruction a client header
// is included above.
template <>
struct ClientSide<Shared::DbActionEventWorldCreate> : AsItIsSide<Shared::DbActionEventWorldCreate> {};
// For expeditions the split is the other way round: the destruction is plain, while creation and
// position have client headers above.
template <>
struct ClientSide<Shared::DbActionEventExpeditionDestroy> : AsItIsSide<Shared::DbActionEventExpeditionDestroy> {};
template <>
struct ClientSide<Shared::DbActionEventExpeditionTrade> : AsItIsSide<Shared::DbActionEventExpeditionTrade> {};
// The only one of the five expedition actions listed here that names the sea map. The others,
// destroy, trade, info and discover, run with None.
template <>
struct ClientSide<Shared::DbActionEventExpeditionReturn>
    : AsItIsSide<Shared::DbActionEventExpeditionReturn, ReceiveContext::SeaMap> {};
template <>
struct ClientSide<Shared::DbActionEventExpeditionInfo> : AsItIsSide<Shared::DbActionEventExpeditionInfo> {};
template <>
struct ClientSide<Shared::DbActionEventExpeditionDiscover> : AsItIsSide<Shared::DbActionEventExpeditionDiscover> {};
template <>
struct ClientSide<Shared::DbActionEventWorldTrekAttackCreate>
    : AsItIsSide<Shared::DbActionEventWorldTrekAttackCreate> {};
// Creating a hideout needs the sea map; the blockade after it does not. The hideout transfer has a
// client header of its own.
template <>
struct ClientSide<Shared::DbActionHideoutCreate> : AsItIsSide<Shared::DbActionHideoutCreate, ReceiveContext::SeaMap> {};
template <>
struct ClientSide<Shared::DbActionHideoutBlockade> : AsItIsSide<Shared::DbActionHideoutBlockade> {};
template <>
struct ClientSide<Shared::DbActionWorldChronicleCheck> : AsItIsSide<Shared::DbActionWorldChronicleCheck> {};
// Last of the sides given here. A further shared class taken unchanged belongs in this list, above
// ClientRow and the table, and needs SeaMap spelled out if its execute uses the map.
template <>
struct ClientSide<Shared::DbActionWorldUpdateUniversities> : AsItIsSide<Shared::DbActionWorldUpdateUniversities> {};

// A number beyond the shared table, with the client's own class of it.
template <class C>
struct ClientRow : Shared::ActionRow<C> {
    using Side = OwnSide<C>;
};

using ClientSv2ClActions = Shared::SharedSv2ClActions::Sides<ClientSide>::Extended<
    ClientRow<ActionGameEnd>,
    ClientRow<ActionSeaBattleReceiveShipFire>,
    ClientRow<ActionSeaBattleSelectShip>,
    ClientRow<ActionMessageBuildingUpgrade>,
    ClientRow<ActionMessageMissionDialog>,
    ClientRow<ActionMessageUserMessage>,
    ClientRow<ActionMessageVideo>,
    ClientRow<ActionMessageRival>,
    ClientRow<ActionMessageSelectionFailed>,
    ClientRow<ActionMessageScenarioEnds>,
    ClientRow<ActionMessageSeaMapUpdate>,
    ClientRow<ActionSyncWorld>,
    ClientRow<ActionSyncWorldCitizen>,
    ClientRow<ActionSyncWorldProduction>,
    ClientRow<ActionSync>,
    ClientRow<ActionSystemPauseNOACTION>,
    ClientRow<ActionSystemPause>,
    ClientRow<ActionSystemSpeed>,
    ClientRow<ActionSystemLink>,
    ClientRow<ActionSystemTime>,
    ClientRow<ActionSystemSaved>,
    ClientRow<ActionSystemFailure>,
    ClientRow<ActionSv2ClMissionUpdate>>;

} // namespace Client
