// Shipyards: goods still needed, the order queue and its clock, ships on offer, the yard
// building, taking a yard apart, and the body with its older layouts.
#include "database/Fleet/ShipYard.h"
#include "database/FleetSamples.h"
#include "database/Holder.h"
#include "database/LiveObjects.h"
#include "database/RecordThenMark.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Teardown.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownRecordSamples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Database::Building;
using Database::Ship;
using Database::ShipOrder;
using Database::ShipYard;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

// Stands for "no object" wherever yardBytes writes a reference, and marks an empty queue slot in
// the result of durations.
constexpr std::uint32_t kNull = 0xFFFFFFFF;

// A town in a world at a given step.
struct Place {
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
    Core::RefPtr<Database::Town> town = TownRecordSamples::town(1, 4);

    // The yard is handed only the town, so the world time reaches it by way of the town's data
    // part, which therefore has to carry the world before the first order is added.
    explicit Place(std::uint32_t step)
    {
        world->setWorldTime(step);
        town->dataPart = Core::makeRef<Database::HideoutData>();
        town->dataPart->world = world;
    }
    // A copy would share the same town, and whichever Place was destroyed first would take the
    // data part away from the other.
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() { town->dataPart.reset(); }
};

// Gives one number per queue slot. Empty slots come out as kNull instead of being skipped, so a
// comparison checks the positions as well as the durations.
std::vector<std::uint32_t> durations(const ShipYard& yard)
{
    std::vector<std::uint32_t> out;
    for (const std::shared_ptr<ShipOrder>& order : yard.orders()) {
        out.push_back(order ? order->duration : kNull);
    }
    return out;
}

TEST(ShipYardTest, ConstructionAndInitialize)
{
    auto yard = Core::makeRef<ShipYard>();
    EXPECT_EQ(yard->town(), nullptr);
    EXPECT_EQ(yard->yardBuilding(), nullptr);
    EXPECT_TRUE(yard->ships().empty());
    EXPECT_TRUE(yard->orders().empty());
    EXPECT_EQ(yard->buildClock(), 0u);
    EXPECT_EQ(yard->missingGoods(), 0);

    // Values other than 0 go in before initialize, so that a field it resets can be told from one
    // it leaves alone.
    yard->setByteB(7);
    yard->setNeededGoods(19, 3);
    yard->setByteA(1);
    Core::RefPtr<Database::Town> town = TownRecordSamples::town(1, 0);
    yard->initialize(town.get());
    EXPECT_EQ(yard->town(), town.get());
    EXPECT_EQ(yard->byteB(), 0);
    EXPECT_EQ(yard->neededGoods(19), 0);
    EXPECT_EQ(yard->byteA(), 1) << "not one of the values initialize sets";
}

