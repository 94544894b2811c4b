// Election standings: the parties' yearly curve, which traders count where, who may stand for
// the council, and who leads with ties kept by the side met first.
#include "shared/SharedFixture.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ElectionStandings.h"

#include <cmath>

namespace {

using namespace Shared::DbAccess;

// Checks the election rules on plain values, with no world behind them: a test fills an
// ElectionTown and some ElectionTrader values by hand and passes them to the functions. The rule
// table from SetUp is the only shared state. The parties' curve and the traders' candidate
// standing are tested first on their own, and strongestFactor then weighs both against each other.
// A town left at its default time has parties at exactly their rule offsets, which makes the ties
// exact.
class ElectionStandingsTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        m_data = Core::makeRef<Shared::DataMgr>();
        m_data->gameRules.reputationOffset = {0.5f, 0.25f, 0.375f, 0.125f};
        m_data->gameRules.reputationAmplitude = {0.1f, 0.0f, 0.2f, 0.1f};
        m_data->gameRules.reputationPhase = {1.0f, 1.0f, 0.5f, 2.0f};
    }
    void TearDown() override
    {
        m_data.reset();
        SharedFixture::TearDown();
    }

    static ElectionTrader player(std::uint8_t rank, float standing)
    {
        // After kind and rank come three flags: living in the town, standing for mayor there, and
        // owning an office. This player is at home with an office, so rank and standing alone
        // decide his case.
        return ElectionTrader{ElectionTrader::kHumanPlayer, rank, true, false, true, standing};
    }

    Core::RefPtr<Shared::DataMgr> m_data;
};

TEST_F(ElectionStandingsTest, PartiesFollowTheirYearlyCurvePlusTheTownsOffset)
{
    ElectionTown town;
    town.partyOffsets = {0.05f, -0.1f, 0.0f, 0.25f};
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(periodicFactor(*m_data, &town, k), m_data->gameRules.reputationOffset[k] + town.partyOffsets[k]) << k;
    }
    // The party index wraps at four, so 6 reads party 2.
    EXPECT_EQ(periodicFactor(*m_data, &town, 6), periodicFactor(*m_data, &town, 2));
    EXPECT_EQ(periodicFactor(*m_data, nullptr, 0), -1.0f);

    // Party 1 has no amplitude and keeps its offset all year; party 0 peaks a quarter cycle on.
    for (const std::uint32_t day : {1u, 100u, 182u, 400u, 729u}) {
        // The last step of each day is used, so a time within the day must not move the result
        // either.
        town.worldTime = day * 256 + 255;
        EXPECT_EQ(periodicFactor(*m_data, &town, 1), 0.25f + -0.1f) << day;
    }
    town.worldTime = 182 * 256 + 100;
    const float angle = 182.0f * 0.0086071035f;
    // The comparison is exact, so the sum has to be taken in this order: curve, rule offset, town
    // offset. Day 182 is almost a quarter of the 730-day cycle, the sine is nearly 1, and the
    // result is close to 0.1 + 0.5 + 0.05.
    EXPECT_EQ(periodicFactor(*m_data, &town, 0), std::sin(angle) * 0.1f + 0.5f + 0.05f);
    EXPECT_NEAR(periodicFactor(*m_data, &town, 0), 0.65f, 1e-4f);

    // Empty rule tables have no curve: only the town's own offset stands.
    const auto empty = Core::makeRef<Shared::DataMgr>();
    EXPECT_EQ(periodicFactor(*empty, &town, 3), 0.25f);
}

TEST_F(ElectionStandingsTest, WhoseStandingCountsAsACandidate)
{
    const ElectionTown town;
    struct Case {
        ElectionTrader trader;
        float shown;     // candidate flag clear
        float candidate; // candidate flag set
    };
    // With the flag clear only the kind matters, and the unknown kind 3 gives 0. With it set, a
    // merchant must live in the town, and a player needs rank 7 plus either his home or a mayoral
    // candidacy there; rank 9 alone does not help.
    const std::array<Case, 7> cases = {{
        {{ElectionTrader::kComputerMerchant, 0, true, false, true, 0.6f}, 0.6f, 0.6f},
        {{ElectionTrader::kComputerMerchant, 0, false, false, true, 0.6f}, 0.6f, 0.0f},
        {player(6, 0.8f), 0.8f, 0.0f},
        {player(7, 0.8f), 0.8f, 0.8f},
        {{ElectionTrader::kHumanPlayer, 7, false, true, false, 0.5f}, 0.5f, 0.5f},
        {{ElectionTrader::kHumanPlayer, 9, false, false, true, 0.5f}, 0.5f, 0.0f},
        {{3, 9, true, true, true, 0.5f}, 0.0f, 0.0f},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reputation(&town, &cases[i].trader, false), cases[i].shown) << i;
        EXPECT_EQ(reputation(&town, &cases[i].trader, true), cases[i].candidate) << i;
    }
    ElectionTrader stranger = player(8, 0.0f);
    // The standing is optional: a trader with no entry for the town reads as 0, whatever his rank.
    stranger.standing.reset();
    EXPECT_EQ(reputation(&town, &stranger, true), 0.0f);
    EXPECT_EQ(reputation(nullptr, &cases[0].trader, false), 0.0f);
    EXPECT_EQ(reputation(&town, nullptr, false), 0.0f);
}

