// An office's statistics counted from its buildings: the workers of its production slots, its
// storage capacity, its houses and their renters by class.
#include "server/TownEconomyFixture.h"

#include "database/Traders/OfficeSettings.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/OfficeRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using Database::Building;
using Database::OfficeSettings;

// These constants are building types and goods at once: kHemp indexes workersPerBuilding and is
// also the number expected in slotGood.
constexpr std::uint8_t kHemp = 3;
constexpr std::uint8_t kOre = 5;
constexpr std::uint8_t kMetal = 8;
constexpr std::uint8_t kChurch = 24;
constexpr std::uint8_t kOffice = 47;
constexpr std::uint8_t kDepot = 48;
constexpr std::uint8_t kHouse = 49;
constexpr std::uint8_t kEmpty = Database::kNoGood;

// Sets the numbers from which the expected counts are worked out. The workers per building all
// differ, so a sum shows which buildings went into it: 20 can only be two hemp businesses and 24
// only two ore ones. The world's research gives a storage unit of 1000 and the rules give 300, so
// a capacity also shows which of the two was used.
class OfficeStatisticsTest : public ServerTest::TownEconomyFixture {
protected:
    void SetUp() override
    {
        start();
        m_rules->tradeSystem.workersPerBuilding[kHemp] = 10;
        m_rules->tradeSystem.workersPerBuilding[kOre] = 12;
        m_rules->tradeSystem.workersPerBuilding[kMetal] = 15;
        m_rules->tradeSystem.basicCapacity = 300;
        world().research().valueA = 1000;
    }

    // Drops the marks left by setting the office up, so that the masks read after a recount hold
    // just what that recount changed. Settings and storage keep separate marks, and both are
    // cleared after the last building is added and before the call.
    static void clearMarks(Database::Office& office)
    {
        office.settings.changeMask = 0;
        office.storage->clearChangeBits();
    }
};

