// A whole world numbered by the Translation: every record the walk reaches, in its fixed order.
#include "shared/Sync/Translation.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Storm.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"

#include "shared/SampleFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Database::Building;
using Database::Data;
using Database::Town;
using Database::Trader;
using Database::World;
using Shared::Translation;

// Builds small worlds out of linked records and checks the ids that Translation::registerWorld
// gives them. The addTown helper sets up a town with its parts and notes them in m_towns; the
// tests add traders, battles or events, list the records in the order the walk should meet them,
// and compare. With true the walk numbers the records afresh from 1; with false it maps them under
// the ids they already carry. The ids live in the records themselves, so a later registration sees
// what an earlier one stored.
template <class T>
Core::RefPtr<T> make()
{
    return Core::makeRef<T>();
}

class RegisterWorldOrderTest : public SharedTest::SampleFixture {
protected:
    void TearDown() override
    {
        // The world goes first, so that its records are released while what the base fixture set
        // up still stands.
        world.reset();
        SampleFixture::TearDown();
    }

    // A town with its data part (a waiting captain, a laid-up ship, a trek at it), market, guild,
    // mayor balance, shipyard with a ship on offer, town battle, two buildings (the second not in
    // the town's building chain), a construction site and a decoration.
    Core::RefPtr<Town> addTown()
    {
        auto town = make<Town>();
        auto data = make<Database::HideoutData>();
        auto market = make<Database::TradeContainer>();
        // The index is the number of towns before this one is added, so the first town is 0 and
        // the second 1.
        town->initialize(world.get(), market.get(), static_cast<std::uint8_t>(world->towns().size()), 0, 0, data.get());
        world->addTown(town.get());
        auto captain = make<Database::Captain>();
        data->captains.push_back(captain);
        auto laidUp = make<Database::Ship>();
        data->laidUpShips.push_back(laidUp);
        auto trek = make<Database::Trek>();
        auto trekCargo = make<Database::GoodsContainer>();
        trek->initialize(nullptr, 1, nullptr, trekCargo.get(), 0);
        data->treks.push_back(trek);
        auto guild = make<Database::Guild>();
        guild->setTown(town.get());
        town->attachGuild(guild.get());
        auto balance = make<Database::MayorBalance>();
        balance->initialize(town.get(), 1);
        town->setMayorBalance(balance.get());
        auto yard = make<Database::ShipYard>();
        yard->initialize(town.get());
        auto onOffer = make<Database::Ship>();
        yard->addShip(onOffer.get());
        town->attachShipYard(yard.get());
        auto battle = make<Database::TownBattle>();
        town->setTownBattle(battle.get());
        auto chained = make<Building>();
        chained->initialize(town.get(), nullptr, nullptr, {10, 10, 0}, 3, 1);
        town->addBuilding(chained.get());
        auto loose = make<Building>();
        // This building gets its town and its place in the list by hand, past addBuilding, and so
        // stays out of the chain until a registration puts it there.
        loose->town = town;
        town->buildings.push_back(loose);
        auto site = Database::BuildingConstruction::create();
        town->constructions.push_back(site);
        auto deco = make<Database::DecoObject>();
        deco->initialize(town.get(), {}, 1);
        town->map.addDecoObject(deco.get());
        // Plain pointers, filled in by position: nearly all fields share one type, so swapping two
        // here would compile and only upset the expected order. The town and its parts keep the
        // records alive once the local references are gone.
        m_towns.push_back({town.get(), market.get(), captain.get(), laidUp.get(), trek.get(), trekCargo.get(),
                           guild.get(), balance.get(), yard.get(), onOffer.get(), battle.get(), chained.get(),
                           loose.get(), site.get(), deco.get()});
        return town;
    }

    // One town's records in an order close to that of their creation, which is not the walking
    // order; expectTown lists that. The town keeps its full type because the tests need its data
    // part.
    struct TownRecords {
        Town* town;
        Data* market;
        Data* captain;
        Data* laidUp;
        Data* trek;
        Data* trekCargo;
        Data* guild;
        Data* balance;
        Data* yard;
        Data* onOffer;
        Data* battle;
        Data* chained;
        Data* loose;
        Data* site;
        Data* deco;
    };

