// Shared record queries: a trader's assets over offices, convoys, treks, carts, laid-up ships and
// ship orders; the elder-event measures and lookups; the mission value lists; and the broadside
// payload on the wire.
#include "shared/SharedFixture.h"

#include "database/Battles/SeaBattleShip.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Teardown.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/RecordQueries.h"
#include "shared/DbAction/ActionDataSeaBattleShipFire.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"
#include "support/TestWorld.h"

#include <vector>

namespace {

namespace DbAccess = Shared::DbAccess;

// Builds a world of one town and one computer merchant and measures the shared queries against it.
// The asset tests hang holdings on the merchant one after another and compare the total with a
// running sum, so each step depends on those before it. The event, mission and broadside tests
// make their own records and use neither the world nor the price tables. In the broadside test one
// translation serves both writing and reading, which is why the ids lead back to the same ships.
constexpr std::uint8_t kCog = 1; // total 10000, costs 4000
constexpr std::uint32_t kCart = 250 + 750;

class RecordQueriesTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        m_data = Core::makeRef<Shared::DataMgr>();
        // Two entries make 0 and 1 the only valid ship types; the tests use 7 and 9 as types that
        // do not exist.
        m_data->shipTypes.resize(2);
        m_data->shipTypes[kCog].totalCosts = 10000;
        // The two prices differ on purpose: a finished ship is valued from the total of 10000, a
        // ship on order adds the 4000 to its order value. Equal numbers would hide a mix-up.
        m_data->shipTypes[kCog].costs = 4000;
        m_data->tradeSystem.cart.constructionCostsWorker = 250;
        m_data->tradeSystem.cart.constructionCostsMaterial = 750;

        m_world = TestSupport::TestWorld()
                      .town({.listing = TestSupport::TownListing::Appended})
                      .trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
                      .build();
        m_town = m_world->towns()[0];
        m_trader = m_world->traders()[0];
    }
    void TearDown() override
    {
        // The handles into the world go first, then the world itself, then the base fixture: the
        // reverse of SetUp. No member still refers to a town or trader when the world is released.
        m_trader.reset();
        m_town.reset();
        m_world.reset();
        SharedFixture::TearDown();
    }

    // Money is changed by a difference, so the result does not depend on the balance before. The
    // largest step here, from -500 to 2,000,000,000, is 2,000,000,500 and still fits 32 signed
    // bits.
    void setMoney(std::int32_t money) { m_trader->addMoney(money - m_trader->money(), 0); }

    Core::RefPtr<Database::Ship> ship(std::uint8_t type, std::uint32_t hitPoints, std::uint32_t maximum)
    {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setType(type);
        ship->setMaximumHitPoints(maximum);
        ship->setHitPoints(hitPoints);
        // The owner matters for laid-up ships: they are found through the town, and only those of
        // the trader asked about count.
        ship->setOwner(m_trader.get());
        return ship;
    }

    Core::RefPtr<Shared::DataMgr> m_data;
    Database::WorldOwner m_world;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_trader;
};

