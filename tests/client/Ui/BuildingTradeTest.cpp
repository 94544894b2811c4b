// The building proxy's sale and purchase questions over the client's copy of a small world (the
// dialog asked depends on who may take the observed building over), and the records of the
// building screens read from that copy and the rules.
#include "client/ReactionFixture.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxySet.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A test calls build() once, then openBuilding() for each screen it needs. What openBuilding()
// returns is the client's copy, and tests write slots, stock and state bytes straight into it,
// since the proxy reads its records from there. The questions asked are read back through
// askedKind().
class BuildingTradeTest : public ClientTest::ReactionFixture {
protected:
    // Town 0 with the local player (trader 0), another player (1) and, when asked, a merchant of
    // the town (2), each with an office there.
    void build(bool withMerchant)
    {
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        plan.trader({.home = 0, .player = true, .money = 100}).trader({.home = 0, .player = true});
        plan.office(0, 0).office(1, 0);
        if (withMerchant) {
            // Added last, as trader 2 with the third office, so the indices of the two players and
            // their offices stay the same with or without a merchant.
            plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 0}).office(2, 0);
        }
        home = &plan.townAt(0);
        localOffice = &plan.officeAt(0);
        otherOffice = &plan.officeAt(1);
        local = &plan.traderAt(0);
        world = plan.build();
        start();
        // A failed ASSERT here leaves only build(), not the test that called it. It also needs a
        // function returning void, which is why openBuilding() and askedKind() contain none.
        ASSERT_TRUE(client.simulation.init(&client, *rules));
        setLocalPlayer(local);
        client.state.pushState(Client::StateMgr::kTown);
        ASSERT_TRUE(client.proxies.connect(&client));
    }

    // A finished building of the office's, observed through its screen.
    Database::Building* openBuilding(Database::Office* office, std::uint8_t type)
    {
        auto* create = push<Shared::DbActionTownCreateBuilding>(home, office, false, Database::Pose{}, type,
                                                                std::uint16_t{0xFFFF}, std::uint16_t{0xFFFF}, 0);
        // The reference is taken from the action before run(), so nothing needs the bare action
        // pointer afterwards. The client's copy can be looked up only after run() has carried the
        // building over.
        const Core::RefPtr<Database::Building> made = create->building();
        run();
        Database::Building* building = mine(made.get());
        // A test may open several buildings in turn; the screen of the previous one is closed
        // before the next is opened.
        client.proxies.building().closeWindow();
        client.proxies.building().open(building);
        return building;
    }

    // Gives the kind of the last dialog asked, or nothing when none was. The list is then emptied
    // and given its client again, so each call tells only of the requests made since the one
    // before.
    std::optional<std::int32_t> askedKind()
    {
        const auto& entries = client.proxies.dialogList().entries();
        if (entries.empty()) {
            return std::nullopt;
        }
        const std::int32_t kind = entries.back()->kind;
        client.proxies.dialogList().clear();
        client.proxies.dialogList().setClient(&client);
        return kind;
    }

    Database::Town* home = nullptr;
    Database::Trader* local = nullptr;
    Database::Office* localOffice = nullptr;
    Database::Office* otherOffice = nullptr;
};

TEST_F(BuildingTradeTest, TheSaleIsOfferedToTheTownsMerchantOrToldThatThereIsNoBuyer)
{
    build(true);
    Database::Building* business = openBuilding(localOffice, 3);
    ASSERT_EQ(client.state.observation().building(), business);
    client.proxies.building().requestSell();
    EXPECT_EQ(askedKind(), 25);
    // A price of 0 or more means that there is a buyer; -1 is the answer when there is none, as
    // for the player himself two checks below.
    const std::int32_t price = client.proxies.building().salePrice(false);
    EXPECT_GE(price, 0) << "the merchant's price";
    EXPECT_EQ(client.proxies.dialogList().dialogFacts("SellBuildingDialog").amount, price);
    EXPECT_EQ(client.proxies.building().salePrice(true), -1) << "the player does not buy his own";
    client.proxies.building().requestBuy();
    EXPECT_EQ(askedKind(), std::nullopt) << "the player's own building is not bought";

    openBuilding(otherOffice, 3);
    client.proxies.building().requestSell();
    EXPECT_EQ(askedKind(), std::nullopt) << "another's building is not sold";
}

TEST_F(BuildingTradeTest, WithoutAMerchantTheSaleFindsNoBuyer)
{
    build(false);
    openBuilding(localOffice, 3);
    client.proxies.building().requestSell();
    EXPECT_EQ(askedKind(), 28);
}