TEST_F(OfficeStatisticsTest, AMerchantsOfficeCountsFinishedBusinessesDepotsOfficesAndHousesByClass)
{
    Database::Office& office = merchantOffice();
    // Ore already has slot 0, so it must stay there; hemp then gets slot 1, the first empty one.
    office.settings.slotGood[0] = kOre;
    addBuilding(kHemp, &office);
    addBuilding(kOre, &office);
    addBuilding(kHemp, &office);
    // Neither this site nor the next adds workers: ore stays at 12 instead of 24, and metal gets
    // no slot even with 0 days left.
    underConstruction(addBuilding(kOre, &office), 2);
    underConstruction(addBuilding(kMetal, &office), 0); // a business counts once its site is gone
    addBuilding(kDepot, &office);
    // A depot is treated like a business here, not like an office: at 0 days its site still adds
    // no storage. If it did, the capacity would be 8000.
    underConstruction(addBuilding(kDepot, &office), 0);
    underConstruction(addBuilding(kOffice, &office), 0); // an office counts once its work is done
    underConstruction(addBuilding(kOffice, &office), 3);
    // The third argument decides the class and the fourth is the number of renters: 8 goes to the
    // rich, 5 to the middle and 2 to the poor. The house without renters still counts as finished,
    // which makes four.
    addBuilding(kHouse, &office, 8, 90);
    addBuilding(kHouse, &office, 5, 60);
    addBuilding(kHouse, &office, 2, 30);
    addBuilding(kHouse, &office, 0, 0);
    underConstruction(addBuilding(kHouse, &office, 0, 0), 4);
    addBuilding(kChurch, &office);
    clearMarks(office);

    const std::uint32_t capacity = Server::DbAccess::refreshOfficeStatistics(m_server.context(), office);

    // A reference, so the checks after the second recount read the settings as they are by then.
    const OfficeSettings& s = office.settings;
    EXPECT_EQ(s.slotGood, (std::array<std::uint8_t, 5>{kOre, kHemp, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(s.workerMax, (std::array<std::uint16_t, 5>{12, 20, 0, 0, 0}));
    EXPECT_EQ(s.renters.values, (std::array<std::uint32_t, 3>{90, 60, 30})) << "rich, middle and poor renters";
    EXPECT_EQ(s.houses, 4) << "finished houses";
    EXPECT_EQ(s.shortB, 1) << "houses still being built";
    EXPECT_EQ(capacity, 7000u) << "5 for a merchant, a depot and an office, 1000 each";
    EXPECT_EQ(office.storage->capacity(), 7000u);
    // The bit for the good of slot 0 is absent because ore was there before. The bit of a slot is
    // the bit of slot 0 shifted left by the slot's number.
    EXPECT_EQ(s.changeMask, OfficeSettings::kSlotChanged << 1 | OfficeSettings::kWorkerMaxChanged |
                                OfficeSettings::kWorkerMaxChanged << 1 | OfficeSettings::kRentersChanged |
                                OfficeSettings::kHousesChanged | OfficeSettings::kShortBChanged);
    EXPECT_NE(office.storage->changeBits() & Database::GoodsContainer::kCapacityChanged, 0u);

    clearMarks(office);
    EXPECT_EQ(Server::DbAccess::refreshOfficeStatistics(m_server.context(), office), 7000u);
    EXPECT_EQ(s.changeMask, 0) << "only what differs is stored";
    EXPECT_EQ(office.storage->changeBits() & Database::GoodsContainer::kCapacityChanged, 0u);
}

TEST_F(OfficeStatisticsTest, BusinessesClaimEmptySlotsFromTheLastBuildingToTheFirst)
{
    Database::Office& office = playerOffice();
    office.settings.slotGood = {kEmpty, 30, kMetal, kEmpty, kEmpty}; // any good number of 20 or more is empty
    // No metal building follows, so the recount has to bring this old number down to 0, while the
    // slot keeps its good.
    office.settings.workerMax[2] = 45;
    // Walked from the back, the last ore business takes slot 0, the other one joins it (12 + 12 =
    // 24), and hemp comes last and takes slot 1 over the 30.
    addBuilding(kHemp, &office);
    addBuilding(kOre, &office);
    addBuilding(kOre, &office);
    clearMarks(office);

    EXPECT_EQ(Server::DbAccess::refreshOfficeStatistics(m_server.context(), office), 0u)
        << "a player's office has no depot";

    const OfficeSettings& s = office.settings;
    EXPECT_EQ(s.slotGood, (std::array<std::uint8_t, 5>{kOre, kHemp, kMetal, kEmpty, kEmpty}));
    EXPECT_EQ(s.workerMax, (std::array<std::uint16_t, 5>{24, 10, 0, 0, 0})) << "the metal works are gone";
    // Three worker bits stand against two slot bits, since slot 2 loses its workers but not its
    // good.
    EXPECT_EQ(s.changeMask, OfficeSettings::kSlotChanged | OfficeSettings::kSlotChanged << 1 |
                                OfficeSettings::kWorkerMaxChanged | OfficeSettings::kWorkerMaxChanged << 1 |
                                OfficeSettings::kWorkerMaxChanged << 2);
}

TEST_F(OfficeStatisticsTest, WithoutAWorldTheStorageUnitIsTheRulesOne)
{
    // This office belongs to no town, so the research value of 1000 is out of its reach and two
    // depots give 2 x 300. The storage is attached by hand because the recount writes the capacity
    // into it.
    auto office = Core::makeRef<Database::Office>();
    office->storage = Core::makeRef<Database::LimitedContainer>();
    for (int i = 0; i < 2; ++i) {
        auto depot = Core::makeRef<Building>();
        depot->type = kDepot;
        office->buildings.push_back(depot);
    }
    EXPECT_EQ(Server::DbAccess::refreshOfficeStatistics(m_server.context(), *office), 600u);
    EXPECT_EQ(office->storage->capacity(), 600u);
}

TEST_F(OfficeStatisticsTest, AHouseBuiltOrTakenDownIsCountedInItsOffice)
{
    // The rules hand the record out as const, hence the cast. It is changed before the house is
    // created, so that the house gets build days and the later recount finds it unfinished.
    const_cast<Shared::CostRecord*>(m_rules->tradeSystem.constructionCost(kHouse))->duration = 3;
    Database::Office& office = merchantOffice();
    Server::queueAction(m_server, Server::DbAccess::fillCreateBuilding(m_server, town(), &office, {}, kHouse, true));
    flush();
    flush();
    ASSERT_EQ(office.buildings.size(), 1u);
    // The office is counted before its new site has its build days: the house counts as standing.
    EXPECT_EQ(office.settings.houses, 1);
    EXPECT_EQ(office.settings.shortB, 0);
    // Counting again by hand, now that the days are set, moves the house from houses to shortB.
    Server::DbAccess::refreshOfficeStatistics(m_server.context(), office);
    EXPECT_EQ(office.settings.houses, 0);
    EXPECT_EQ(office.settings.shortB, 1) << "a house still to be built";

    Server::queueAction(m_server, new Server::ServerActionSendBuildingDestroy(m_server, office.buildings.back().get()));
    flush();
    flush();
    EXPECT_EQ(office.settings.shortB, 0) << "the office counts again when the house is gone";
    EXPECT_EQ(office.storage->capacity(), 5000u) << "a merchant's five units of storage";
}

TEST(OfficeStatisticsWorldTest, TheClientFollowsTheRecountedOffices)
{
    TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) {
        plan.building({.town = 0, .office = 2, .type = TestSupport::RuleWorld::kTraderHousing})
            .building({.town = 1, .office = 3, .type = kDepot})
            .building({.town = 0, .office = 0, .type = kHemp});
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        w.research().valueA = 1000;
        // The value is written straight into its field, so its change bit is set by hand beside
        // it.
        w.research().changeWord |= Database::Research::kValueAChanged;
        for (const auto& town : w.towns()) {
            for (const auto& office : town->offices) {
                Server::DbAccess::refreshOfficeStatistics(server.context(), *office);
            }
        }
        EXPECT_EQ(TestSupport::RuleWorld::town(w, 1).offices.at(0)->storage->capacity(), 1000u) << "one office";
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
