/*
 * Gives derived tests a small trading world whose figures are round enough to work out by hand.
 * SetUp fills the rule tables before it makes records, because ship() later reads capacity and hit
 * points from them. The helpers ship, convoy and captain link their records from both sides and
 * enter them in m_held. TearDown works through that list first, then takes the world apart, and
 * lets the singletons go last because the records were made while they stood.
 */
#pragma once
// A world of the real record classes for the ship, convoy and building rules and their actions:
// rule tables with three ship types, a cart and building costs, sea-map and upgrade figures, and
// two towns (the first with a shipyard) whose markets price every good alike, a player and a
// computer merchant. The whole world is taken apart after the test.
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Storm.h"
#include "database/Teardown.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "services/serialization/TypeInfo.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace SharedTest {

class ShipWorld : public ::testing::Test {
protected:
    static constexpr std::uint32_t kTimber = 2;   // base 10
    static constexpr std::uint32_t kPitch = 6;    // base 20
    static constexpr std::uint32_t kSmallType = 0; // capacity 100, no upgrades
    static constexpr std::uint32_t kCogType = 1;   // capacity 400, two upgrade levels
    static constexpr std::uint32_t kHulkType = 2;  // capacity 900
    static constexpr std::uint32_t kStartTime = 5000;

    void SetUp() override
    {
        // The singletons must stand first: the type library that receives the database types
        // belongs to them.
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        Database::registerDatabaseTypes(m_singletons->library());
        tables->goodsPrices.standardPrices[kTimber] = 10;
        tables->goodsPrices.standardPrices[kPitch] = 20;
        // addType writes into existing rows by index, so the rows have to be there before the
        // first call.
        tables->shipTypes.resize(3);
        addType(kSmallType, 1000, 100, 0, {{kTimber, 10}});
        addType(kCogType, 4000, 400, 2, {{kTimber, 40}, {kPitch, 5}});
        addType(kHulkType, 9000, 900, 3, {{kTimber, 90}, {kPitch, 20}});
        // One loss for each of the two upgrade levels the cog was given above.
        tables->shipTypes[kCogType].capacityLosses = {30, 60};
        tables->tradeSystem.wage = 2;
        tables->seaMapMovement.crewmenAtGun = 3;
        tables->upgradeTables.shipUpgrades = {{0, 0}, {40, 0}, {70, 0}};

        world = Core::makeRef<Database::World>();
        world->setWorldTime(kStartTime);
        lubeck = addTown(0);
        visby = addTown(1);
        yard = Core::makeRef<Database::ShipYard>();
        yard->initialize(lubeck.get());
        // The yard already knows its town from initialize; this call gives the town its yard, so
        // the link holds from both ends.
        lubeck->attachShipYard(yard.get());
        yard->setByteA(10);
        yard->setShortA(0x7);
        yard->setShortB(0x3);

        player = Core::makeRef<Database::Trader>();
        // The temporary reference to the player data ends with this statement, so the trader must
        // take its own during the call.
        player->initialize(lubeck.get(), Database::Trader::kHumanPlayer, {}, Core::makeRef<Database::PlayerData>().get());
        setMoney(*player, 100000);
        merchant = Core::makeRef<Database::Trader>();
        merchant->initialize(visby.get(), Database::Trader::kComputerMerchant, {}, nullptr);
        // The merchant was initialized with visby but resides in lubeck, so the two towns of this
        // trader differ.
        lubeck->dataPart->residentTrader = merchant;
    }
    void TearDown() override
    {
        // m_held still owns a reference to each record here, so none is freed while the loop has
        // yet to reach it. The list is emptied only after the world has been taken apart too.
        for (const auto& held : m_held) {
            Database::takeApart(held.get());
        }
        Database::takeApart(world.get());
        m_held.clear();
        player.reset();
        merchant.reset();
        yard.reset();
        lubeck.reset();
        visby.reset();
        world.reset();
        m_singletons.reset();
    }

    // Fills one row of the ship types, with the remaining figures derived from the index: type 1
    // gets 20000 hit points, daily costs of 20 and a top speed of 21. Call it once per index,
    // since the gun positions are appended and a second call would double them.
    void addType(std::uint32_t index, std::uint32_t costs, std::int16_t capacity, std::uint8_t levels,
                 std::vector<std::pair<std::uint8_t, std::int16_t>> materials)
    {
        Shared::ShipTypeData& type = tables->shipTypes[index];
        type.costs = costs;
        type.capacity = capacity;
        type.upgradeLevels = levels;
        type.maxHp = 10000u * (index + 1);
        type.dailyCosts = static_cast<std::int16_t>(10 * (index + 1));
        type.speedMax = static_cast<std::uint8_t>(20 + index);
        type.riverValue = static_cast<std::uint8_t>(index == kSmallType ? 3 : 1);
        // Goods and amounts share a position and are written by index, so the list must not be
        // longer than the row has slots.
        for (std::size_t i = 0; i < materials.size(); ++i) {
            type.materialGoods[i] = materials[i].first;
            type.materialAmounts[i] = materials[i].second;
        }
        // Guns by group (upgrade level): 2, 4, 6 for every type.
        for (std::uint32_t group = 0; group < 3; ++group) {
            // The inner loop runs once for group 0, twice for group 1 and three times for group 2,
            // which leaves six positions per type. The last figure of a position carries its
            // group.
            for (std::uint32_t gun = 0; gun <= group; ++gun) {
                type.gunPositions.push_back({1.0f, 0.0f, static_cast<float>(gun), static_cast<float>(group)});
            }
        }
    }