TEST_F(BuildingTradeTest, ThePurchaseAsksOrTellsThatThePrivilegeIsMissing)
{
    // No merchant is needed, because the buyer in this test is the local player.
    build(false);
    // A residence needs no guild privilege; a business does, and the town has no guild.
    openBuilding(otherOffice, 49);
    client.proxies.building().requestBuy();
    EXPECT_EQ(askedKind(), 26);
    openBuilding(otherOffice, 3);
    client.proxies.building().requestBuy();
    EXPECT_EQ(askedKind(), 29);
}

// The rules of good 3's business: 10 workers a business, 50 parts a worker, 256 parts a unit,
// wage 2, a farm good made of goods 5 and 7 (the second raw slot empty).
void businessRules(Shared::DataMgr& rules)
{
    auto& trade = rules.tradeSystem;
    trade.workersPerBuilding[3] = 10;
    trade.productionPerWorker[3] = 50;
    trade.barrelSize = 256;
    trade.wage = 2;
    trade.goodsFlags[3] = Shared::TradeSystemData::kGoodFarm;
    // Good 20 stands for an empty slot here and in the offices' slots. Each amount belongs to the
    // good at the same index, so good 5 goes with 32 and good 7 with 64.
    trade.rawGoods[3] = {5, 20, 7, 20};
    trade.rawAmounts[3] = {32, 0, 64, 0};
    trade.tenants = 5;
    // Upkeep is looked up by house variant, and each entry equals its index, so a sum shows which
    // variants went into it. Rent is looked up by wealth class: 10 for class 0, 20 for class 1, 30
    // for class 2.
    rules.buildings.upkeep = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    rules.buildings.rent = {10, 20, 30};
}

TEST_F(BuildingTradeTest, TheOwnBusinessShowsItsSlotsDailyFiguresAndWithoutASlotItsGoodAndInputs)
{
    businessRules(*rules);
    build(true);
    // The simulation is pointed at the client's copy of the world, so the research value set next
    // lies in the same world as the observed building.
    client.simulation.setWorld(&loop->clientRootAs<Database::World>());
    client.simulation.world()->research().byteA = 10; // a farm business's cost a day
    Database::Building* business = openBuilding(localOffice, 3);
    // The window depends on the owner: the same building type opens 16 for the local player's
    // business and 14 for another trader's.
    ASSERT_EQ(client.proxies.building().openWindow(), 16u);
    Database::Office& office = *business->office;
    // Good 3 sits in slot 1, so the workers, their maximum and the efficiency have to be written
    // at index 1 too. The maximum of 40 at 10 workers a business makes the four businesses
    // expected below.
    office.settings.slotGood = {20, 3, 20, 20, 20};
    office.settings.worker[1] = 30;
    office.settings.workerMax[1] = 40;
    office.settings.efficiency[1] = 70;
    office.storage = Core::makeRef<Database::LimitedContainer>();
    office.storage->setGoods(3, 12, -1.0f);
    office.storage->setGoods(5, 4, -1.0f);
    office.storage->setGoods(7, 9, -1.0f);

    Client::UiBusinessRecord record;
    ASSERT_TRUE(client.proxies.building().businessInfo(record));
    EXPECT_EQ(record.good, 3);
    EXPECT_EQ(record.stock, 12u);
    EXPECT_EQ(record.workers, 30u);
    EXPECT_EQ(record.capacity, 40u);
    EXPECT_EQ(record.businesses, 4u);
    EXPECT_EQ(record.cost, 10u * 4 + 2u * 30) << "four businesses' costs and thirty wages";
    // 15000 / 256 is 58.6, cut to 58 whole tenths before it becomes 5.8; rounding would give 5.9.
    EXPECT_FLOAT_EQ(record.outputPerDay, 5.8f) << "30 x 50 x 10 / 256 = 58 tenths";
    ASSERT_EQ(record.inputs.size(), 2u);
    EXPECT_EQ(record.inputs[0].good, 5);
    EXPECT_EQ(record.inputs[0].stock, 4u);
    EXPECT_FLOAT_EQ(record.inputs[0].dailyNeed, 2.9f) << "32 x 30 x 50 / 64 x 10 / 256 = 29 tenths";
    EXPECT_EQ(record.inputs[1].good, 7) << "the empty raw slot is skipped";
    // This input's amount is 64, which cancels the division by 64, so its need equals the output
    // of 5.8.
    EXPECT_FLOAT_EQ(record.inputs[1].dailyNeed, 5.8f);
    EXPECT_EQ(record.efficiency, 70);
    EXPECT_EQ(record.slotFound, 1);
    EXPECT_EQ(record.slotMatched, 1);

    // Without the good's slot the record still names the good, its stock and its inputs.
    office.settings.slotGood = {20, 20, 20, 20, 20};
    // The record still holds the thirty workers and the cost of 100 from the call before, so the
    // zeros below also show that each call resets it.
    ASSERT_TRUE(client.proxies.building().businessInfo(record));
    EXPECT_EQ(record.good, 3);
    EXPECT_EQ(record.stock, 12u);
    EXPECT_EQ(record.workers, 0u);
    EXPECT_EQ(record.cost, 0u);
    EXPECT_EQ(record.efficiency, 100);
    EXPECT_EQ(record.slotFound, 0);
    ASSERT_EQ(record.inputs.size(), 2u);
    EXPECT_EQ(record.inputs[1].stock, 9u);
    EXPECT_EQ(record.inputs[1].dailyNeed, 0.0f);

    // Rules without workers per business or parts per unit count nothing and divide by nothing.
    office.settings.slotGood = {20, 3, 20, 20, 20};
    // The rules are changed while the screen is open and the next call already follows them. With
    // no businesses counted, the cost falls to the wages alone, 2 x 30 = 60.
    rules->tradeSystem.workersPerBuilding[3] = 0;
    rules->tradeSystem.barrelSize = 0;
    ASSERT_TRUE(client.proxies.building().businessInfo(record));
    EXPECT_EQ(record.businesses, 0u);
    EXPECT_EQ(record.outputPerDay, 0.0f);
    EXPECT_EQ(record.cost, 2u * 30);

    // Another screen: the record stays neutral.
    Client::UiForeignBusinessRecord foreign;
    EXPECT_FALSE(client.proxies.building().foreignBusinessInfo(foreign));
    Client::UiHouseRecord house;
    EXPECT_FALSE(client.proxies.building().houseInfo(house));
    EXPECT_EQ(house.filled, 0);
}

