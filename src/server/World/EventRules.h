/*
 * Binds each kind of event to its rule at compile time. A logic event finds its rule by the
 * owner's record type and a kind number, a stored event by the owner's type and the class of its
 * record. The rules share their two signatures: server data and owner first, then for a stored
 * event the record itself or for a logic event a plain number. A specialisation has to be declared
 * before the first use that would instantiate the primary template, or the program is ill-formed
 * and the compiler need not report it. A new event therefore needs its declaration here before
 * code can queue it.
 */
#pragma once
// The rules behind the events over records that the server builds: one specialisation of
// runLogicEvent per logic event kind and one of runStoredEvent per stored event class. Code that
// makes such an event includes this header, so every use sees the rule's declaration.
#include "server/Engine/DbEvent.h"
#include "server/Engine/LogicEvent.h"

#include <cstdint>

namespace Database {
// Forward declarations are enough, as the classes appear below only as template arguments and
// reference parameters. A source file that touches a record's members has to include that record's
// own header.
class Convoy;
class EventHideoutRaid;
class EventMissionIdle;
class EventMissionTimer;
class EventTownElection;
class EventTownFire;
class EventTownMenace;
class EventTownPetition;
class EventTownPoorRelief;
class EventTownStatus;
class EventTownStoreKeeper;
class EventTownUpgrade;
class EventWorldBunteKuh;
class EventWorldDiscovery;
class EventWorldEldermanEvent;
class EventWorldElection;
class EventWorldExpedition;
class EventWorldImport;
class EventWorldPirateClanRespawn;
class EventWorldResearch;
class EventWorldShipCreation;
class EventWorldTrekAttack;
class EventWorldWeather;
class Flotsam;
class Hideout;
class Mission;
class Office;
class Ship;
class Town;
class Trader;
class World;
} // namespace Database