    // Makes a town whose market has the same four thresholds for goods 0 to 19. SetUp calls it
    // with 0 and then 1, so in this world a town's index is also its place in the list.
    Core::RefPtr<Database::Town> addTown(std::uint8_t index)
    {
        auto market = Core::makeRef<Database::TradeContainer>();
        for (std::uint32_t good = 0; good < 20; ++good) {
            market->setStockThresholds(good, {10, 20, 40, 80});
        }
        auto town = Core::makeRef<Database::Town>();
        town->initialize(world.get(), market.get(), index, 0, 0, Core::makeRef<Database::HideoutData>().get());
        world->towns().push_back(town);
        return town;
    }

    // addMoney changes the balance by an amount, so the difference is passed: a trader holding
    // 30000 who is to have 100000 gets 70000.
    static void setMoney(Database::Trader& trader, std::int32_t money) { trader.addMoney(money - trader.money(), 0); }

    // A ship of the type with its hull (thousandths), laid up at the location for the owner.
    Core::RefPtr<Database::Ship> ship(std::uint32_t type, Database::Hideout* location, Database::Trader* owner,
                                      std::uint32_t hull = 0)
    {
        auto made = Core::makeRef<Database::Ship>();
        made->setType(static_cast<std::uint8_t>(type));
        // The checked access throws for a type that has no row, before the ship is entered in a
        // list.
        made->setCapacity(static_cast<std::uint16_t>(tables->shipTypes.at(type).capacity));
        made->setMaximumHitPoints(tables->shipTypes.at(type).maxHp);
        // A hull of 0 means undamaged, so a wreck with no hit points cannot be asked for this way.
        // The maximum must be set before, because it is read back here: a cog gets 20000.
        made->setHitPoints(hull == 0 ? made->maximumHitPoints() : hull);
        made->setOwner(owner);
        // Without a location the ship is listed nowhere but in m_held. With one, ship and place
        // name each other, which convoy() relies on to find the list again.
        if (location != nullptr) {
            made->setLayUpLocation(location);
            location->dataPart->laidUpShips.push_back(made);
        }
        m_held.push_back(Core::RefPtr<Database::Data>(made.get()));
        return made;
    }

    // A convoy of the owner lying in the town, with the ships.
    Core::RefPtr<Database::Convoy> convoy(Database::Town* town, Database::Trader* owner,
                                          const std::vector<Core::RefPtr<Database::Ship>>& ships)
    {
        auto made = Core::makeRef<Database::Convoy>();
        made->initialize(owner, Core::makeRef<Database::GoodsContainer>().get(), 0);
        made->setLocation(town);
        // A convoy may have no owner or no town; it is then left out of that list, while TearDown
        // still finds it through m_held.
        if (owner != nullptr) {
            owner->convoys.push_back(made);
        }
        if (town != nullptr) {
            town->dataPart->convoys.push_back(made);
        }
        for (const auto& each : ships) {
            // A ship that joins the convoy leaves the laid-up list of its place, so it is not
            // found in both. The caller's vector keeps it alive meanwhile.
            if (Database::Hideout* place = each->layUpLocation()) {
                auto& laidUp = place->dataPart->laidUpShips;
                laidUp.erase(std::remove(laidUp.begin(), laidUp.end(), each), laidUp.end());
            }
            each->setConvoy(made.get());
            made->addShip(each.get());
        }
        m_held.push_back(Core::RefPtr<Database::Data>(made.get()));
        return made;
    }

    // Sets a single skill and leaves the others as the record was made. Captain and convoy are
    // linked both ways.
    Core::RefPtr<Database::Captain> captain(Database::Convoy& commanded, std::uint32_t skill, float value)
    {
        auto made = Core::makeRef<Database::Captain>();
        made->setSkill(skill, value);
        made->assignCommand(&commanded);
        commanded.setCaptain(made.get());
        m_held.push_back(Core::RefPtr<Database::Data>(made.get()));
        return made;
    }

    // Usable only between SetUp and TearDown, as the singletons exist no longer than that.
    Serialization::TypeLibrary& library() const { return m_singletons->library(); }

    // Made with the fixture: the sea maps of the tests keep it from their construction on.
    const Core::RefPtr<Shared::DataMgr> tables = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Database::World> world;
    Core::RefPtr<Database::Town> lubeck; // with the shipyard
    Core::RefPtr<Database::Town> visby;
    Core::RefPtr<Database::ShipYard> yard;
    Core::RefPtr<Database::Trader> player;
    Core::RefPtr<Database::Trader> merchant; // lubeck's resident trader

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
    // Ships, convoys and captains in the order they were made, which is also the order they are
    // taken apart in.
    std::vector<Core::RefPtr<Database::Data>> m_held;
};

} // namespace SharedTest