TEST_F(BuildingTradeTest, TheHouseRecordCountsTheOfficesHousesByWealthClass)
{
    businessRules(*rules);
    build(false);
    // Three houses: variants 2 (wealth class 2), 5 (class 1) and 0 (outside the classes).
    Database::Building* second = openBuilding(localOffice, 49);
    Database::Building* third = openBuilding(localOffice, 49);
    // Opened last, so this is the house observed; the other two count only in the sums over the
    // office.
    Database::Building* house = openBuilding(localOffice, 49);
    second->setStateBytes(5, 4);
    third->setStateBytes(0, 1);
    // The first byte is the variant and the second the renters, so this house reports three
    // renters and wealth class 2.
    house->setStateBytes(2, 3);
    Database::Office& office = *house->office;
    office.settings.houses = 3;
    // Indexed by wealth class from 0 to 2, whereas the record lists the classes from 2 down to 0.
    // Its first entry is therefore the 3 here and its last the 7.
    office.settings.renters.values = {7, 4, 3};

    Client::UiHouseRecord record;
    ASSERT_TRUE(client.proxies.building().houseInfo(record));
    EXPECT_EQ(record.renters, 3u);
    EXPECT_EQ(record.wealthClass, 2u);
    EXPECT_EQ(record.houses, 3u);
    EXPECT_EQ(record.rentersInAll, 14u);
    // Three houses at five tenants each. The capacities by class add up to only 10, because the
    // house of variant 0 belongs to no class.
    EXPECT_EQ(record.capacity, 15u);
    // Classes 2, 1, 0.
    EXPECT_EQ(record.classRenters[0], 3u);
    EXPECT_EQ(record.classRenters[1], 4u);
    EXPECT_EQ(record.classRenters[2], 7u);
    EXPECT_EQ(record.classCapacity[0], 5u);
    EXPECT_EQ(record.classCapacity[1], 5u);
    EXPECT_EQ(record.classCapacity[2], 0u);
    EXPECT_EQ(record.upkeepSum, 2u + 5u + 0u);
    // Class 2 brings 30 x 3 and class 1 brings 20 x 4. The seven renters of class 0 add nothing,
    // as the office has no house of that class.
    EXPECT_EQ(record.rentSum, 30u * 3 + 20u * 4) << "the house outside the classes pays no rent";
    EXPECT_EQ(record.filled, 1);

    struct Case {
        std::uint8_t variant;
        std::uint32_t wealthClass;
    };
    // The edges of each range: variants 1 to 3 are class 2, 4 to 6 class 1 and 7 to 9 class 0.
    // Variant 10 gives 3, one past the classes, and the call still succeeds.
    for (const Case row : {Case{1, 2}, Case{3, 2}, Case{4, 1}, Case{6, 1}, Case{7, 0}, Case{9, 0}, Case{10, 3}}) {
        house->setStateBytes(row.variant, 3);
        ASSERT_TRUE(client.proxies.building().houseInfo(record));
        EXPECT_EQ(record.wealthClass, row.wealthClass) << "variant " << int{row.variant};
    }
}