    // Town walk: location walk, then the town's own parts; the yard's town is met again.
    static void expectTown(std::vector<Data*>& order, const TownRecords& r)
    {
        // The market comes after the data part's captain, ship and trek, though it was made before
        // them. The data part itself is absent because the walk has already numbered it ahead of
        // the towns.
        for (Data* record : {static_cast<Data*>(r.town), r.captain, r.laidUp, r.trek, r.trekCargo, r.market, r.guild,
                             r.balance, r.yard, r.onOffer, r.battle, r.chained, r.loose, r.site, r.deco}) {
            order.push_back(record);
        }
    }

    Database::WorldOwner world{make<World>()};
    std::vector<TownRecords> m_towns;
};

TEST_F(RegisterWorldOrderTest, TwoTownsAndATraderAreNumberedInWalkingOrder)
{
    addTown();
    Core::RefPtr<Town> second = addTown();

    // A human player with player data, a convoy (cargo, captain, trade logic, a ship), an office
    // in the second town (storage, the town again, a building, balance, store keeper) and a trek.
    auto trader = make<Trader>();
    auto player = make<Database::PlayerData>();
    trader->initialize(second.get(), Trader::kHumanPlayer, {1, 2, 3}, player.get());
    world->traders().push_back(trader);
    auto convoy = make<Database::Convoy>();
    auto cargo = make<Database::GoodsContainer>();
    convoy->initialize(trader.get(), cargo.get(), 0);
    auto skipper = make<Database::Captain>();
    convoy->setCaptain(skipper.get());
    auto logic = make<Database::AutoTradeLogic>();
    convoy->setAutoTradeLogic(logic.get());
    auto ship = make<Database::Ship>();
    convoy->addShip(ship.get());
    trader->convoys.push_back(convoy);
    auto office = make<Database::Office>();
    auto storage = make<Database::LimitedContainer>();
    Core::RefPtr<Database::OfficeBalance> officeBalance = Database::OfficeBalance::create();
    office->initialize(trader.get(), second.get(), storage.get(), officeBalance.get());
    auto keeper = make<Database::StoreKeeper>();
    keeper->initialize(office.get());
    office->storeKeeper = keeper;
    auto officeBuilding = make<Building>();
    officeBuilding->initialize(second.get(), nullptr, nullptr, {50, 50, 0}, 5, 2);
    // The walk reaches this building through its office, after the storage, and not among the
    // second town's own buildings.
    officeBuilding->moveToOffice(office.get());
    trader->offices.push_back(office);
    auto trek = make<Database::Trek>();
    trader->treks.push_back(trek);

    // The world takes id 1, and the data parts of both towns follow before the first town, as 2
    // and 3. Each town then takes 15 ids, 4 to 18 and 19 to 33, and the trader's 13 records end at
    // 46.
    std::vector<Data*> expected = {world.get(), m_towns[0].town->dataPart.get(), m_towns[1].town->dataPart.get()};
    expectTown(expected, m_towns[0]);
    expectTown(expected, m_towns[1]);
    for (Data* record : std::initializer_list<Data*>{trader.get(), player.get(), convoy.get(), cargo.get(), skipper.get(),
                                                     logic.get(), ship.get(), office.get(), storage.get(),
                                                     officeBuilding.get(), officeBalance.get(), keeper.get(), trek.get()}) {
        expected.push_back(record);
    }

    Translation t;
    ASSERT_EQ(t.registerWorld(world.get(), true), Translation::AddResult::Ok);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i]->id(), i + 1) << "record " << i << " of the walk";
    }
    EXPECT_EQ(t.size(), expected.size()) << "the yard's and the office's town keep their first id";
    // Registering changes the world as well: the walk links loose buildings into the chain.
    for (const TownRecords& r : m_towns) {
        EXPECT_TRUE(static_cast<Building*>(r.loose)->isChained()) << "the loose building joined its town's chain";
    }
    EXPECT_TRUE(officeBuilding->isChained());

    // Keeping the stored ids: the same pairs, however the Translation numbered before.
    Translation kept;
    // An id handed out beforehand must leave no trace: the next registration puts the world at 1
    // again and leaves 46 + 1 = 47 as the next free id. It relies on the ids the first pass stored
    // in the records, so it has to come after it.
    kept.getId(*make<Town>());
    ASSERT_EQ(kept.registerWorld(world.get(), false), Translation::AddResult::Ok);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kept.find(static_cast<std::uint32_t>(i + 1)), expected[i]);
    }
    EXPECT_EQ(kept.nextId(), expected.size() + 1);
    t.clear();
    kept.clear();
}

