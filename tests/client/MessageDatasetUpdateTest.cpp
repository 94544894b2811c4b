// The dataset-update messages: their ids, the record they keep, and listeners told apart by the
// kind of message; the record-less notices and the town view's effect request.
#include "client/MessageDatasetUpdate.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Storm.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Client;

TEST(MessageDatasetUpdateTest, EachRecordKindHasTheIdOfItsKind)
{
    // The low byte of every id in this table is 0x09 and the part above it tells the kinds apart.
    // The last one fits too, though written in decimal: 9481 is 0x2509.
    const std::pair<std::uint32_t, std::uint32_t> ids[] = {
        {MessageConvoyUpdate::kId, 0x009},        {MessageTrekTargetUpdate::kId, 0x109},
        {MessageStormUpdate::kId, 0x209},         {MessageSeaMapUpdate::kId, 0x309},
        {MessageFlotsamUpdate::kId, 0x409},       {MessageBuildingUpdate::kId, 0x509},
        {MessageRoadSplineUpdate::kId, 0x609},    {MessageBattleShipUpdate::kId, 0x709},
        {MessageProjectileUpdate::kId, 0x809},    {MessageTownConvoyUpdate::kId, 0x909},
        {MessageTownUpdate::kId, 0xA09},          {MessageShipUpdate::kId, 0xB09},
        {MessageDecoObjectUpdate::kId, 0xC09},    {MessageTownSyncUpdate::kId, 0xD09},
        {MessageTownBattleUpdate::kId, 0xE09},    {MessageTownTrekUpdate::kId, 0xF09},
        {MessageTownViewUpdate::kId, 0x1009},     {MessageSeaBattleUpdate::kId, 0x1409},
        {MessageTrekBattleUpdate::kId, 0x1509},   {MessageUiConvoyUpdate::kId, 0x2709},
        {MessageUiTownUpdate::kId, 0x2809},       {MessageUiTrekUpdate::kId, 0x2909},
        {MessageUiShipUpdate::kId, 0x2A09},       {MessageNotice::kLocalTrekArrived, 0x2409},
        {MessageNotice::kBattleShipTargetChanged, 0x1809}, {MessageTownViewEffectCreate::kId, 0x1F09},
        {MessageSimuTimeStep::kId, 9481},
    };
    for (const auto& [id, expected] : ids) {
        EXPECT_EQ(id, expected);
    }
    auto ship = Core::makeRef<Database::Ship>();
    // Three different arguments, so that change kind, record and value cannot be mixed up
    // unnoticed.
    const MessageShipUpdate message(3, ship.get(), 77);
    EXPECT_EQ(message.id(), 0xB09u);
    EXPECT_EQ(message.changeKind(), 3u);
    EXPECT_EQ(message.record(), ship.get());
    EXPECT_EQ(message.value(), 77u);
    const MessageStormUpdate empty(1, nullptr, 0);
    EXPECT_EQ(empty.record(), nullptr) << "a message may carry no record";
}

// Follows the reference count of one convoy: 2 while both the local reference and the queued
// message hold it, 1 when the handler runs after the block has ended. If the message kept a plain
// pointer, the handler would read a destroyed record.
TEST(MessageDatasetUpdateTest, AQueuedMessageKeepsItsRecordAfterEveryoneElseLetItGo)
{
    auto queue = Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue());
    const Database::Convoy* seen = nullptr;
    std::uint32_t countSeen = 0;
    struct Listener {
        const Database::Convoy** seen;
        std::uint32_t* count;
        void onConvoy(const Core::Message& message)
        {
            // The cast is unchecked and relies on the connection below: this handler is connected
            // for the convoy id only, so another class never arrives here. Record and count are
            // copied out during the call, while the message is still there to hold the convoy.
            const auto& update = static_cast<const MessageConvoyUpdate&>(message);
            *seen = update.record();
            *count = update.record()->referenceCount();
        }
    } listener{&seen, &countSeen};
    const auto connection = queue->connect(MessageConvoyUpdate::kId, &listener, &Listener::onConvoy);

    // Outlives the block as a bare address. It is only compared after the dispatch and never
    // dereferenced, because by then the convoy may be gone.
    Database::Convoy* convoy = nullptr;
    {
        auto destroyed = Core::makeRef<Database::Convoy>();
        convoy = destroyed.get();
        MessageConvoyUpdate::post(*queue, 2, destroyed.get(), 5);
        EXPECT_EQ(destroyed->referenceCount(), 2u) << "the queued message holds one reference";
    }
    queue->dispatchAll();
    EXPECT_EQ(seen, convoy);
    EXPECT_EQ(countSeen, 1u) << "only the message still held the convoy";
}

TEST(MessageDatasetUpdateTest, OneRecordTypeUnderTwoKindsReachesTwoListeners)
{
    auto queue = Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue());
    // Both listeners are of one type with one handler, so what they hear can differ only through
    // the id each was connected for.
    struct Listener {
        std::vector<std::uint32_t> heard;
        void onMessage(const Core::Message& message) { heard.push_back(message.id()); }
    } seaMap, townView;
    const auto a = queue->connect(MessageConvoyUpdate::kId, &seaMap, &Listener::onMessage);
    const auto b = queue->connect(MessageTownConvoyUpdate::kId, &townView, &Listener::onMessage);

    auto convoy = Core::makeRef<Database::Convoy>();
    // One convoy is posted under two ids. Of the four posts the sea map's listener gets the first,
    // the town view's the next two, and the notice reaches neither because nobody is connected for
    // its id.
    MessageConvoyUpdate::post(*queue, 0, convoy.get());
    MessageTownConvoyUpdate::post(*queue, 1, convoy.get());
    MessageTownConvoyUpdate::post(*queue, 2, convoy.get());
    MessageNotice::post(*queue, MessageNotice::kLocalTrekArrived);
    queue->dispatchAll();
    EXPECT_EQ(seaMap.heard, std::vector<std::uint32_t>{0x009});
    EXPECT_EQ(townView.heard, (std::vector<std::uint32_t>{0x909, 0x909}));
}

TEST(MessageDatasetUpdateTest, TheEffectRequestCarriesTheBuildingsPlacement)
{
    MessageTownViewEffectCreate::Placement placement;
    // The numbers have exact binary forms, so comparing floats for equality is sound here. The
    // point repeats the 40.5 of the matrix but has a second value that the matrix lacks, so each
    // has to be carried by itself.
    placement.matrix[0] = 1.0f;
    placement.matrix[15] = 1.0f;
    placement.matrix[12] = 40.5f;
    placement.point = {40.5f, -12.25f};
    // The value with all 32 bits set would show a narrower field or a lost top bit, and 17 keeps
    // the last two arguments apart.
    const MessageTownViewEffectCreate message(0, placement, 1.0f, 0xFFFFFFFFu, 17);
    EXPECT_EQ(message.id(), 0x1F09u);
    EXPECT_EQ(message.effectKind(), 0u);
    EXPECT_EQ(message.placement().matrix, placement.matrix);
    EXPECT_EQ(message.placement().point, placement.point);
    EXPECT_EQ(message.value(), 1.0f);
    EXPECT_EQ(message.valueA(), 0xFFFFFFFFu);
    EXPECT_EQ(message.valueB(), 17u);
}

} // namespace