TEST_F(BuildingTradeTest, AnotherTradersBuildingsNameTheirOwnerAndItsBusinessNeedsItsSlot)
{
    businessRules(*rules);
    build(true);
    Database::Trader* owner = mine(otherOffice->owner.get());
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(owner->playerData);
    // The name is written to the client's copy of the owner, where the records below find it
    // through the building's office.
    owner->playerData->initialize(0, 0, u"Anna", u"Berg", 0);

    Database::Building* business = openBuilding(otherOffice, 3);
    ASSERT_EQ(client.proxies.building().openWindow(), 14u);
    // Days are counted from 0: day 0 is 1 January, day 31 is 1 February, and so day 40 is 10
    // February.
    business->valueA = 2 * Database::GameDate::kStepsPerYear + 40 * Database::GameDate::kStepsPerDay;
    Client::UiForeignBusinessRecord record;
    // Unlike the record of the player's own business, which still names the good without a slot,
    // this one is refused until the office has a slot for the building's good.
    EXPECT_FALSE(client.proxies.building().foreignBusinessInfo(record)) << "no slot of its good";
    business->office->settings.slotGood = {3, 20, 20, 20, 20};
    business->office->settings.worker[0] = 5;
    business->office->settings.workerMax[0] = 20;
    ASSERT_TRUE(client.proxies.building().foreignBusinessInfo(record));
    EXPECT_EQ(record.workers, 5u);
    EXPECT_EQ(record.capacity, 20u);
    // A maximum of 20 workers at 10 a business.
    EXPECT_EQ(record.businesses, 2u);
    EXPECT_EQ(record.firstName.view(), u"Anna");
    EXPECT_EQ(record.lastName.view(), u"Berg");
    EXPECT_EQ(record.date, Database::GameDate(2, 2, 10)) << "day 40 of the year is 10 February";

    Client::UiBuildingRecord any;
    // This record does not depend on the kind of screen; it answers for whichever building is
    // observed and agrees with the business record on date and owner.
    ASSERT_TRUE(client.proxies.building().buildingInfo(any));
    EXPECT_EQ(any.type, 3u);
    EXPECT_EQ(any.date, record.date);
    EXPECT_EQ(any.lastName.view(), u"Berg");

    Database::Building* house = openBuilding(otherOffice, 49);
    house->setStateBytes(8, 6);
    Client::UiForeignHouseRecord foreignHouse;
    ASSERT_TRUE(client.proxies.building().foreignHouseInfo(foreignHouse));
    EXPECT_EQ(foreignHouse.renters, 6u);
    EXPECT_EQ(foreignHouse.wealthClass, 0u);
    EXPECT_EQ(foreignHouse.firstName.view(), u"Anna");
}

TEST_F(BuildingTradeTest, TheDescriptionOfASiteTellsItsRemainingStepsOrWhatItWaitsFor)
{
    build(false);
    Database::Building* business = openBuilding(localOffice, 3);
    Client::UiDescriptionRecord record;
    Core::WideString title;
    Core::WideString text;
    std::int32_t remaining = 0;
    ASSERT_TRUE(client.proxies.building().descriptionInfo(record, title, text, remaining));
    EXPECT_EQ(record.type, 50u) << "a finished building holds no type";
    EXPECT_EQ(record.underConstruction, 0);
    EXPECT_EQ(remaining, -1);

    // The site is put straight into the client's building. Each applySlot() call takes the slot,
    // the good and the amount still missing; slots 1 and 2 are there to be left out of the needs,
    // each for a different reason.
    const auto site = Core::makeRef<Database::BuildingConstruction>();
    site->applySlot(0, 4, 30);
    site->applySlot(1, 20, 10); // no good
    site->applySlot(2, 6, 0);   // nothing missing
    site->applySlot(3, 9, 5);
    site->setCounter(12);
    business->construction = site;
    business->setStateBytes(2, 0);
    ASSERT_TRUE(client.proxies.building().descriptionInfo(record, title, text, remaining));
    EXPECT_EQ(record.type, 3u);
    EXPECT_EQ(record.underConstruction, 1);
    EXPECT_EQ(record.remaining, 12u);
    EXPECT_EQ(record.variant, 2);
    EXPECT_EQ(record.variantAboveZero, 1);
    EXPECT_TRUE(record.needs.empty()) << "a running site lists no needs";
    EXPECT_EQ(remaining, 12);

    site->applyActive(1); // stopped for goods
    ASSERT_TRUE(client.proxies.building().descriptionInfo(record, title, text, remaining));
    // Once the site is stopped, the remaining steps give way to the needs: goods 4 and 9 from
    // slots 0 and 3, in slot order, with remaining back at -1.
    ASSERT_EQ(record.needs.size(), 2u);
    EXPECT_EQ(record.needs[0].good, 4);
    EXPECT_EQ(record.needs[0].amount, 30u);
    EXPECT_EQ(record.needs[1].good, 9);
    EXPECT_EQ(remaining, -1);
    business->construction = nullptr;

    client.proxies.building().closeWindow();
    EXPECT_FALSE(client.proxies.building().descriptionInfo(record, title, text, remaining));
    EXPECT_EQ(remaining, -1);
}

