// The election standings read from the records: the town's world time and party offsets, a
// trader's rank, home, listed towns, offices and reputation entry, and the trader who leads.
#include "shared/SharedFixture.h"

#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ElectionRecords.h"
#include "support/TestWorld.h"

#include <cmath>

namespace {

using namespace Shared::DbAccess;

// Checks election figures that free functions read straight from world records. SetUp builds a
// rule table and a world with two towns, and the helpers add traders who live in m_home and give
// them offices. Each test then changes ranks, standings, offices or the clock and asks the
// functions again, so the order of steps within a test matters. Until a test sets the world time,
// the parties' curve adds nothing and a party stands at its rule offset plus the town's own.
class ElectionRecordsTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        m_data = Core::makeRef<Shared::DataMgr>();
        m_data->gameRules.reputationOffset = {0.5f, 0.25f, 0.375f, 0.125f};
        m_data->gameRules.reputationAmplitude = {0.1f, 0.0f, 0.2f, 0.1f};
        m_data->gameRules.reputationPhase = {1.0f, 1.0f, 0.5f, 2.0f};
        m_world = TestSupport::TestWorld().build();
        m_home = addTown(0);
        m_other = addTown(1);
    }
    void TearDown() override
    {
        // m_home and m_other hold no reference to their towns, so they must not be used after this
        // line. The traders are still referenced by m_traders here and are let go only after the
        // world.
        m_world.reset();
        m_traders.clear();
        m_data.reset();
        SharedFixture::TearDown();
    }

    Database::Town* addTown(std::uint8_t index)
    {
        const TestSupport::TownPlan plan{.index = index, .listing = TestSupport::TownListing::Appended};
        return TestSupport::TestWorld::addTown(*m_world, plan).get();
    }

    // Rank, kind and standing in the home town; with player data for a human player.
    Database::Trader* trader(std::uint32_t kind, std::uint8_t rank, float standing)
    {
        Core::RefPtr<Database::Trader> trader = TestSupport::TestWorld::addTrader(
            *m_world,
            {.kind = kind, .player = kind == Database::Trader::kHumanPlayer, .rank = rank, .listed = false},
            m_home);
        trader->setReputationFactor(m_home, standing);
        // Callers get a raw pointer, so the fixture keeps a reference until TearDown.
        m_traders.push_back(trader);
        return trader.get();
    }

    static void openOffice(Database::Trader* trader, Database::Town* town)
    {
        TestSupport::TestWorld::addOffice(*trader, *town);
    }

    Core::RefPtr<Shared::DataMgr> m_data;
    Database::WorldOwner m_world;
    Database::Town* m_home = nullptr;
    Database::Town* m_other = nullptr;
    std::vector<Core::RefPtr<Database::Trader>> m_traders;
};

TEST_F(ElectionRecordsTest, PartiesReadTheWorldTimeAndTheTownsOffsets)
{
    // The four parties take the first four reals; the fifth, 9, belongs to no party and must not
    // reach a result.
    m_home->setReals({0.05f, -0.1f, 0.0f, 0.25f, 9.0f});
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(periodicFactor(*m_data, m_home, k), m_data->gameRules.reputationOffset[k] + m_home->reals()[k]) << k;
    }
    // The time counts 256 steps to a day, so this is day 182 and the extra 100 leaves the expected
    // angle unchanged.
    m_world->setWorldTime(182 * 256 + 100);
    EXPECT_EQ(periodicFactor(*m_data, m_home, 0), std::sin(182.0f * 0.0086071035f) * 0.1f + 0.5f + 0.05f);
    EXPECT_EQ(periodicFactor(*m_data, static_cast<const Database::Town*>(nullptr), 0), -1.0f);
}

TEST_F(ElectionRecordsTest, TradersAreSeenThroughTheirRecords)
{
    Database::Trader* player = trader(Database::Trader::kHumanPlayer, 7, 0.8f);
    player->setReputationFactor(m_other, 0.6f);
    EXPECT_EQ(reputation(m_home, player, true), 0.8f);
    // Away from home a player counts as a candidate only where he stands for mayor.
    EXPECT_EQ(reputation(m_other, player, false), 0.6f);
    EXPECT_EQ(reputation(m_other, player, true), 0.0f);
    player->playerData->addTown(m_other);
    EXPECT_EQ(reputation(m_other, player, true), 0.6f);

    player->setRank(6);
    EXPECT_EQ(reputation(m_home, player, true), 0.0f);
    // Rank 6 is too low to count as a candidate above, yet it is enough for the council, so the
    // missing office is what gets reported.
    EXPECT_EQ(councilCandidacyState(*m_home, *player), CandidacyState::NoOffice);
    openOffice(player, m_home);
    player->setReputationFactor(m_home, 0.69f);
    EXPECT_EQ(councilCandidacyState(*m_home, *player), CandidacyState::StandingTooLow);
    player->setReputationFactor(m_home, 0.7f);
    EXPECT_EQ(councilCandidacyState(*m_home, *player), CandidacyState::MayStand);
    player->setRank(5);
    EXPECT_EQ(councilCandidacyState(*m_home, *player), CandidacyState::RankTooLow);

    // A trader who never met the town has no entry.
    Database::Trader* merchant = trader(Database::Trader::kComputerMerchant, 9, 0.9f);
    // Without this office the answer would be NoOffice. With it the check reaches the standing,
    // which is missing in m_other however high it is at home.
    openOffice(merchant, m_other);
    EXPECT_EQ(councilCandidacyState(*m_other, *merchant), CandidacyState::StandingTooLow);
    EXPECT_EQ(reputation(m_other, merchant, false), 0.0f);
    EXPECT_EQ(reputation(m_home, nullptr, false), 0.0f);
}

TEST_F(ElectionRecordsTest, TheLeaderIsTheOfficeOwnerBehindTheView)
{
    // The call must overwrite this 77 even when it returns null: party 0 leads at 0.5.
    std::uint8_t winner = 77;
    EXPECT_EQ(strongestFactor(*m_data, *m_home, winner), nullptr);
    EXPECT_EQ(winner, 0);

    Database::Trader* shownOnly = trader(Database::Trader::kHumanPlayer, 6, 0.95f);
    Database::Trader* merchant = trader(Database::Trader::kComputerMerchant, 0, 0.8f);
    Database::Trader* equal = trader(Database::Trader::kHumanPlayer, 7, 0.8f);
    openOffice(merchant, m_home);
    openOffice(shownOnly, m_home);
    // The player's 0.95 is the highest standing, but at rank 6 it counts as 0, so the merchant's
    // 0.8 beats party 0's 0.5.
    EXPECT_EQ(strongestFactor(*m_data, *m_home, winner), merchant);
    EXPECT_EQ(winner, kTraderLeads);
    openOffice(equal, m_home);
    EXPECT_EQ(strongestFactor(*m_data, *m_home, winner), equal);

    // The merchant's standing elsewhere does not lead there.
    merchant->setReputationFactor(m_other, 0.9f);
    // The office makes him one of the owners considered in m_other, but his home is m_home, so his
    // 0.9 counts as 0 and party 0 stays ahead.
    openOffice(merchant, m_other);
    EXPECT_EQ(strongestFactor(*m_data, *m_other, winner), nullptr);
    EXPECT_EQ(winner, 0);
}

} // namespace