TEST_F(RecordQueriesTest, DebtsBeyondTheAssetsGiveZero)
{
    EXPECT_EQ(DbAccess::traderAssets(*m_data, nullptr), 0u);
    auto convoy = Core::makeRef<Database::Convoy>();
    auto cargo = Core::makeRef<Database::GoodsContainer>();
    cargo->setGoods(3, 30, 10.0f); // 300
    convoy->initialize(m_trader.get(), cargo.get(), 0);
    m_trader->convoys.push_back(convoy);

    setMoney(-500);
    // 300 in cargo against 500 of debt is -200. The result is unsigned, so the sum must be held at
    // 0 before conversion or it would wrap to a huge fortune.
    EXPECT_EQ(DbAccess::traderAssets(*m_data, m_trader.get()), 0u);
    cargo->setGoods(3, 80, 10.0f);
    EXPECT_EQ(DbAccess::traderAssets(*m_data, m_trader.get()), 300u);
    setMoney(2'000'000'000);
    cargo->setGoods(4, 1'000'000, 5000.0f);
    // The sum is 7,000,000,800 and the goods alone exceed 32 bits, so both the product of amount
    // and price and the total need 64 bits. Good 3 still counts with its 800 beside good 4.
    EXPECT_EQ(DbAccess::traderAssets(*m_data, m_trader.get()), 2'000'000'000ull + 800 + 5'000'000'000ull);
}

TEST_F(RecordQueriesTest, EveryHoldingCounts)
{
    // A cog at half its hit points counts half its price; one more hit point is cut away.
    auto convoy = Core::makeRef<Database::Convoy>();
    convoy->initialize(m_trader.get(), nullptr, 0);
    m_trader->convoys.push_back(convoy);
    convoy->addShip(ship(kCog, 5000, 10000).get());
    EXPECT_EQ(DbAccess::traderAssets(*m_data, m_trader.get()), 5000u);
    // 10000 x 1 / 3 is cut to 3333. Dividing the hit points first in whole numbers would give 0.
    convoy->addShip(ship(kCog, 1, 3).get());
    convoy->addShip(ship(7, 10, 10).get()); // no such type
    EXPECT_EQ(DbAccess::traderAssets(*m_data, m_trader.get()), 5000u + 3333);

    // An office: its storage, its balance and the town's carts on order.
    std::uint64_t expected = 5000 + 3333;
    auto office = Core::makeRef<Database::Office>();
    auto storage = Core::makeRef<Database::LimitedContainer>();
    storage->setGoods(0, 7, 2.5f); // 17.5 cut to 17
    auto balance = Core::makeRef<Database::OfficeBalance>();
    // The balance field is unsigned but carries a signed amount: -40 is stored as its 32-bit
    // pattern and must be read back as a debt.
    balance->setValueA(static_cast<std::uint32_t>(-40));
    office->initialize(m_trader.get(), m_town.get(), storage.get(), balance.get());
    m_trader->offices.push_back(office);
    m_town->cartOrders.carts = 2;
    // The cart price makes this sum unsigned: -23 wraps and the 2000 for the carts brings it back
    // to 1977. With a negative result the 64-bit total would instead grow by about four thousand
    // million.
    expected += 17 - 40 + 2 * kCart;
    EXPECT_EQ(DbAccess::traderAssets(*m_data, m_trader.get()), expected);

    // A trek with its carts, the player's carts per town.
    auto trek = Core::makeRef<Database::Trek>();
    auto trekCargo = Core::makeRef<Database::GoodsContainer>();
    trekCargo->setGoods(1, 10, 3.0f);
    // Unlike the convoy and the office, the trek is not pushed onto a list of the trader here;
    // initialize is the one step that ties it to him.
    trek->initialize(m_trader.get(), 1, nullptr, trekCargo.get(), 0);
    trek->setCounts(3, 0, 0);
    expected += 30 + 3 * kCart;
    auto player = Core::makeRef<Database::PlayerData>();
    player->setCartCount(4, 0);
    player->setCartCount(1, 2);
    m_trader->playerData = player;
    // The 4 and 1 carts set for two places are added up: 5 x 1000 brings the total from 13340 to
    // 18340.
    expected += 5 * kCart;
    EXPECT_EQ(DbAccess::traderAssets(*m_data, m_trader.get()), expected);

    // A ship of his laid up in a world town, not another's; his orders at the shipyard.
    m_town->dataPart->laidUpShips.push_back(ship(kCog, 10000, 10000));
    auto stranger = Core::makeRef<Database::Trader>();
    m_town->dataPart->laidUpShips.push_back(ship(kCog, 10000, 10000));
    m_town->dataPart->laidUpShips.back()->setOwner(stranger.get());
    auto yard = Core::makeRef<Database::ShipYard>();
    yard->initialize(m_town.get());
    m_town->attachShipYard(yard.get());
    yard->addOrder(m_trader.get(), 600, kCog, 10);
    yard->addOrder(stranger.get(), 600, kCog, 10);
    yard->addOrder(m_trader.get(), 50, 9, 10); // an unknown type adds its value only
    // His laid-up ship is sound and counts in full; his cog order counts 600 plus the type's 4000,
    // the unknown type 50. The stranger's ship and order add nothing, so the total ends at 32990.
    expected += 10000 + 600 + 4000 + 50;
    EXPECT_EQ(DbAccess::traderAssets(*m_data, m_trader.get()), expected);
    // The stranger was never added to the world, so the test takes him apart itself while the
    // town's ship and the yard's order still name him.
    Database::takeApart(stranger.get());
}

TEST_F(RecordQueriesTest, ElderEventMeasuresByType)
{
    struct Case {
        std::uint32_t type;
        std::vector<std::uint32_t> measures;
    };
    const Case cases[] = {
        {0, {13, 4}},          {1, {19}},          {2, {6}},    {3, {}},     {4, {17, 3}},
        {7, {14, 5}},          {11, {10, 0}},      {14, {7, 8, 9, 1}},       {15, {7, 8, 9, 11, 1}},
        {16, {7, 8, 9, 1}},    {18, {6, 20}},      {21, {6}},   {22, {}},    {0xFFFFFFFF, {}},
    };
    // One list serves all cases and starts with a foreign entry, so each call must replace what it
    // finds. Type 3 follows {6} and has to leave the list empty. The order of the measures is
    // compared too.
    std::vector<std::uint32_t> measures = {99};
    for (const Case& c : cases) {
        DbAccess::eldermanEventMeasures(c.type, measures);
        EXPECT_EQ(measures, c.measures) << c.type;
    }
    // The name table begins at the first mission measure, so that number must be subtracted before
    // indexing. The number in the name is one above the measure: 20 belongs to GM21.
    EXPECT_STREQ(DbAccess::kElderMissionNames[20 - DbAccess::kFirstMissionMeasure], "GM21");
}

TEST_F(RecordQueriesTest, ElderEventLookupsTakeTheFirstMatch)
{
    DbAccess::WorldEvents events;
    auto elder = [&events](std::uint32_t type, std::uint32_t state, std::uint32_t a, std::uint32_t b) {
        auto event = Core::makeRef<Database::EventWorldEldermanEvent>();
        event->taskKind = type;
        event->stage = state;
        event->valueA = a;
        event->valueB = b;
        // The local handle ends with the lambda, so the entry in the list is what keeps the event
        // alive for the raw pointer returned.
        events.emplace_back(event.get());
        return event.get();
    };
    // An event of another class stands first; the lookups must pass over it without treating it as
    // an elder event.
    events.emplace_back(Core::makeRef<Database::EventTownElection>().get());
    elder(5, 7, 0, 0);
    elder(5, 32 + 8, 0, 0);
    const auto* open = elder(5, 3, 1, 2);
    const auto* second = elder(5, 3, 1, 4);
    const auto* founding = elder(12, 0, 9, 0);
    elder(12, 0, 9, 0);

    EXPECT_EQ(DbAccess::findWorldEventOfKind17ByKey(events, 5), open);
    // States 7 and 40 (8 modulo 32) are over.
    EXPECT_EQ(DbAccess::findOpenEldermanEvent(events, 5), open);
    // Both open events have 1 in valueA, so the 4 can only match valueB. The 3 asked for next is
    // their stage and must not match.
    EXPECT_EQ(DbAccess::findWorldEventOfKind17(events, 5, 4), second);
    EXPECT_EQ(DbAccess::findWorldEventOfKind17(events, 5, 3), nullptr);
    EXPECT_EQ(DbAccess::findEldermanEventOfType12(events, 9), founding);
    EXPECT_EQ(DbAccess::findEldermanEventOfType12(events, 8), nullptr);
    EXPECT_EQ(DbAccess::findWorldEventOfKind17ByKey(events, 6), nullptr);
}

TEST_F(RecordQueriesTest, MissionListsGetTheirFixedLengths)
{
    using Reserve = Database::Mission& (*)(Database::Mission&);
    // The numbers are the expected lengths of listD, listE and listA, in that order, for a mission
    // whose lists are all empty.
    struct Case {
        Reserve reserve;
        std::size_t values;
        std::size_t second;
        std::size_t references;
    };
    const Case cases[] = {
        {DbAccess::reserveValueSlots2and1, 2, 1, 0}, {DbAccess::reserveValueSlotsTwoLists, 3, 1, 1},
        {DbAccess::reserveValueSlots6or5, 6, 0, 1},  {DbAccess::reserveValueSlots, 7, 0, 0},
        {DbAccess::reserveValueSlots6, 6, 0, 0},     {DbAccess::reserveValueSlots5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        auto mission = Core::makeRef<Database::Mission>();
        EXPECT_EQ(&c.reserve(*mission), mission.get());
        EXPECT_EQ(mission->objects().listD, std::vector<std::uint32_t>(c.values, 0));
        EXPECT_EQ(mission->objects().listE.size(), c.second);
        EXPECT_EQ(mission->objects().listA.size(), c.references);
        // Lists that hold entries are left as they are.
        mission->objects().listD = {9};
        mission->objects().listE = {8, 8};
        c.reserve(*mission);
        // Only listE is checked after the second call. A listD with entries can still be filled up
        // with zeros, as {1, 2} becoming {1, 2, 0, 0, 0} shows below.
        EXPECT_EQ(mission->objects().listE.size(), 2u);
    }
    auto mission = Core::makeRef<Database::Mission>();
    mission->objects().listD = {1, 2, 3, 4};
    // This function asks whether listD is empty: the fresh mission above got 6 values, while four
    // present entries are filled up to 5 and a further call adds none.
    DbAccess::reserveValueSlots6or5(*mission);
    EXPECT_EQ(mission->objects().listD, (std::vector<std::uint32_t>{1, 2, 3, 4, 0}));
    DbAccess::reserveValueSlots6or5(*mission);
    EXPECT_EQ(mission->objects().listD.size(), 5u);
    mission->objects().listD = {1, 2};
    DbAccess::reserveValueSlots5(*mission);
    EXPECT_EQ(mission->objects().listD, (std::vector<std::uint32_t>{1, 2, 0, 0, 0}));
}

TEST_F(RecordQueriesTest, ABroadsideTravelsWithTheIdsTheReaderHolds)
{
    auto firing = Core::makeRef<Database::SeaBattleShip>();
    auto target = Core::makeRef<Database::SeaBattleShip>();
    auto stray = Core::makeRef<Database::SeaBattleShip>();
    firing->setTarget(target.get());
    Shared::Translation translation;
    const std::uint32_t firingId = translation.getId(*firing);
    const std::uint32_t targetId = translation.getId(*target);

    // The 3 selects the right side, and the target is taken from the firing ship, so setTarget has
    // to come before this.
    const auto right = Core::makeRef<Shared::ActionDataSeaBattleShipFire>(firing.get(), 3);
    EXPECT_EQ(right->leftTarget, nullptr);
    EXPECT_EQ(right->rightTarget, target);
    EXPECT_TRUE(right->rightFired);
    EXPECT_FALSE(right->leftFired);
    std::vector<std::uint8_t> stream;
    {
        // The writer ends with this block, so whatever it does at its end is done before the bytes
        // are compared.
        Shared::ActionWriter out(stream);
        right->write(translation, out);
        auto left = Core::makeRef<Shared::ActionDataSeaBattleShipFire>(stray.get(), 0);
        left->leftTarget = nullptr;
        left->rightTarget = stray;
        left->write(translation, out);
    }
    // Eighteen bytes: -1, the ship's id, the left and right target ids, then one byte for each
    // side's shot, left first. Numbers go low byte first, and the cast to one byte holds only
    // while ids stay below 256.
    const std::vector<std::uint8_t> first = {0xFF, 0xFF, 0xFF, 0xFF, static_cast<std::uint8_t>(firingId), 0, 0, 0,
                                             0, 0, 0, 0, static_cast<std::uint8_t>(targetId), 0, 0, 0, 0, 1};
    // A fatal check, since the ranges below reach up to byte 26 and must not run past a shorter
    // stream.
    ASSERT_EQ(stream.size(), 2 * first.size());
    // The second record starts at 18, its ship id at 22. A ship without an id goes out as all
    // ones, while the absent left target above is written as 0.
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin(), stream.begin() + 18), first);
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + 22, stream.begin() + 26),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

    Shared::ActionReader in(stream, Serialization::ReadMode::Checked);
    auto read = Core::makeRef<Shared::ActionDataSeaBattleShipFire>();
    read->read(translation, in);
    EXPECT_EQ(read->value, -1);
    EXPECT_EQ(read->ship, firing);
    EXPECT_EQ(read->rightTarget, target);
    EXPECT_TRUE(read->rightFired);
    const auto copy = Core::makeRef<Shared::ActionDataSeaBattleShipFire>(*read);
    EXPECT_EQ(copy->ship, firing);
    EXPECT_EQ(copy->rightTarget, target);
    // The unmapped ships read as none.
    read->read(translation, in);
    // The object still held both ships from the first record, so reading must overwrite them with
    // null and not merely skip unknown ids. An unknown id is no read error either.
    EXPECT_EQ(read->ship, nullptr);
    EXPECT_EQ(read->rightTarget, nullptr);
    EXPECT_FALSE(in.failed());
    translation.clear();
}

} // namespace