TEST_F(ElectionStandingsTest, CouncilCandidacyNeedsRankOfficeAndStanding)
{
    EXPECT_EQ(councilCandidacyState(player(6, 0.7f)), CandidacyState::MayStand);
    EXPECT_EQ(councilCandidacyState(player(6, 0.69f)), CandidacyState::StandingTooLow);
    EXPECT_EQ(councilCandidacyState(player(5, 0.9f)), CandidacyState::RankTooLow);
    ElectionTrader noOffice = player(6, 0.9f);
    noOffice.hasOffice = false;
    EXPECT_EQ(councilCandidacyState(noOffice), CandidacyState::NoOffice);
    // With both rank and office failing, the rank is reported, so it is checked before the office.
    noOffice.rank = 5;
    EXPECT_EQ(councilCandidacyState(noOffice), CandidacyState::RankTooLow);
    ElectionTrader noEntry = player(6, 0.0f);
    noEntry.standing.reset();
    EXPECT_EQ(councilCandidacyState(noEntry), CandidacyState::StandingTooLow);
}

TEST_F(ElectionStandingsTest, TheStrongestSideLeadsAndTiesKeepTheFirst)
{
    ElectionTown town; // parties at 0.5, 0.25, 0.375, 0.125
    EXPECT_EQ(strongestFactor(*m_data, town).winner, 0);
    EXPECT_EQ(strongestFactor(*m_data, town).trader, nullptr);

    town.partyOffsets = {0.0f, 0.25f, 0.0f, 0.0f}; // party 1 ties party 0 at 0.5
    ASSERT_EQ(periodicFactor(*m_data, &town, 1), periodicFactor(*m_data, &town, 0));
    EXPECT_EQ(strongestFactor(*m_data, town).winner, 0);
    // Party 1 now stands at 0.25 + 0.375 = 0.625, clearly above party 0's 0.5, and stays there for
    // the trader cases below.
    town.partyOffsets = {0.0f, 0.375f, 0.0f, 0.0f};
    EXPECT_EQ(strongestFactor(*m_data, town).winner, 1);

    // A rank-6 player is shown but ignored; the merchant leads at home; among equals the last office leads.
    const ElectionTrader shownOnly = player(6, 0.95f);
    const ElectionTrader merchant{ElectionTrader::kComputerMerchant, 0, true, false, true, 0.8f};
    const ElectionTrader equal = player(7, 0.8f);
    // The town keeps only the traders' addresses, so they must outlive each call that reads the
    // list.
    town.officeOwners = {&merchant, &shownOnly};
    EXPECT_EQ(strongestFactor(*m_data, town).winner, kTraderLeads);
    EXPECT_EQ(strongestFactor(*m_data, town).trader, &merchant);
    town.officeOwners = {&merchant, &equal};
    EXPECT_EQ(strongestFactor(*m_data, town).trader, &equal);

    const ElectionTrader away{ElectionTrader::kComputerMerchant, 0, false, false, true, 0.9f};
    town.officeOwners = {&away};
    // The away merchant's 0.9 counts as 0, which leaves party 1 ahead at 0.625.
    EXPECT_EQ(strongestFactor(*m_data, town).winner, 1);

    // Nobody above 0: party 0 and no trader.
    town.partyOffsets = {-1.0f, -1.0f, -1.0f, -1.0f};
    town.officeOwners.clear();
    // The best party is at 0.5 - 1 = -0.5. A winner of 0 can therefore mean that party 0 leads or
    // that nobody is above 0.
    EXPECT_EQ(strongestFactor(*m_data, town).winner, 0);
    EXPECT_EQ(strongestFactor(*m_data, town).trader, nullptr);
}

} // namespace
