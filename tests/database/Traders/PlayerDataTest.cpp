// The operations of a player's record: candidacies, names, per-town words, the status snapshot,
// menaces and region shares, carts, quick slots, and the change bits they set.
#include "database/TestRecords.h"
#include "database/Traders/PlayerData.h"
#include "support/RuleValuesDouble.h"

#include <gtest/gtest.h>

namespace {

using Database::PlayerData;
using Database::PlayerStatus;

// Runs the tests with rule values of their own. The tests do not pass them to a player; a new
// player finds the town count itself.
class PlayerDataTest : public RecordTest::RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        // Has to be set before a test makes its player, because the number of town flags follows
        // from it. Seven towns make 6 the last valid index and 7 the first invalid one.
        m_rules.towns = 7;
    }

private:
    // A member, so it lasts as long as the test and its players.
    TestSupport::RuleValuesDouble m_rules;
};

// The town flags follow the seven towns of the rules, while the cart counts have 40 places
// regardless of them.
TEST_F(PlayerDataTest, NewPlayerHasATownFlagPerTownFortyCartCountsAndNothingChanged)
{
    auto player = Core::makeRef<PlayerData>();
    EXPECT_EQ(player->townFlagCount(), 7u);
    EXPECT_EQ(player->cartTownCount(), 40u);
    EXPECT_TRUE(player->firstName().isEmpty());
    EXPECT_TRUE(player->candidacies().empty());
    EXPECT_EQ(player->customNameSlots(), 0u);
    EXPECT_EQ(player->statistics().startStep, Database::PlayerStatistics::kNoStart);
    EXPECT_EQ(player->changeBits(), 0u);
}