// The bit goes only when the amount exceeds the need: 5 from 5 leaves a need of 0 with the bit
// still set, while 5 from 4 clears it. A change is marked only if a set bit was really cleared.
TEST(ShipYardTest, TakingAGoodLowersItsNeedAndANeedOf0ClearsItsMissingBit)
{
    struct Case {
        const char* what;
        std::uint32_t good;
        std::uint16_t need;
        // Wider than the 16-bit need. Cut to 16 bits, 0x10000 would become 0 and a need of 1 would
        // survive; the case expects 0 left.
        std::uint32_t amount;
        // Bit n belongs to good n, so good 3 is 0x8 and good 15 is 0x8000. Goods 16 to 19 have
        // needs but no bit.
        std::uint16_t missing; // before
        std::uint16_t left;
        std::uint16_t missingAfter;
        std::uint32_t changeBits;
    };
    const Case cases[] = {
        {"8 needed, 5 taken", 3, 8, 5, 0x8, 3, 0x8, 0},
        {"5 needed, 5 taken: the bit stays", 3, 5, 5, 0x8, 0, 0x8, 0},
        {"nothing needed, nothing taken: the bit stays", 3, 0, 0, 0x8, 0, 0x8, 0},
        {"nothing needed, one taken", 3, 0, 1, 0x8, 0, 0, ShipYard::kChangeMissingGoods},
        {"4 needed, 5 taken", 3, 4, 5, 0x8, 0, 0, ShipYard::kChangeMissingGoods},
        {"4 needed, 5 taken, the bit not set", 3, 4, 5, 0x10, 0, 0x10, 0},
        {"the last good with a bit", 15, 1, 0x10000, 0x8000, 0, 0, ShipYard::kChangeMissingGoods},
        {"a good without a bit", 17, 4, 5, 0xFFFF, 0, 0xFFFF, 0},
        {"the last good", 19, 4, 1, 0xFFFF, 3, 0xFFFF, 0},
        {"no good", 20, 0, 5, 0xFFFF, 0, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShipYard yard;
        yard.setNeededGoods(c.good, c.need);
        yard.setMissingGoods(c.missing);
        // Without this, a change marked by the setters above would be mistaken for one made by
        // takeGood.
        yard.clearChangeBits();
        yard.takeGood(c.good, c.amount);
        EXPECT_EQ(yard.neededGoods(c.good), c.left);
        EXPECT_EQ(yard.missingGoods(), c.missingAfter);
        EXPECT_EQ(yard.changeBits(), c.changeBits);
    }
    // The first take brings the need exactly to 0 and the second asks for more than is left, which
    // would clear a bit if the good had one. Change bits are not cleared in between, so the
    // expected 0 covers setNeededGoods too.
    for (std::uint32_t good = ShipYard::kFirstGoodWithoutBit; good < Database::kGoodCount; ++good) {
        ShipYard yard;
        yard.setNeededGoods(good, 2);
        yard.takeGood(good, 2);
        yard.takeGood(good, 9);
        EXPECT_EQ(yard.changeBits(), 0u) << "good " << good;
        EXPECT_EQ(yard.missingGoods(), 0) << "good " << good;
    }
}

TEST(ShipYardTest, AnOrderIntoAnEmptyQueueStartsTheBuildClock)
{
    Place place(0x5000);
    auto yard = Core::makeRef<ShipYard>();
    yard->initialize(place.town.get());
    Core::RefPtr<Database::Trader> orderer = TownRecordSamples::trader(2, 5);
    // The arguments are orderer, value, flag and length in days. A day is 256 steps, so 20 days
    // are stored as a duration of 5120.
    yard->addOrder(orderer.get(), 3000, 1, 20);
    EXPECT_EQ(yard->buildClock(), 0x5000u);
    EXPECT_EQ(yard->changeBits(), ShipYard::kChangeBuildClock);
    ASSERT_EQ(yard->orders().size(), 1u);
    const ShipOrder& order = *yard->orders()[0];
    EXPECT_EQ(order.orderer.get(), orderer.get());
    EXPECT_EQ(order.duration, 20u * 256u);
    EXPECT_EQ(order.value, 3000u);
    EXPECT_EQ(order.flag, 1);

    yard->clearChangeBits();
    place.world->setWorldTime(0x6000);
    yard->addOrder(nullptr, 1, 0, 2);
    EXPECT_EQ(yard->buildClock(), 0x5000u) << "the queue was not empty";
    EXPECT_EQ(yard->changeBits(), 0u);

    // Two pops empty the queue, so the next order starts the clock again. It still reads 0x5000,
    // and setting the world back to that step makes the start write an equal value, which marks no
    // change. The bits were last cleared before the second order, so the pops must not mark any
    // either.
    yard->popOrder();
    yard->popOrder();
    place.world->setWorldTime(0x5000);
    yard->addOrder(nullptr, 1, 0, 2);
    EXPECT_EQ(yard->changeBits(), 0u) << "the clock is already at the step";
    yard->releaseAll();
}

TEST(ShipYardTest, CancellingLeavesTheOrderInProgressAndPoppingDropsTheOrderer)
{
    auto yard = Core::makeRef<ShipYard>();
    Core::RefPtr<Database::Trader> orderer = TownRecordSamples::trader(2, 5);
    // The day count doubles as the value, giving four orders of 256, 512, 768 and 1024 steps that
    // can be told apart by duration.
    for (std::uint32_t days = 1; days <= 4; ++days) {
        yard->addOrder(orderer.get(), days, 0, days);
    }
    // One reference is the local pointer and four belong to the orders, so each order that leaves
    // the queue must lower the count by one.
    EXPECT_EQ(orderer->referenceCount(), 5u);
    // Index 0 is the order being built and cannot be cancelled. Index 4 is one past the end and
    // 0xFFFFFFFF far beyond it; all three calls leave the queue as it was.
    yard->cancelOrder(0);
    yard->cancelOrder(4);
    yard->cancelOrder(0xFFFFFFFF);
    EXPECT_EQ(durations(*yard), (std::vector<std::uint32_t>{256, 512, 768, 1024}));
    yard->cancelOrder(2);
    EXPECT_EQ(durations(*yard), (std::vector<std::uint32_t>{256, 512, 1024}));
    EXPECT_EQ(orderer->referenceCount(), 4u);
    yard->popOrder();
    EXPECT_EQ(durations(*yard), (std::vector<std::uint32_t>{512, 1024}));
    EXPECT_EQ(orderer->referenceCount(), 3u);
    // Only two orders are left for these three pops, so the last one meets an empty queue and must
    // do nothing.
    yard->popOrder();
    yard->popOrder();
    yard->popOrder();
    EXPECT_TRUE(yard->orders().empty());
    EXPECT_EQ(orderer->referenceCount(), 1u);
}

TEST(ShipYardTest, ShipsOnOfferLieUpAtTheTownWithoutConvoyOwnerOrOffer)
{
    Core::RefPtr<Database::Town> town = TownRecordSamples::town(1, 0);
    auto yard = Core::makeRef<ShipYard>();
    yard->initialize(town.get());
    auto convoy = Core::makeRef<Database::Convoy>();
    Core::RefPtr<Ship> cog = FleetSamples::ship({3, 4.0f, 100, 10, 10, 1, 1, 2});
    Core::RefPtr<Ship> hulk = FleetSamples::ship({4, 4.0f, 100, 10, 10, 1, 1, 2});
    FleetSamples::enlist(*convoy, *cog);
    Core::RefPtr<Database::Trader> owner = TownRecordSamples::trader(5, 5);
    cog->setOwner(owner.get());
    // An offer above 0 is needed here, or the reset to 0 in addShip would neither show nor mark a
    // change.
    cog->setValueQ(900);
    cog->clearChangeBits();

    yard->addShip(cog.get());
    // Adding a ship twice or adding null leaves the list alone, so four calls give two ships.
    yard->addShip(cog.get());
    yard->addShip(hulk.get());
    yard->addShip(nullptr);
    EXPECT_EQ(cog->layUpLocation(), town.get());
    EXPECT_EQ(cog->convoy(), nullptr);
    EXPECT_TRUE(convoy->ships().empty());
    EXPECT_EQ(cog->owner(), nullptr);
    EXPECT_EQ(cog->valueQ(), 0u);
    // Masked because addShip also changes the convoy, owner and lay-up place, which may mark bits
    // of their own. The check after removeShip compares the whole value, since there only the
    // offer may be marked.
    EXPECT_EQ(cog->changeBits() & Ship::kChangeValueQ, Ship::kChangeValueQ);
    ASSERT_EQ(yard->ships().size(), 2u);

    // addShip has already set the offer to 0, so a new one is needed to show that removeShip
    // resets it as well.
    hulk->setValueQ(5);
    hulk->clearChangeBits();
    yard->removeShip(cog.get());
    ASSERT_EQ(yard->ships().size(), 1u);
    EXPECT_EQ(yard->ships()[0].get(), hulk.get());
    yard->removeShip(hulk.get());
    EXPECT_TRUE(yard->ships().empty());
    EXPECT_EQ(hulk->valueQ(), 0u);
    EXPECT_EQ(hulk->changeBits(), Ship::kChangeValueQ);
    cog->dropReferences();
    hulk->dropReferences();
}

TEST(ShipYardTest, TheYardBuildingIsFoundOnceAndFreeWithoutConstructionSite)
{
    auto yard = Core::makeRef<ShipYard>();
    EXPECT_FALSE(yard->hasFreeYardBuilding()) << "no town";
    Core::RefPtr<Database::Town> town = TownRecordSamples::town(1, 0);
    yard->initialize(town.get());
    town->buildings.push_back(TownRecordSamples::building(2, 24));
    // A building of type 24 is not taken for the yard. The failed search is not remembered either,
    // as a yard added to the town later is still found.
    EXPECT_FALSE(yard->hasFreeYardBuilding());
    EXPECT_EQ(yard->yardBuilding(), nullptr);

    Core::RefPtr<Building> first = TownRecordSamples::building(3, Database::BuildingType::kTownShipyard);
    Core::RefPtr<Building> second = TownRecordSamples::building(4, Database::BuildingType::kTownShipyard);
    first->construction = Core::makeRef<Database::BuildingConstruction>();
    town->buildings.push_back(first);
    town->buildings.push_back(second);
    // The second yard building has no construction site, yet the answer is no: the search settles
    // on the first match in the town's list and does not fall back to another.
    EXPECT_FALSE(yard->hasFreeYardBuilding()) << "the first is under construction";
    EXPECT_EQ(yard->yardBuilding(), first.get());
    first->construction.reset();
    EXPECT_TRUE(yard->hasFreeYardBuilding());
    // With the list empty a new search would find nothing, so a yes here can only come from the
    // building the yard kept.
    town->buildings.clear();
    EXPECT_TRUE(yard->hasFreeYardBuilding()) << "kept once found";
    EXPECT_EQ(yard->yardBuilding(), first.get());
}

TEST(ShipYardTest, ReleaseAllLeavesNothingAlive)
{
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<ShipYard> yard = TownRecordSamples::shipYard();
        // These local pointers keep the ship, town and order alive past releaseAll, so the links
        // it cuts can be looked at afterwards.
        Core::RefPtr<Ship> ship = yard->ships().front();
        Core::RefPtr<Database::Town> town(yard->town());
        const std::shared_ptr<ShipOrder> order = yard->orders().front();
        yard->releaseAll();
        EXPECT_EQ(yard->town(), nullptr);
        EXPECT_TRUE(yard->ships().empty());
        EXPECT_TRUE(yard->orders().empty());
        EXPECT_EQ(ship->layUpLocation(), nullptr);
        EXPECT_EQ(order->orderer, nullptr);
        // The one reference left is the local pointer; the yard and its list no longer hold the
        // ship.
        EXPECT_EQ(ship->referenceCount(), 1u);
        EXPECT_NE(yard->yardBuilding(), nullptr) << "the building stays until the yard goes";
        town->buildings.clear();
    }
    // Read after the inner block, because the local pointers and the yard itself keep objects
    // alive until it ends.
    EXPECT_EQ(live.count(), 0);
}