TEST_F(BuildingTradeTest, TheSaleNamesTheTownsMerchantAndTheirHomeTowns)
{
    build(true);
    Database::Building* business = openBuilding(localOffice, 3);
    Database::Trader* merchant = Shared::DbAccess::townPrimaryTrader(business->town.get());
    ASSERT_NE(merchant, nullptr);
    // Both homes are indices into the client's town list. They are equal because the world has a
    // single town, where the player and the merchant both live.
    const auto homes = client.proxies.building().homeTowns();
    EXPECT_EQ(homes.owner, client.proxies.townList().indexOf(mine(home)));
    EXPECT_EQ(homes.buyer, client.proxies.townList().indexOf(mine(home)));
    // The dialog's facts must agree with buyerNames(), so that the question names the merchant who
    // would really buy.
    const NGFxGUI::DialogFacts facts = client.proxies.dialogList().dialogFacts("SellBuildingDialog");
    Core::WideString first;
    Core::WideString last;
    client.proxies.building().buyerNames(first, last);
    EXPECT_EQ(facts.firstName, first.view());
    EXPECT_EQ(facts.lastName, last.view());
    // This test does not call businessRules(), which is what sets the farm flag for good 3.
    EXPECT_FALSE(client.proxies.building().superFactory()) << "good 3 is no farm good here";

    client.proxies.building().closeWindow();
    EXPECT_EQ(client.proxies.building().homeTowns().owner, -1);
}

TEST_F(BuildingTradeTest, ChapelsAndHospitalsServeThreeThousandCitizensEach)
{
    struct Case {
        std::uint32_t citizens;
        std::uint8_t chapels;
        std::uint8_t hospitals;
        std::uint8_t chapelPercent;
        std::uint8_t hospitalPercent;
    };
    // Coverage is places x 3000 x 100 / citizens, held at 100: three chapels for 10000 citizens
    // give 90, and five hospitals for 12000 would give 125 but count as 100. The row with no
    // citizens guards against a division by zero.
    const Case cases[] = {
        {0, 0, 0, 100, 100},         // no citizens: all served
        {12000, 1, 2, 25, 50},       // 3000 and 6000 of 12000
        {12000, 4, 5, 100, 100},     // as many or more places than citizens
        {10000, 3, 0, 90, 0},
    };
    for (const Case& row : cases) {
        // The coverage functions are static and read only the town passed in, so a town made by
        // hand is enough and build() is not called.
        const auto town = Core::makeRef<Database::Town>();
        const auto market = Core::makeRef<Database::TradeContainer>();
        market->setCountValue(row.citizens);
        town->setMarket(market.get());
        for (std::uint8_t i = 0; i < row.chapels; ++i) {
            auto chapel = Core::makeRef<Database::Building>();
            chapel->type = Database::BuildingType::kTownChapel;
            town->buildings.emplace_back(chapel.get());
        }
        // Hospitals are a number in the town's status, while chapels are counted from its list of
        // buildings by type; the two therefore have to be set up differently.
        town->status.byteC = row.hospitals;
        EXPECT_EQ(Client::UiProxyBuilding::chapelCoverage(*town), row.chapelPercent) << row.citizens;
        EXPECT_EQ(Client::UiProxyBuilding::hospitalCoverage(*town), row.hospitalPercent) << row.citizens;
        town->buildings.clear();
        // The market is declared after the town and so is released first at the end of each round;
        // the link is cut before that.
        town->setMarket(nullptr);
    }
}

} // namespace
