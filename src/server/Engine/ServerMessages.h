#pragma once
// The messages the game logic posts on the server's own message queue, for the mission logics
// and other listeners; they never reach the clients. Each is a Core::Message whose id is the
// server's message type 9, a code byte and (for a mission's own messages) a dynamic number; every
// record a message names is held until the last listener lets the message go.
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "core/RefPtr.h"
#include "database/Data.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/Flotsam.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"

#include <concepts>
#include <cstdint>

namespace Database {
class Building;
class Office;
class Ship;
class Sovereign;
class World;
} // namespace Database

namespace Server {

class ServerData;

// The type byte of every server-queue message.
inline constexpr std::uint8_t kServerMessageType = 9;

// The codes of the server-queue messages, one list for all senders: a listener tells the messages
// apart by the code alone.
enum class MessageCode : std::uint8_t {
    TownBlockaded = 0,         // about a town: a convoy blockades it
    TownContentment = 1,       // about a town: its people's contentment level changed; value 0
    TownFamine = 2,            // about a town: a famine began; value 0
    TownRankRaised = 3,        // about a town: it rose in rank; value 0
    MissionTimer = 4,          // about a mission: its logic's timer ran out; value the timer's value
    MissionUserAction = 5,     // MsgMissionUserAction
    TraderOpenedTown = 6,      // about a trader: its client opened a town; value the town's id
    PlayerTrade = 7,           // MsgPlayerTrade
    TraderOpenedConvoy = 8,    // about a trader: its client opened a convoy; value its id, -1 none
    TraderMoneyChanged = 9,    // about a player trader: its money changed; value 0
    TraderRankRose = 10,       // about a player trader: its rank rose; value 0
    GuildPrivilegeBought = 11, // about a player trader: it bought a guild privilege; value the privilege
    ReputationRecomputed = 12, // about a trader: its reputation in a town; value the town's id
    TraderCandidate = 13,      // about a trader: it stands for election in a town; value the town's id
    TraderBecameMayor = 14,    // about a trader: it became a town's mayor; value the town's id
    ShipTransferred = 15,      // about a ship: it changed convoy
    ShipTraded = 16,           // about a ship: it was sold to or bought from a shipyard
    ShipCreated = 17,          // about a ship: it was made
    ShipBuilt = 18,            // about a player's ship: its construction is finished
    ConvoyCreated = 19,        // about a convoy: it was made
    ConvoyDestroyed = 20,      // about a convoy: it is gone
    ConvoyAtHideout = 21,      // about a player's convoy: it reached a hideout whose pirate is in full standing
    RouteCircuitDone = 22,     // about a convoy: it came round its trade route once more
    ConvoyDefeated = 23,       // MsgConvoyDefeated
    ConvoyIntoPort = 24,       // about a convoy: it entered a port
    BuildingStarted = 25,      // about a building: its construction began
    BuildingFinished = 26,     // about a building: it is finished
    BuildingRemoved = 27,      // MsgBuildingRemoved
    OfficeAnnounced = 28,      // about an office: a player's announced office was made
    StoreKeeperHired = 29,     // about an office: it hired a store keeper; value 0
    SovereignRatioChanged = 30, // about a sovereign: a town battle moved its ratio; value 128
    TreasureMap = 31,          // MsgTreasureMap
    TreasureFound = 32,        // MsgTreasureFound
};

// The id of a server-queue message of the code; a mission's own messages add its dynamic number.
constexpr std::uint32_t serverMessageId(MessageCode code, std::uint16_t dynamicNumber = 0)
{
    return Core::MessageId(kServerMessageType, static_cast<std::uint8_t>(code), dynamicNumber);
}

// Posts the message on the server's queue and lets the poster's reference go: the queue holds its
// own until every listener has had the message. Null is ignored.
void post(ServerData& server, const Core::Message* message);

// What every message about one record holds: the code, a value and the record. All record classes
// share this one destruction.
class ObjectMessageBase : public Core::Message {
public:
    MessageCode code() const { return static_cast<MessageCode>(static_cast<std::uint8_t>(id() >> 8)); }
    std::int32_t value() const { return m_value; }
    Database::Data* recordData() const { return m_record.get(); }

protected:
    ObjectMessageBase(MessageCode code, Database::Data* record, std::int32_t value, std::uint16_t dynamicNumber)
        : Core::Message(serverMessageId(code, dynamicNumber)), m_value(value), m_record(record)
    {
    }

private:
    std::int32_t m_value;
    Core::RefPtr<Database::Data> m_record;
};

// The record classes there are messages about.
template <class T>
concept ObjectMessageRecord =
    std::same_as<T, Database::Trader> || std::same_as<T, Database::Office> || std::same_as<T, Database::Sovereign> ||
    std::same_as<T, Database::Convoy> || std::same_as<T, Database::Town> || std::same_as<T, Database::Ship> ||
    std::same_as<T, Database::Mission> || std::same_as<T, Database::Building> || std::same_as<T, Database::World>;

// A message about one record (a ship made, a convoy gone, a trader's money changed ...). A message
// for one mission's logic alone carries that logic's dynamic number.
template <ObjectMessageRecord T>
class ObjectMessage final : public ObjectMessageBase {
public:
    ObjectMessage(MessageCode code, T* record, std::int32_t value = 0, std::uint16_t dynamicNumber = 0)
        : ObjectMessageBase(code, record, value, dynamicNumber)
    {
    }