// ------------------------------------------------------------------------------------------
// Bodies.

struct OrderForm {
    // When false, the slot is written as a null reference alone, with none of the fields below.
    bool present = true;
    std::uint32_t duration = 0;
    std::uint32_t value = 0;
    std::uint8_t flag = 0;
};

struct YardLayout {
    std::uint8_t version = ShipYard::kTypeVersion;
    // Number of the yard's own record; its orders are numbered upward from the next one.
    std::uint32_t reference = 0x31000001;
    std::vector<OrderForm> orders;
    // Written ahead of the needs and also the number of needs written, so a changed count still
    // gives a body of matching length.
    std::uint32_t neededCount = 20;
};

// Writes by hand the body the yard is expected to save, so field order and widths here have to
// follow the saved form exactly. The fixed values are the ones CurrentBody sets on its yard.
Bytes yardBytes(const YardLayout& y)
{
    Bytes b;
    b.u32(Serialization::TypeLibrary::keyOf("ShipYard")).u8(y.version).u32(y.reference);
    b.u8(0).u32(80);
    b.u8(0).u32(kNull); // town
    // Layouts 0 and 1 go straight from the town to the ships.
    if (y.version >= 2) {
        b.u8(0).u32(kNull); // yard building
    }
    b.u8(0).u32(0); // no ships
    b.u8(0).u32(static_cast<std::uint32_t>(y.orders.size()));
    // Empty slots use up no number: with a yard at 0x31000001 and slots empty, order, empty,
    // order, the orders get 0x31000002 and 0x31000003.
    std::uint32_t next = y.reference + 1;
    for (const OrderForm& order : y.orders) {
        if (!order.present) {
            b.u32(kNull);
            continue;
        }
        // The null after the two zero bytes is the orderer, so these bodies match orders added
        // without one.
        b.u32(next++).u8(0).u8(0).u32(kNull).u32(order.duration).u32(order.value).u8(order.flag);
    }
    // Build clock, short A, short B, missing goods, byte A and byte B, in that order. 0x8005 sets
    // the missing bits of goods 0, 2 and 15.
    b.u32(0x1234).u16(0xA).u16(0xB).u16(0x8005).u8(0x1A).u8(0x1B);
    b.u32(y.neededCount);
    for (std::uint32_t good = 0; good < y.neededCount; ++good) {
        // Only the first and the twentieth good have a need, which shows a shift at either end of
        // the table.
        b.u16(good == 0 ? 40 : good == 19 ? 3 : 0);
    }
    return b;
}