namespace Server {

// Logic events by kind.
inline constexpr std::uint32_t kTownDaily = 23;
// The number is a template argument, so this kind means runLogicEvent<Database::Town, 24>. Two
// kinds of one owner with the same number would name the same specialisation, and their two bodies
// would collide.
inline constexpr std::uint32_t kTownBattle = 24;
// The numbers jump from 24 to 27, so they are not dense and do not suit a table indexed from 23.
inline constexpr std::uint32_t kConvoyPursuit = 27;
inline constexpr std::uint32_t kConvoyEscort = 28;
inline constexpr std::uint32_t kConvoyRepairAtSea = 29;
inline constexpr std::uint32_t kOfficeReview = 30;
inline constexpr std::uint32_t kShipConstruction = 31;
inline constexpr std::uint32_t kWorldShipDemand = 32;
inline constexpr std::uint32_t kWorldBusinessFounding = 33;
inline constexpr std::uint32_t kWorldSovereigns = 34;
inline constexpr std::uint32_t kWorldGoodsDecay = 35;
inline constexpr std::uint32_t kWorldStatistics = 36;
inline constexpr std::uint32_t kWorldDailyTasks = 37;
inline constexpr std::uint32_t kWorldEldermanTrigger = 38;
inline constexpr std::uint32_t kFlotsamExpiry = 39;
inline constexpr std::uint32_t kHideoutUpdate = 40;
inline constexpr std::uint32_t kTraderDaily = 41;
inline constexpr std::uint32_t kTraderStartUp = 42;
// Belongs to the world although it follows the trader kinds: the owner comes from the template
// argument beside the number, not from a range of numbers.
inline constexpr std::uint32_t kWorldTownTraderRanks = 43;

// A full specialisation is an ordinary function, not a template. As it is not inline, its body may
// stand in one source file only, or the linker finds it twice. The kind does not occur among the
// parameter types, so a call has to spell it out.
template <>
std::uint32_t runLogicEvent<Database::Town, kTownDaily>(ServerData&, Database::Town&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::Town, kTownBattle>(ServerData&, Database::Town&, std::uint32_t);
// The three convoy rules have the same parameter list and differ in the number alone. A call with
// the wrong convoy constant still compiles and runs another rule.
template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyPursuit>(ServerData&, Database::Convoy&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyEscort>(ServerData&, Database::Convoy&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyRepairAtSea>(ServerData&, Database::Convoy&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::Office, kOfficeReview>(ServerData&, Database::Office&, std::uint32_t);
// The pair has to match as a whole: kind 31 with an owner other than Ship does not reach this rule
// but names a different specialisation of the primary template.
template <>
std::uint32_t runLogicEvent<Database::Ship, kShipConstruction>(ServerData&, Database::Ship&, std::uint32_t);
// The world owns kinds 32 to 38 and 43, all with this signature.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldShipDemand>(ServerData&, Database::World&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::World, kWorldBusinessFounding>(ServerData&, Database::World&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::World, kWorldSovereigns>(ServerData&, Database::World&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::World, kWorldGoodsDecay>(ServerData&, Database::World&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::World, kWorldStatistics>(ServerData&, Database::World&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::World, kWorldDailyTasks>(ServerData&, Database::World&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::World, kWorldEldermanTrigger>(ServerData&, Database::World&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::World, kWorldTownTraderRanks>(ServerData&, Database::World&, std::uint32_t);
// The owner comes as a non-const reference, so a rule may change the record, and the caller needs
// a live one to bind to it.
template <>
std::uint32_t runLogicEvent<Database::Flotsam, kFlotsamExpiry>(ServerData&, Database::Flotsam&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::Hideout, kHideoutUpdate>(ServerData&, Database::Hideout&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::Trader, kTraderDaily>(ServerData&, Database::Trader&, std::uint32_t);
template <>
std::uint32_t runLogicEvent<Database::Trader, kTraderStartUp>(ServerData&, Database::Trader&, std::uint32_t);

// For stored events a class takes the place of the number. The record is passed as a non-const
// reference as well, so a rule can write its outcome or next due step into it.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownStatus>(ServerData&, Database::Town&,
                                                                        Database::EventTownStatus&);
// schedule<Town, EventTownElection> in EventSendActions.cpp queues a DbEvent of this same pair. A
// further town class needs both a declaration here and a case in the switch there.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownElection>(ServerData&, Database::Town&,
                                                                          Database::EventTownElection&);
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownUpgrade>(ServerData&, Database::Town&,
                                                                         Database::EventTownUpgrade&);
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownStoreKeeper>(ServerData&, Database::Town&,
                                                                             Database::EventTownStoreKeeper&);
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownPetition>(ServerData&, Database::Town&,
                                                                          Database::EventTownPetition&);
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownPoorRelief>(ServerData&, Database::Town&,
                                                                            Database::EventTownPoorRelief&);
// The switch that follows a town event's creation has no case for this class, so its events do not
// enter the queue by that way.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownFire>(ServerData&, Database::Town&,
                                                                      Database::EventTownFire&);
// A menace made through the town create action already holds a random number in its value when it
// enters the queue.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownMenace>(ServerData&, Database::Town&,
                                                                        Database::EventTownMenace&);
template <>
std::uint32_t runStoredEvent<Database::Hideout, Database::EventHideoutRaid>(ServerData&, Database::Hideout&,
                                                                            Database::EventHideoutRaid&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldElection>(ServerData&, Database::World&,
                                                                            Database::EventWorldElection&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldImport>(ServerData&, Database::World&,
                                                                          Database::EventWorldImport&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldWeather>(ServerData&, Database::World&,
                                                                           Database::EventWorldWeather&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldPirateClanRespawn>(
    ServerData&, Database::World&, Database::EventWorldPirateClanRespawn&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldBunteKuh>(ServerData&, Database::World&,
                                                                            Database::EventWorldBunteKuh&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldShipCreation>(ServerData&, Database::World&,
                                                                               Database::EventWorldShipCreation&);
// The stage functions in Expeditions.cpp write a new due step into this record: 2 steps after the
// arrival, 128 after the return, and 0 at the end.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldExpedition>(ServerData&, Database::World&,
                                                                              Database::EventWorldExpedition&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldDiscovery>(ServerData&, Database::World&,
                                                                             Database::EventWorldDiscovery&);
// A record made through the world create action holds the research index that was current at that
// moment, not the one current when the rule runs.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldResearch>(ServerData&, Database::World&,
                                                                            Database::EventWorldResearch&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldEldermanEvent>(
    ServerData&, Database::World&, Database::EventWorldEldermanEvent&);
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldTrekAttack>(ServerData&, Database::World&,
                                                                              Database::EventWorldTrekAttack&);
// The mission manager schedules these when a mission's logic starts a timer or a mission ends.
template <>
std::uint32_t runStoredEvent<Database::Mission, Database::EventMissionTimer>(ServerData&, Database::Mission&,
                                                                             Database::EventMissionTimer&);
// Owned by the world, while the mission timer above is owned by its mission. An idle event queued
// with a Mission as owner would not match this rule.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventMissionIdle>(ServerData&, Database::World&,
                                                                          Database::EventMissionIdle&);

} // namespace Server