    T* record() const { return static_cast<T*>(recordData()); }
};

// A trade of a player's: bought or sold, by the player's own request or by an automatic trade.
class MsgPlayerTrade final : public Core::Message {
public:
    static constexpr std::uint32_t kId = serverMessageId(MessageCode::PlayerTrade);
    static constexpr std::uint8_t kBuy = 0;
    static constexpr std::uint8_t kSell = 1;

    MsgPlayerTrade(Database::Trader* trader, Database::Town* town, std::int32_t good, std::int32_t amount,
                   std::uint8_t direction, bool manual)
        : Core::Message(kId), m_trader(trader), m_town(town), m_good(good), m_amount(amount), m_direction(direction),
          m_manual(manual ? 1 : 0)
    {
    }

    Database::Trader* trader() const { return m_trader.get(); }
    Database::Town* town() const { return m_town.get(); }
    std::int32_t good() const { return m_good; }
    std::int32_t amount() const { return m_amount; }
    std::uint8_t direction() const { return m_direction; }
    // 1 for the player's own trade request, 0 for an automatic trade.
    std::uint8_t manual() const { return m_manual; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::int32_t m_good;
    std::int32_t m_amount;
    std::uint8_t m_direction;
    std::uint8_t m_manual;
};

// A player's action in a mission's dialog, for the logic of that mission only: its dynamic number
// is in the id.
class MsgMissionUserAction final : public Core::Message {
public:
    static constexpr std::uint32_t idFor(std::uint16_t dynamicNumber)
    {
        return serverMessageId(MessageCode::MissionUserAction, dynamicNumber);
    }

    // The three values in the order of the player's request.
    MsgMissionUserAction(std::uint16_t dynamicNumber, Database::Mission* mission, std::int32_t first,
                         std::int32_t second, std::uint8_t third)
        : Core::Message(idFor(dynamicNumber)), m_mission(mission), m_first(first), m_second(second), m_third(third)
    {
    }

    Database::Mission* mission() const { return m_mission.get(); }
    std::int32_t first() const { return m_first; }
    std::int32_t second() const { return m_second; }
    std::uint8_t third() const { return m_third; }

private:
    Core::RefPtr<Database::Mission> m_mission;
    std::int32_t m_first;
    std::int32_t m_second;
    std::uint8_t m_third;
};

// A building was taken down. It carries the building's id and type rather than the building,
// which is on its way out.
class MsgBuildingRemoved final : public Core::Message {
public:
    static constexpr std::uint32_t kId = serverMessageId(MessageCode::BuildingRemoved);

    MsgBuildingRemoved(std::uint32_t buildingId, std::uint8_t buildingType, Database::Trader* owner)
        : Core::Message(kId), m_buildingId(buildingId), m_buildingType(buildingType), m_owner(owner)
    {
    }

    std::uint32_t buildingId() const { return m_buildingId; }
    std::uint8_t buildingType() const { return m_buildingType; }
    Database::Trader* owner() const { return m_owner.get(); }

private:
    std::uint32_t m_buildingId;
    std::uint8_t m_buildingType;
    Core::RefPtr<Database::Trader> m_owner;
};

// A convoy beaten at sea, with both sides' owners by id and kind, taken when the message is made:
// a convoy without an owner (or no convoy) gives id -1 and kind 6.
class MsgConvoyDefeated final : public Core::Message {
public:
    static constexpr std::uint32_t kId = serverMessageId(MessageCode::ConvoyDefeated);
    static constexpr std::int32_t kNoOwnerId = -1;
    static constexpr std::uint32_t kNoOwnerKind = 6;

    MsgConvoyDefeated(Database::Convoy* defeated, Database::Convoy* victor);

    Database::Convoy* defeated() const { return m_defeated.get(); }
    Database::Convoy* victor() const { return m_victor.get(); }
    std::int32_t defeatedOwnerId() const { return m_defeatedOwnerId; }
    std::int32_t victorOwnerId() const { return m_victorOwnerId; }
    std::uint32_t defeatedOwnerKind() const { return m_defeatedOwnerKind; }
    std::uint32_t victorOwnerKind() const { return m_victorOwnerKind; }

private:
    Core::RefPtr<Database::Convoy> m_defeated;
    Core::RefPtr<Database::Convoy> m_victor;
    std::int32_t m_defeatedOwnerId;
    std::int32_t m_victorOwnerId;
    std::uint32_t m_defeatedOwnerKind;
    std::uint32_t m_victorOwnerKind;
};

// A treasure map came to a trader without a mission being made of it.
class MsgTreasureMap final : public Core::Message {
public:
    static constexpr std::uint32_t kId = serverMessageId(MessageCode::TreasureMap);

    MsgTreasureMap(Database::Trader* trader, std::uint8_t mapNumber)
        : Core::Message(kId), m_trader(trader), m_mapNumber(mapNumber)
    {
    }

    Database::Trader* trader() const { return m_trader.get(); }
    std::uint8_t mapNumber() const { return m_mapNumber; }

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_mapNumber;
};

// A player's convoy picked up a find at sea that holds a treasure. The find's id is taken when the
// message is made (0 without a find), as the find goes once it is picked up.
class MsgTreasureFound final : public Core::Message {
public:
    static constexpr std::uint32_t kId = serverMessageId(MessageCode::TreasureFound);

    MsgTreasureFound(Database::Convoy* convoy, Database::Flotsam* find)
        : Core::Message(kId), m_convoy(convoy), m_find(find), m_findId(find != nullptr ? find->id() : 0)
    {
    }

    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Flotsam* find() const { return m_find.get(); }
    std::uint32_t findId() const { return m_findId; }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Flotsam> m_find;
    std::uint32_t m_findId;
};

} // namespace Server