// The family is reset only in part: value, further, lastValue and the child values become 0, but
// the triple and the child flags stay.
TEST_F(PlayerDataTest, InitializeStoresNamesAndBytesAndClearsTheFamilysValues)
{
    auto player = Core::makeRef<PlayerData>();
    // A reference to the player's own block, so the checks after initialize read the live values.
    Database::FamilyBlock& family = player->family();
    family.value = 1;
    family.triple = {{1, 2, 3}};
    family.addChild({{4, 5, 6}}, 1, 7);
    family.further = 8;
    family.lastValue = 9;
    // This byte and the menace counter get values other than 0, so the zeros found later are the
    // work of initialize.
    player->setByteC(10);
    player->setMenaceCounter(4, 50);
    // Starts from clean bits, which makes the last check say that initialize itself marks nothing.
    player->clearChangeBits();
    player->initialize(1, 2, u"Hinrich", u"Castorp", 6);
    EXPECT_EQ(player->byteA(), 1);
    EXPECT_EQ(player->byteB(), 2);
    EXPECT_EQ(player->byteF(), 6);
    EXPECT_EQ(player->byteC(), 0);
    EXPECT_EQ(player->firstName().view(), u"Hinrich");
    EXPECT_EQ(player->firstName().size(), 8) << "with the terminating 0";
    EXPECT_EQ(player->secondName().view(), u"Castorp");
    EXPECT_EQ(family.value, 0u);
    EXPECT_EQ(family.further, 0);
    EXPECT_EQ(family.lastValue, 0u);
    EXPECT_EQ(family.childValues, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(family.triple, (Database::ByteTriple{{1, 2, 3}})) << "the rest of the family stays";
    EXPECT_EQ(family.childFlags, 1);
    for (std::uint32_t region = 0; region < Database::kRegionCount; ++region) {
        EXPECT_EQ(player->menaceLimit(region), 70);
        EXPECT_EQ(player->menaceCounter(region), 0);
    }
    EXPECT_EQ(player->changeBits(), 0u);
}

// The candidacies form a set without a fixed order: adding a town twice keeps one entry, and a
// removal fills the gap with the last entry. Code must not rely on positions across a removal.
TEST_F(PlayerDataTest, CandidaciesHoldEachTownOnceAndRemovalMovesTheLastIn)
{
    auto player = Core::makeRef<PlayerData>();
    auto luebeck = Core::makeRef<Database::Town>();
    auto bergen = Core::makeRef<Database::Town>();
    auto riga = Core::makeRef<Database::Town>();
    player->addTown(luebeck.get());
    EXPECT_EQ(player->changeBits(), PlayerData::kCandidaciesChanged);
    player->clearChangeBits();
    player->addTown(luebeck.get());
    EXPECT_EQ(player->candidacies().size(), 1u);
    EXPECT_EQ(player->changeBits(), 0u);
    player->addTown(bergen.get());
    player->addTown(riga.get());
    // One reference here and one in the list. A second entry from the repeated call would make it
    // 3.
    EXPECT_EQ(luebeck->referenceCount(), 2);

    player->clearChangeBits();
    // Of Luebeck, Bergen and Riga the first goes, and Riga moves from the end to place 0 while
    // Bergen keeps place 1.
    player->removeTown(luebeck.get());
    ASSERT_EQ(player->candidacies().size(), 2u);
    EXPECT_EQ(player->candidacies()[0].get(), riga.get());
    EXPECT_EQ(player->candidacies()[1].get(), bergen.get());
    EXPECT_EQ(luebeck->referenceCount(), 1);
    EXPECT_EQ(player->changeBits(), PlayerData::kCandidaciesChanged);
    player->clearChangeBits();
    // The town is no longer listed, so the call does nothing and marks nothing.
    player->removeTown(luebeck.get());
    EXPECT_EQ(player->changeBits(), 0u);

    auto convoy = Core::makeRef<Database::Convoy>();
    player->setConvoyInSlot(9, convoy.get());
    // Slot 9 is the last one. The call for slot 10 is ignored, as the count of 2 shows: one
    // reference here and one in slot 9.
    player->setConvoyInSlot(10, convoy.get());
    EXPECT_EQ(player->convoyInSlot(9), convoy.get());
    EXPECT_EQ(player->convoyInSlot(10), nullptr);
    EXPECT_EQ(convoy->referenceCount(), 2);
    // Drops the references of the towns and the convoy slots together, leaving each record with
    // the test's own.
    player->dropReferences();
    EXPECT_TRUE(player->candidacies().empty());
    EXPECT_EQ(player->convoyInSlot(9), nullptr);
    EXPECT_EQ(convoy->referenceCount(), 1);
    EXPECT_EQ(riga->referenceCount(), 1);
}

// Setting a name beyond the end extends the slots up to that index, with the ones between left
// null. A lower index later does not shrink them, and names carry no change bit.
TEST_F(PlayerDataTest, CustomNamesExtendTheSlotsAndAreReplacedByCopies)
{
    auto player = Core::makeRef<PlayerData>();
    player->setCustomName(3, u"Seeadler");
    ASSERT_EQ(player->customNameSlots(), 4u);
    EXPECT_EQ(player->customName(0), nullptr);
    EXPECT_EQ(player->customName(3)->view(), u"Seeadler");
    player->setCustomName(1, u"Kogge");
    player->setCustomName(3, u"Adler");
    EXPECT_EQ(player->customNameSlots(), 4u);
    EXPECT_EQ(player->customName(3)->view(), u"Adler");
    EXPECT_EQ(player->customName(1)->view(), u"Kogge");
    // An index past the last slot reads as null, just like an empty slot.
    EXPECT_EQ(player->customName(4), nullptr);
    EXPECT_EQ(player->changeBits(), 0u);
}

// Writes outside the arrays are ignored and reads there give 0. Mind the argument order:
// setTownFlags takes the index first, setCartCount the count first.
TEST_F(PlayerDataTest, PerTownWordsAndCartsChangeOnlyInsideTheirArraysAndOnlyWhenDifferent)
{
    auto player = Core::makeRef<PlayerData>();
    player->setTownFlags(7, 1);
    // Inside the array, but 0 is already stored, so it is no change; the same holds for the cart
    // count at 39 two lines on.
    player->setTownFlags(6, 0);
    player->setCartCount(5, 40);
    player->setCartCount(0, 39);
    EXPECT_EQ(player->changeBits(), 0u);
    EXPECT_EQ(player->townFlags(7), 0u);
    EXPECT_EQ(player->getCartCount(40), 0);

    player->setTownFlags(6, 0x81);
    EXPECT_EQ(player->townFlags(6), 0x81u);
    EXPECT_EQ(player->changeBits(), PlayerData::kTownFlagsChanged);
    player->setCartCount(12, 39);
    EXPECT_EQ(player->getCartCount(39), 12);
    EXPECT_EQ(player->changeBits(), PlayerData::kTownFlagsChanged | PlayerData::kCartsChanged);
}

// The fifth word is not compared. If it alone differs, the whole call is dropped and the old word
// stays; it is taken over only along with another difference.
TEST_F(PlayerDataTest, OnlyTheFirstFourWordsAndTheFloatDecideWhetherTheStatusChanged)
{
    // The 64-bit number holds the first two words: 2 in its low half and 1 in its high half. The
    // rows 0x100000003 and 0x200000002 therefore each change exactly one of them.
    const PlayerStatus stored{0x100000002ULL, 3, 4, 5, 0.5f};
    struct Case {
        const char* what;
        PlayerStatus given;
        bool changes;
    };
    const Case cases[] = {
        {"the same", stored, false},
        {"the fifth word alone", {0x100000002ULL, 3, 4, 99, 0.5f}, false},
        {"the first word", {0x100000003ULL, 3, 4, 5, 0.5f}, true},
        {"the second word", {0x200000002ULL, 3, 4, 5, 0.5f}, true},
        {"the third word", {0x100000002ULL, 0, 4, 5, 0.5f}, true},
        {"the fourth word", {0x100000002ULL, 3, 0, 5, 0.5f}, true},
        {"the float", {0x100000002ULL, 3, 4, 5, 0.25f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto player = Core::makeRef<PlayerData>();
        player->setStatusBlock(stored);
        // The first call has marked the status as well, so its bit must go before the second call
        // is judged.
        player->clearChangeBits();
        player->setStatusBlock(c.given);
        EXPECT_EQ(player->changeBits(), c.changes ? PlayerData::kStatusChanged : 0u);
        EXPECT_EQ(player->statusBlock().word5, c.changes ? c.given.word5 : stored.word5);
    }
}

// After each update shown here the counter is back at 0, whether the menace was won or lost.
TEST_F(PlayerDataTest, MenaceCountersStartAgainAndNeverWrap)
{
    struct Case {
        std::uint8_t counter;
        std::uint8_t limit;
        bool succeeded;
        std::uint8_t after;
    };
    const Case cases[] = {
        {80, 70, true, 0},
        {80, 70, false, 0}, // at 30 or above any menace starts again
        {30, 70, false, 0},
        {10, 70, false, 0}, // 8-bit arithmetic would give 236: a menace allowed again at once
        {29, 20, false, 0}, // likewise 246
        {0, 0, false, 0},
        {5, 5, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.counter) << " of " << int(c.limit)
                                        << (c.succeeded ? " won" : " lost"));
        auto player = Core::makeRef<PlayerData>();
        player->setMenaceLimit(2, c.limit);
        player->setMenaceCounter(2, c.counter);
        // A menace is allowed once the counter has reached the limit, equality included.
        EXPECT_EQ(player->canMenace(2), c.counter >= c.limit);
        player->updateMenaceCounter(2, c.succeeded);
        EXPECT_EQ(player->menaceCounter(2), c.after);
        // With the counter at 0, only a limit of 0 still allows a menace.
        EXPECT_EQ(player->canMenace(2), c.limit == 0);
        EXPECT_EQ(player->changeBits(), 0u);
    }

    auto player = Core::makeRef<PlayerData>();
    // Region 8 is one past the last. Both setters ignore it, and canMenace says no although 200
    // against a limit of 0 would allow it.
    player->setMenaceLimit(8, 0);
    player->setMenaceCounter(8, 200);
    player->updateMenaceCounter(8, true);
    EXPECT_FALSE(player->canMenace(8));
    EXPECT_EQ(player->menaceCounter(8), 0);
}

// The share is capped when stored, but the test for a change compares the value as given.
TEST_F(PlayerDataTest, RegionSharesStopAtAHundredPercentAndOnlyInsideTheRegions)
{
    auto player = Core::makeRef<PlayerData>();
    player->setRegionShare(3, 150);
    EXPECT_EQ(player->regionShare(3), 100);
    EXPECT_EQ(player->changeBits(), PlayerData::kRegionSharesChanged);
    player->clearChangeBits();
    player->setRegionShare(3, 100);
    EXPECT_EQ(player->changeBits(), 0u);
    player->setRegionShare(3, 150); // differs from the stored 100, so it counts as a change
    EXPECT_EQ(player->regionShare(3), 100);
    EXPECT_EQ(player->changeBits(), PlayerData::kRegionSharesChanged);

    player->clearChangeBits();
    // The index just past the end, a full byte and the largest 32-bit number are all ignored, and
    // reading them gives 0.
    for (const std::uint32_t region : {8u, 255u, 0xFFFFFFFFu}) {
        player->setRegionShare(region, 40);
        EXPECT_EQ(player->regionShare(region), 0);
    }
    EXPECT_EQ(player->changeBits(), 0u);
    // The last valid region, next to the ignored index 8, must not have been written.
    EXPECT_EQ(player->regionShare(7), 0);
}

TEST_F(PlayerDataTest, RulesAndMissionsMarkTheirChanges)
{
    auto player = Core::makeRef<PlayerData>();
    // Needs more than 32 bits, so a narrowed copy would not compare equal.
    player->setValueA(0x1234567890ULL);
    EXPECT_EQ(player->valueA(), 0x1234567890ULL);
    EXPECT_EQ(player->changeBits(), PlayerData::kValueAChanged);
    player->clearChangeBits();
    player->setValueA(0x1234567890ULL);
    EXPECT_EQ(player->changeBits(), 0u);

    player->addCompletedMission(5);
    player->addCompletedMission(5);
    // Kind 5 is the last one counted. Kind 6 is ignored and reads 0, while the two calls for 5 add
    // up.
    player->addCompletedMission(6);
    EXPECT_EQ(player->missionsCompleted(5), 2u);
    EXPECT_EQ(player->missionsCompleted(6), 0u);
    EXPECT_EQ(player->changeBits(), PlayerData::kMissionsChanged);

    // Neither the family nor the factors nor the other values carry a bit.
    player->clearChangeBits();
    player->family().addChild({{1, 2, 3}}, 0, 4);
    EXPECT_EQ(player->firstFreeChildSlot(), 1u);
    // The last valid place in both dimensions. The two calls after it exceed one index each and
    // are ignored, and reading outside gives 0.0.
    player->setPriceFactor(1, 19, 1.5f);
    player->setPriceFactor(2, 0, 1.5f);
    player->setPriceFactor(0, 20, 1.5f);
    EXPECT_EQ(player->priceFactor(1, 19), 1.5f);
    EXPECT_EQ(player->priceFactor(2, 0), 0.0f);
    player->setValueB(1);
    player->setValueD(3);
    EXPECT_EQ(player->changeBits(), 0u);
    // The tip word is synchronised: its setter marks it.
    player->setValueC(2);
    EXPECT_EQ(player->changeBits(), PlayerData::kValueCChanged);
}

} // namespace
