#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <type_traits>

namespace Database {
class Building;
class Convoy;
class DecoObject;
class Flotsam;
class Projectile;
class RoadSpline;
class SeaBattle;
class SeaBattleShip;
class Ship;
class Storm;
class Town;
class TownBattle;
class Trek;
class TrekBattle;
class World;
} // namespace Database

namespace Client {

// Tells the views that a record they show changed: posted to the client's message queue, whose
// listeners subscribe to the ids of the record kinds they draw. K tells apart messages about
// one record type that different listeners want; the id is (K << 8) | 9. The record type must
// be complete where a message is made.
template <class X, std::uint8_t K>
class MessageDatasetUpdate : public Core::Message {
public:
    static constexpr Core::MessageId kId{9, K};
    static constexpr bool kRecordFirstWithValue =
        (std::is_same_v<X, Database::RoadSpline> && K == 6) || (std::is_same_v<X, Database::Town> && K == 10);
    static constexpr bool kRecordFirstWithoutValue = std::is_same_v<X, Database::Flotsam> && K == 4;

    // Holds a reference to the record (none allowed) until the message goes.
    MessageDatasetUpdate(std::uint32_t changeKind, X* record, std::uint32_t value)
        : Core::Message(kId), m_changeKind(changeKind), m_record(record), m_value(value)
    {
    }

    // The road and wall reactions name the record first: road splines and the town's roads with
    // a value, flotsam without one (0).
    MessageDatasetUpdate(X* record, std::uint32_t changeKind, std::uint32_t value)
        requires(kRecordFirstWithValue)
        : MessageDatasetUpdate(changeKind, record, value)
    {
    }
    MessageDatasetUpdate(X* record, std::uint32_t changeKind)
        requires(kRecordFirstWithoutValue)
        : MessageDatasetUpdate(changeKind, record, 0)
    {
    }

    // Makes the message and posts it to the queue, which keeps it until it is dispatched.
    static void post(Core::MessageQueue& queue, std::uint32_t changeKind, X* record, std::uint32_t value = 0)
    {
        const auto message = Core::makeRef<MessageDatasetUpdate>(changeKind, record, value);
        queue.post(*message);
    }

    std::uint32_t changeKind() const { return m_changeKind; }
    X* record() const { return m_record.get(); }
    // What it means is the sender's: often a network id, or 0.
    std::uint32_t value() const { return m_value; }

private:
    std::uint32_t m_changeKind;
    Core::RefPtr<X> m_record;
    std::uint32_t m_value;
};

// The instances, by what they announce.
using MessageConvoyUpdate = MessageDatasetUpdate<Database::Convoy, 0>;        // on the sea map
using MessageTrekTargetUpdate = MessageDatasetUpdate<Database::Trek, 1>;      // a cart train's target on the map
using MessageStormUpdate = MessageDatasetUpdate<Database::Storm, 2>;
using MessageSeaMapUpdate = MessageDatasetUpdate<Database::World, 3>;
using MessageFlotsamUpdate = MessageDatasetUpdate<Database::Flotsam, 4>;
using MessageBuildingUpdate = MessageDatasetUpdate<Database::Building, 5>;
using MessageRoadSplineUpdate = MessageDatasetUpdate<Database::RoadSpline, 6>;
using MessageBattleShipUpdate = MessageDatasetUpdate<Database::SeaBattleShip, 7>;
using MessageProjectileUpdate = MessageDatasetUpdate<Database::Projectile, 8>;
using MessageTownConvoyUpdate = MessageDatasetUpdate<Database::Convoy, 9>;    // in a town
using MessageTownUpdate = MessageDatasetUpdate<Database::Town, 10>;
using MessageShipUpdate = MessageDatasetUpdate<Database::Ship, 11>;
using MessageDecoObjectUpdate = MessageDatasetUpdate<Database::DecoObject, 12>;
using MessageTownSyncUpdate = MessageDatasetUpdate<Database::Town, 13>;       // town, shipyard, office and missions
using MessageTownBattleUpdate = MessageDatasetUpdate<Database::TownBattle, 14>;
using MessageTownTrekUpdate = MessageDatasetUpdate<Database::Trek, 15>;       // cart trains in the observed town
using MessageTownViewUpdate = MessageDatasetUpdate<Database::Town, 16>;
using MessageSeaBattleUpdate = MessageDatasetUpdate<Database::SeaBattle, 20>;
using MessageTrekBattleUpdate = MessageDatasetUpdate<Database::TrekBattle, 21>;
using MessageUiConvoyUpdate = MessageDatasetUpdate<Database::Convoy, 39>;     // for the UI layer
using MessageUiTownUpdate = MessageDatasetUpdate<Database::Town, 40>;
using MessageUiTrekUpdate = MessageDatasetUpdate<Database::Trek, 41>;
using MessageUiShipUpdate = MessageDatasetUpdate<Database::Ship, 42>;

// Notices on the client's message queue that carry no record (plain Core::Message).
struct MessageNotice {
    // A cart train of the local player arrived in the observed town.
    static constexpr Core::MessageId kLocalTrekArrived{9, 36};
    // The observed sea-battle ship has a new target.
    static constexpr Core::MessageId kBattleShipTargetChanged{9, 24};

    static void post(Core::MessageQueue& queue, Core::MessageId id)
    {
        const auto message = Core::makeRef<Core::Message>(id);
        queue.post(*message);
    }
};

} // namespace Client