TEST_F(RegisterWorldOrderTest, WorldListsFollowTheTownsAndTradersInTheirOrder)
{
    Core::RefPtr<Town> town = addTown();

    // These convoys are put in no trader's list, so the walk meets them through the battle.
    auto first = make<Database::Convoy>();
    auto other = make<Database::Convoy>();
    auto battle = make<Database::SeaBattle>();
    battle->initialize(world.get(), first.get(), other.get(), 1, 0);
    auto battleShip = make<Database::SeaBattleShip>();
    battle->ships().push_back(battleShip);
    world->seaBattles().push_back(battle);
    auto sovereign = make<Database::Sovereign>();
    auto siege = make<Database::TownBattle>();
    sovereign->setTownBattle(siege.get(), 1);
    world->sovereigns().push_back(sovereign);
    auto port = make<Database::Port>();
    world->ports().push_back(port);
    auto flotsam = make<Database::Flotsam>();
    // No list is touched here: the flotsam, and the storm after it, join the world through the
    // calls that are given it.
    flotsam->initialize(1, 2, world.get());
    auto storm = make<Database::Storm>();
    storm->attach(world.get(), 1.0f, 2);
    auto running = make<Database::Mission>();
    auto finished = make<Database::Mission>();
    world->missionBlock().missions.push_back(running);
    // Finished missions are numbered before running ones, the reverse of how they are added here.
    world->missionBlock().finishedMissions.push_back(finished);
    auto hideout = make<Database::Hideout>();
    auto hideoutData = make<Database::HideoutData>();
    // This also puts the data part among the world's locations, where it is numbered right after
    // the town's: the world is 1, the town's part 2, this one 3.
    hideout->attachData(world.get(), 0, hideoutData.get());
    world->pirates().hideouts.push_back(hideout);
    std::vector<Core::RefPtr<Trader>> pirates;
    // One trader for each pirate list; the expected order below names the first three, so there
    // must be at least that many lists.
    for (auto& list : world->pirates().traders) {
        pirates.push_back(make<Trader>());
        list.push_back(pirates.back());
    }
    auto weather = make<Database::EventWorldWeather>();
    // Events come last in the walk: the world's first, then the town's menace, then the hideout's
    // raid.
    world->worldEvents().emplace_back(weather.get());
    auto menace = make<Database::EventTownMenace>();
    town->dataPart->events.emplace_back(menace.get());
    auto raid = make<Database::EventHideoutRaid>();
    hideoutData->events.emplace_back(raid.get());

    Translation t;
    ASSERT_EQ(t.registerWorld(world.get(), true), Translation::AddResult::Ok);
    // The decoration is the last record of the town walk, so its id is the base: three records
    // before the town and 15 in it make 18, the battle gets 19 and the raid 36.
    const std::uint32_t afterTown = m_towns[0].deco->id();
    const std::vector<Data*> expected = {battle.get(), first.get(),     other.get(),      battleShip.get(),
                                         sovereign.get(), siege.get(),  port.get(),       flotsam.get(),
                                         storm.get(),  finished.get(),  running.get(),    hideout.get(),
                                         pirates[0].get(), pirates[1].get(), pirates[2].get(), weather.get(),
                                         menace.get(), raid.get()};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i]->id(), afterTown + 1 + i) << "record " << i << " after the town";
    }
    EXPECT_EQ(hideoutData->id(), 3u) << "the hideout's data part is in the world's location list";
    t.clear();
}

TEST_F(RegisterWorldOrderTest, KeepingStoredIdsAlsoChainsALooseBuilding)
{
    Core::RefPtr<Town> town = addTown();
    auto* loose = static_cast<Building*>(m_towns[0].loose);
    ASSERT_FALSE(loose->isChained());
    // Only the world and the loose building get a stored id, 9 and 30. The walk still passes
    // through the town to reach the building and chains it, but hands out no new ids, so just
    // these two are mapped.
    world->setId(9);
    loose->setId(30);
    Translation t;
    ASSERT_EQ(t.registerWorld(world.get(), false), Translation::AddResult::Ok);
    EXPECT_TRUE(loose->isChained());
    EXPECT_EQ(t.find(30), loose);
    EXPECT_EQ(t.find(9), world.get());
    EXPECT_EQ(t.size(), 2u) << "records without a stored id stay unmapped";
    EXPECT_EQ(loose->id(), 30u);
}

} // namespace