using YardHolder = RecordTest::Holder<RecordTest::RecordThenMark<ShipYard>, "YardThenMark">;

class ShipYardBodyTest : public RecordTest::ThenMarkFixture {
protected:
    void SetUp() override
    {
        ThenMarkFixture::SetUp();
        registerHolders<YardHolder>();
    }

    static Core::RefPtr<ShipYard> load(YardLayout layout, bool checked, LoadError expected = LoadError::None)
    {
        // Inside the holder the yard is numbered 0x31000002, not 0x31000001 as when saved alone,
        // and its orders move up with it. The layout is passed by value, so the caller's copy
        // keeps its number and can be loaded again.
        layout.reference = 0x31000002;
        return loadRecordThenMark<YardHolder>(yardBytes(layout), checked, expected);
    }
};

TEST_F(ShipYardBodyTest, CurrentBody)
{
    auto yard = Core::makeRef<ShipYard>();
    yard->setId(80);
    yard->addOrder(nullptr, 3000, 1, 20);
    yard->addOrder(nullptr, 1500, 0, 12);
    // Set after the orders, since an order entering an empty queue can start the clock itself.
    yard->setBuildClock(0x1234);
    yard->setShortA(0xA);
    yard->setShortB(0xB);
    yard->setMissingGoods(0x8005);
    yard->setByteA(0x1A);
    yard->setByteB(0x1B);
    yard->setNeededGoods(0, 40);
    yard->setNeededGoods(19, 3);
    YardLayout layout;
    layout.orders = {{true, 20 * 256, 3000, 1}, {true, 12 * 256, 1500, 0}};
    EXPECT_EQ(hex(save(*yard)), hex(yardBytes(layout)));

    Core::RefPtr<ShipYard> loaded = load(layout, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(durations(*loaded), durations(*yard));
    EXPECT_EQ(loaded->missingGoods(), 0x8005);
    EXPECT_EQ(loaded->neededGoods(0), 40);
    // Loading fills the fields without marking them as changed.
    EXPECT_EQ(loaded->changeBits(), 0u);
}

TEST_F(ShipYardBodyTest, OlderBodiesHaveNoYardBuildingAndLayout0KeptCumulativeTimes)
{
    YardLayout stored;
    // The times rise, as layout 0 needs, because there each one is counted from a common start.
    // Empty slots stand before and between the orders to show that they are kept and do not
    // disturb the differences.
    stored.orders = {{false}, {true, 5120, 1, 0}, {false}, {true, 8192, 2, 0}, {true, 8960, 3, 1}};
    for (std::uint8_t version = 0; version <= ShipYard::kTypeVersion; ++version) {
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::string("layout ") + std::to_string(version) + (checked ? ", outside input" : ", game data"));
            stored.version = version;
            Core::RefPtr<ShipYard> loaded = load(stored, checked);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->yardBuilding(), nullptr);
            // For layout 0 each order's duration is its time less that of the order before it,
            // passing over empty slots: 8192 - 5120 = 3072 and 8960 - 8192 = 768. The first order
            // has none before it and gets 0. Later layouts keep the stored numbers.
            const std::vector<std::uint32_t> expected =
                version == 0 ? std::vector<std::uint32_t>{kNull, 0, kNull, 8192 - 5120, 8960 - 8192}
                             : std::vector<std::uint32_t>{kNull, 5120, kNull, 8192, 8960};
            EXPECT_EQ(durations(*loaded), expected);
        }
    }
}

TEST_F(ShipYardBodyTest, PoppingTakesLeadingEmptyEntriesAlong)
{
    YardLayout stored;
    stored.orders = {{false}, {true, 1, 1, 0}, {false}, {false}, {true, 2, 2, 0}, {false}};
    Core::RefPtr<ShipYard> yard = load(stored, true);
    ASSERT_TRUE(yard);
    // A pop removes the front slot, whatever it holds, and then the empty slots up to the next
    // order. Here the front slot is itself empty, so order 1 stays. The second pop takes order 1
    // and the two empties behind it, the third takes order 2 and the trailing empty.
    yard->popOrder();
    EXPECT_EQ(durations(*yard), (std::vector<std::uint32_t>{1, kNull, kNull, 2, kNull}));
    yard->popOrder();
    EXPECT_EQ(durations(*yard), (std::vector<std::uint32_t>{2, kNull}));
    yard->popOrder();
    EXPECT_TRUE(yard->orders().empty());
}

TEST_F(ShipYardBodyTest, MoreThan20NeededGoodsAreRefusedFromOutside)
{
    YardLayout stored;
    stored.neededCount = 21;
    // The count is held to 20 only for outside input, where the load fails and returns no yard.
    // The same bytes read as game data load without an error, and good 19 still gets its 3.
    EXPECT_FALSE(load(stored, true, LoadError::Malformed));
    Core::RefPtr<ShipYard> yard = load(stored, false);
    ASSERT_TRUE(yard);
    EXPECT_EQ(yard->neededGoods(19), 3);
}

} // namespace
