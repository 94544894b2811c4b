// The change-synchronisation bodies of traders, offices, guilds, office balances, player data and
// missions. Lists keyed by a record (reputations, guild members, candidacies) are found by their
// record on the reader's side, entries it does not know read and dropped; counts that are
// negative or beyond the bytes refuse the stream.
#include "SyncBodyHarness.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "support/Bytes.h"
#include "support/RuleValuesDouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Database::Guild;
using Database::Mission;
using Database::MissionObjects;
using Database::Office;
using Database::OfficeBalance;
using Database::OfficeSettings;
using Database::PirateInfo;
using Database::PlayerData;
using Database::PlayerStatus;
using Database::Town;
using Database::Trader;
using SyncTest::Member;
using SyncTest::roundTrip;
using TestSupport::Bytes;

// Floats travel as their 32-bit pattern, so a hand-built stream writes them through u32, and a
// value such as 0.5f arrives exactly as sent. That is why the tests compare floats with plain
// equality.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Holds the rule values and the one translation that writer and reader share in a test. Because
// both sides use the same translation, a record given an id while writing resolves to the very
// same object while reading, and pointers can be compared directly.
class SyncBodiesTraders : public ::testing::Test {
protected:
    // Player data made in a test gets a town list of three, so town flag indexes 0 to 2 are usable
    // and the flags take 3 * 4 = 12 bytes in the stream.
    void SetUp() override { rules.towns = 3; }

    // Makes a town that a stream can name. The index and the id are separate numbers: the index is
    // chosen by the test and picks the candidacy bit, while the id comes from the translation and
    // keys reputations, clan records and mission lists.
    Core::RefPtr<Town> mappedTown(std::uint8_t index)
    {
        auto town = Core::makeRef<Town>();
        town->index = index;
        // Called for its effect, the returned id being ignored: asking for an id enters the record
        // in the translation. A record that never went through this is written as 0xFFFFFFFF, as
        // the guild test shows with its stranger.
        translation.getId(*town);
        return town;
    }

    // Reads the bytes into the record with a checking reader: the reason it refused them.
    template <class R>
    Shared::ActionStreamError refusal(R& record, const Bytes& bytes)
    {
        const SyncTest::Read read = SyncTest::check(translation, record, bytes.get());
        // A non-fatal check, so the error is still returned and the caller can compare the reason
        // even when the read unexpectedly succeeded.
        EXPECT_TRUE(read.failed);
        return read.error;
    }

    TestSupport::RuleValuesDouble rules; // before the records: player data sizes its town list by it
    Shared::Translation translation;
};

TEST_F(SyncBodiesTraders, ATradersBitsCarryMoneyRankReputationsStandingAndClan)
{
    // Reputations are keyed by town and written as town ids, so both towns need their ids before
    // the trader is written.
    const auto home = mappedTown(1);
    const auto other = mappedTown(2);
    const auto trader = Core::makeRef<Trader>();
    trader->addMoney(1234, 0);
    trader->setRank(6);
    // The value and the factor stay inside the limits that the reader enforces, -1000 to 1000 and
    // -1 to 1, so they must come back unchanged.
    trader->setReputation(home.get(), 250);
    trader->setReputationFactor(home.get(), 0.5f);
    trader->setOfficeStanding(home.get(), 30);
    trader->setReputation(other.get(), -400);
    trader->setOverallReputation(0.75f);
    trader->changeStanding(0.4f);
    const auto info = Core::makeRef<PirateInfo>();
    // The clan is founded and then closed so that both groups of its fields are filled: 5 and 600
    // come from the founding, 9 and the town from the closing.
    info->found(5, 600);
    info->close(home.get(), 9);
    trader->setPirateInfo(info.get());
    trader->setByteI(2);

    const auto copy = Core::makeRef<Trader>();
    // The reader needs a clan of its own beforehand. Reading does not create one: for a trader
    // without a clan the same bytes are consumed and dropped.
    copy->setPirateInfo(Core::makeRef<PirateInfo>().get());
    // No change bit is set by hand here, so the round trip also depends on the setters above
    // having marked what they changed. A setter that forgot its bit would leave the copy at its
    // default.
    roundTrip(translation, *trader, *copy);
    EXPECT_EQ(copy->money(), 1234);
    EXPECT_EQ(copy->rank(), 6);
    ASSERT_EQ(copy->reputations().size(), 2u);
    const Database::ReputationEntry* entry = copy->findReputationEntry(home.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, 250);
    EXPECT_EQ(entry->officeStanding, 30u);
    EXPECT_EQ(entry->factor, 0.5f);
    ASSERT_NE(copy->findReputationEntry(other.get()), nullptr);
    EXPECT_EQ(copy->findReputationEntry(other.get())->value, -400);
    EXPECT_EQ(copy->overallReputation(), 0.75f);
    // Compared with the sender and not with 0.4, because changeStanding applies a change and the
    // test does not fix the resulting value.
    EXPECT_EQ(copy->standing(), trader->standing());
    EXPECT_EQ(copy->pirateInfo()->clanValue(), 5u);
    EXPECT_EQ(copy->pirateInfo()->foundingStep(), 600u);
    EXPECT_EQ(copy->pirateInfo()->endValue(), 9u);
    EXPECT_EQ(copy->pirateInfo()->record(), home.get());
    EXPECT_EQ(copy->pirateInfo()->cell(), trader->pirateInfo()->cell());
    EXPECT_EQ(copy->byteI(), 2);
}

TEST_F(SyncBodiesTraders, AReadReputationFindsItsTownAndKeepsItsRanges)
{
    const auto home = mappedTown(1);
    const auto other = mappedTown(2);
    const auto trader = Core::makeRef<Trader>();
    // This entry exists before the read, so the list in the stream meets one town that already has
    // an entry and one that has none.
    trader->setReputation(other.get(), 10);
    // After the change word comes the count, then four words per entry: town id, value, office
    // standing, factor. The overall reputation follows once, after the last entry. That makes 4 +
    // 4 + 2 * 16 + 4 = 44 bytes.
    const Bytes stream = Bytes()
                             .u32(Trader::kReputationsChanged)
                             .u32(2)
                             .u32(home->id())
                             .u32(5000)
                             .u32(7)
                             .u32(bits(2.5f))
                             .u32(other->id())
                             .u32(static_cast<std::uint32_t>(-5000))
                             .u32(0)
                             .u32(bits(-2.0f))
                             .u32(bits(0.25f));
    const SyncTest::Read read = SyncTest::apply(translation, *trader, stream.get());
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(read.taken, stream.size());
    ASSERT_EQ(trader->reputations().size(), 2u) << "the known entry is found, a new town's entry made";
    // Values out of range are clamped and do not fail the read: 5000 becomes 1000 and -5000
    // becomes -1000, while the factors 2.5 and -2.0 become 1.0 and -1.0. The overall reputation of
    // 0.25 is stored as it came.
    EXPECT_EQ(trader->findReputationEntry(home.get())->value, 1000);
    EXPECT_EQ(trader->findReputationEntry(home.get())->officeStanding, 7u);
    EXPECT_EQ(trader->findReputationEntry(home.get())->factor, 1.0f);
    EXPECT_EQ(trader->findReputationEntry(other.get())->value, -1000);
    EXPECT_EQ(trader->findReputationEntry(other.get())->factor, -1.0f);
    EXPECT_EQ(trader->overallReputation(), 0.25f);

    // A town the reader does not know refuses the stream.
    const Bytes unknown = Bytes()
                              .u32(Trader::kReputationsChanged)
                              .u32(1)
                              .u32(999)
                              .u32(1)
                              .u32(2)
                              .u32(bits(0.5f))
                              .u32(bits(0.25f));
    // The id 999 was never handed out in this test. The result differs by list: here the whole
    // read fails, a guild skips a member it cannot resolve, and a mission keeps an empty slot.
    EXPECT_TRUE(SyncTest::apply(translation, *trader, unknown.get()).failed);
}

TEST_F(SyncBodiesTraders, ClanValuesForATraderWithoutAClanAreReadAndDropped)
{
    const auto home = mappedTown(1);
    const auto trader = Core::makeRef<Trader>();
    // Byte I follows the clan, to show that the clan's bytes were all taken.
    const std::uint32_t word = Trader::kPirateInfoChanged | Trader::kByteIChanged;
    struct Case {
        std::string name;
        Bytes stream;
    };
    // The byte after the change word tells whether clan fields follow. With 0 the stream goes
    // straight on to byte I, 6 bytes in all. With 1 come four words, two 16-bit values and a town
    // id, 24 bytes, which the reader must step over before byte I, 30 bytes in all.
    const Case cases[] = {
        {"none", Bytes().u32(word).u8(0).u8(3)},
        {"a clan", Bytes().u32(word).u8(1).u32(1).u32(2).u32(3).u32(4).u16(5).u16(6).u32(home->id()).u8(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncTest::Read read = SyncTest::apply(translation, *trader, c.stream.get());
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(read.taken, c.stream.size());
        EXPECT_EQ(trader->pirateInfo(), nullptr);
        EXPECT_EQ(trader->byteI(), 3);
    }
}

TEST_F(SyncBodiesTraders, AnOfficesSettingsWordSelectsSlotsAndValues)
{
    // Gives each slot values derived from its number, so a value written for the wrong slot shows
    // in the bytes: slot 2 has good 2, efficiency 52, 102 workers and a maximum of 200 + 2. The
    // fields are assigned directly, which marks nothing as changed.
    const auto filled = [] {
        auto office = Core::makeRef<Office>();
        OfficeSettings& s = office->settings;
        for (std::uint8_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            s.slotGood[slot] = slot;
            s.efficiency[slot] = static_cast<std::uint8_t>(50 + slot);
            s.worker[slot] = static_cast<std::uint16_t>(100 + slot);
            s.workerMax[slot] = static_cast<std::uint16_t>(200 + slot);
            s.slotValueA[slot] = 7; // not synchronised
        }
        s.houses = 3;
        s.shortB = 4;
        s.renters.values = {10, 11, 12};
        s.byteA = 6;
        return office;
    };
    struct Case {
        std::uint16_t mask;
        Bytes expected;
    };
    // Bit 2 selects the good, efficiency and worker count of slot 2. Bit 9 selects only a worker
    // maximum, that of slot 4, hence 204. Bits 10 to 12 together carry the houses, shortB and the
    // three renter words, and bit 13 carries byteA. With no bit set, the 16-bit mask is still
    // written.
    const Case cases[] = {
        {0x0, Bytes().u16(0)},
        {0x4, Bytes().u16(0x4).u8(2).u8(52).u16(102)},
        {0x200, Bytes().u16(0x200).u16(204)},
        {0x1C00, Bytes().u16(0x1C00).u16(3).u16(4).u32(10).u32(11).u32(12)},
        {0x2000, Bytes().u16(0x2000).u8(6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Made afresh for each case, because writing clears the mask and the case sets exactly the
        // bits it wants to see.
        const auto office = filled();
        office->settings.changeMask = c.mask;
        const auto copy = Core::makeRef<Office>();
        EXPECT_EQ(TestSupport::hex(roundTrip(translation, *office, *copy)), TestSupport::hex(c.expected));
        // Writing consumes the sender's mask, so the same changes are not sent twice. The reader,
        // in contrast, keeps the mask it received.
        EXPECT_EQ(office->settings.changeMask, 0);
        EXPECT_EQ(copy->settings.changeMask, c.mask);
    }

    const auto office = filled();
    // All fourteen bits at once, so every synchronised field has to arrive in one body, with the
    // order of writing and reading in agreement.
    office->settings.changeMask = 0x3FFF;
    const auto copy = Core::makeRef<Office>();
    roundTrip(translation, *office, *copy);
    const OfficeSettings& got = copy->settings;
    const OfficeSettings& sent = office->settings;
    EXPECT_EQ(got.slotGood, sent.slotGood);
    EXPECT_EQ(got.efficiency, sent.efficiency);
    EXPECT_EQ(got.worker, sent.worker);
    EXPECT_EQ(got.workerMax, sent.workerMax);
    // The sender holds 7 in each of these slots, so a copy still at its default shows that the
    // values stayed out of the stream.
    EXPECT_EQ(got.slotValueA, OfficeSettings().slotValueA);
    EXPECT_EQ(got.houses, 3);
    EXPECT_EQ(got.shortB, 4);
    EXPECT_EQ(got.renters, sent.renters);
    EXPECT_EQ(got.byteA, 6);
}

TEST_F(SyncBodiesTraders, GuildMembersAreFoundByTheirTraderOnTheReadersSide)
{
    const auto known = Core::makeRef<Trader>();
    // Gives this trader an id and keeps it for the expected bytes. The stranger below is
    // deliberately never given one.
    const std::uint32_t knownId = translation.getId(*known);
    const auto stranger = Core::makeRef<Trader>();
    const auto guild = Core::makeRef<Guild>();
    guild->getOrAddMember(known.get());
    // The privilege number is a bit position: 1 and 3 give 0x2 | 0x8 = 0xA, and the stranger's 0
    // gives 0x1.
    guild->setMemberPrivilege(known.get(), 1);
    guild->setMemberPrivilege(known.get(), 3);
    guild->getOrAddMember(stranger.get());
    guild->setMemberPrivilege(stranger.get(), 0);

    const auto elder = Core::makeRef<Trader>();
    const auto copy = Core::makeRef<Guild>();
    copy->getOrAddMember(elder.get()).privileges = 0x4;
    // The reader starts with another privilege for the known trader, so the test can tell
    // replacing from merging: a merge would give 0xA | 0x1 = 0xB, where 0xA is expected.
    copy->getOrAddMember(known.get()).privileges = 0x1;
    const auto bytes = roundTrip(translation, *guild, *copy);
    // Each member is an id and a privilege word, in the order they were added. The stranger still
    // takes a full entry with 0xFFFFFFFF as its id, so the count of 2 matches what follows and the
    // reader can step over it.
    const Bytes expected =
        Bytes().u32(Guild::kChangePrivileges).u32(2).u32(knownId).u32(0xA).u32(0xFFFFFFFF).u32(0x1);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));
    ASSERT_EQ(copy->members().size(), 2u) << "no entry for a trader the reader does not know";
    EXPECT_EQ(copy->findMember(known.get())->privileges, 0xAu);
    EXPECT_EQ(copy->findMember(elder.get())->privileges, 0x4u) << "a member the list leaves out is kept";
}

TEST_F(SyncBodiesTraders, EachBitOfAnOfficeBalanceCarriesItsOwnMembers)
{
    // Each row names a change bit, a label for failures and a getter for the member that the bit
    // should carry. Two rows with the same bit mean that one bit carries both members.
    std::vector<Member<OfficeBalance>> members = {
        {OfficeBalance::kBytePairChanged, "first byte", [](const OfficeBalance& b) { return b.bytePair()[0]; }},
        {OfficeBalance::kBytePairChanged, "second byte", [](const OfficeBalance& b) { return b.bytePair()[1]; }},
        {OfficeBalance::kValueCChanged, "advisor word", [](const OfficeBalance& b) { return b.valueC(); }},
        {OfficeBalance::kValueAChanged, "building value", [](const OfficeBalance& b) { return b.valueA(); }},
    };
    // The getters capture k by value because they are called after this loop has ended, when a
    // reference to k would dangle.
    for (std::uint32_t k = 0; k < OfficeBalance::kCategoryCount; ++k) {
        members.push_back({OfficeBalance::categoryBit(k), "total",
                           [k](const OfficeBalance& b) { return b.category(k)[OfficeBalance::kTotalSum]; }});
        members.push_back({OfficeBalance::categoryBit(k), "recent",
                           [k](const OfficeBalance& b) { return b.category(k)[OfficeBalance::kRecentSum]; }});
        // A bit of 0 stands for a member that no change bit carries.
        members.push_back(
            {0, "a period's value, never sent", [k](const OfficeBalance& b) { return b.category(k)[0]; }});
    }
    SyncTest::expectEachBitCarriesItsMembers<OfficeBalance>(
        translation,
        [] {
            auto balance = Core::makeRef<OfficeBalance>();
            for (std::uint32_t k = 0; k < OfficeBalance::kCategoryCount; ++k) {
                OfficeBalance::Category values = {};
                // Totals and recent sums differ in each category, so a mix-up between categories
                // shows: category 2 gets -300 and 3. The negative totals also check that the sign
                // survives.
                values[OfficeBalance::kTotalSum] = -100 * static_cast<std::int32_t>(k + 1);
                values[OfficeBalance::kRecentSum] = static_cast<std::int32_t>(k + 1);
                // Different from the zero it would otherwise hold, so that a period's value
                // slipping into the stream would be noticed on the reader's side.
                values[0] = 77;
                balance->setCategory(k, values);
            }
            balance->setBytePair({4, 5});
            balance->setValueC(0x109);
            balance->setValueA(250000);
            return balance;
        },
        members);
}

TEST_F(SyncBodiesTraders, EachBitOfPlayerDataCarriesItsOwnMembers)
{
    const Core::RefPtr<Town> towns[] = {mappedTown(1), mappedTown(4)};
    // Builds a fully filled player at each call. Its setters leave change bits behind, so a caller
    // that wants one particular bit must clear them first.
    const auto filled = [&] {
        auto player = Core::makeRef<PlayerData>();
        // The total needs more than 32 bits: its low word is 5 and its high word 1, so losing
        // either half would show. Value A below is beyond 32 bits as well.
        player->setStatusBlock({.total = 0x100000005, .word3 = 6, .word4 = 7, .word5 = 8, .factor = 0.5f});
        player->setValueA(123456789012);
        player->setElderManCandidate(1);
        for (const auto& town : towns) {
            player->addTown(town.get());
        }
        player->addCompletedMission(2);
        player->addCompletedMission(5);
        player->setByteC(PlayerData::kElderManStatus);
        player->setByteD(9);
        player->setTownFlags(0, 0x5);
        // Index 2 is the last one that the three towns of the rule values allow.
        player->setTownFlags(2, 0x9);
        player->setByteE(4);
        player->setValueC(0xF0);
        player->setRegionShare(3, 150);
        player->setCartCount(7, 5);
        return player;
    };
    std::vector<Member<PlayerData>> members = {
        {PlayerData::kStatusChanged, "total", [](const PlayerData& p) { return p.statusBlock().total; }},
        {PlayerData::kStatusChanged, "word 5", [](const PlayerData& p) { return p.statusBlock().word5; }},
        {PlayerData::kStatusChanged, "factor", [](const PlayerData& p) { return p.statusBlock().factor; }},
        {PlayerData::kValueAChanged, "value A", [](const PlayerData& p) { return p.valueA(); }},
        {PlayerData::kElderManCandidateChanged, "candidate",
         [](const PlayerData& p) { return p.isElderManCandidate(); }},
        {PlayerData::kCandidaciesChanged, "candidacies", [](const PlayerData& p) { return p.candidacies().size(); }},
        {PlayerData::kMissionsChanged, "missions 2", [](const PlayerData& p) { return p.missionsCompleted(2); }},
        {PlayerData::kMissionsChanged, "missions 5", [](const PlayerData& p) { return p.missionsCompleted(5); }},
        {PlayerData::kByteCChanged, "byte C", [](const PlayerData& p) { return p.byteC(); }},
        {PlayerData::kByteDChanged, "byte D", [](const PlayerData& p) { return p.byteD(); }},
        {PlayerData::kTownFlagsChanged, "town 0", [](const PlayerData& p) { return p.townFlags(0); }},
        {PlayerData::kTownFlagsChanged, "town 2", [](const PlayerData& p) { return p.townFlags(2); }},
        {PlayerData::kByteEChanged, "byte E", [](const PlayerData& p) { return p.byteE(); }},
        {PlayerData::kValueCChanged, "tips", [](const PlayerData& p) { return p.valueC(); }},
        {PlayerData::kRegionSharesChanged, "share", [](const PlayerData& p) { return p.regionShare(3); }},
        {PlayerData::kCartsChanged, "carts", [](const PlayerData& p) { return p.getCartCount(5); }},
    };
    SyncTest::expectEachBitCarriesItsMembers<PlayerData>(translation, filled, members);

    // The width of each bit's fields; the town flags are one word per town of the rule data.
    struct Case {
        std::uint32_t bit;
        std::size_t size;
    };
    // The status block is a version byte, a 64-bit total, three words and a float: 1 + 8 + 12 + 4
    // = 25. The candidacies are a single word however many towns are held. The town flags are 3 *
    // 4 = 12 bytes, and the carts are a count word followed by 40 values of 16 bits.
    const Case cases[] = {{0x1, 25}, {0x2, 8}, {0x4, 1}, {0x8, 4}, {0x10, 24}, {0x20, 1},
                          {0x40, 1}, {0x80, 12}, {0x100, 1}, {0x200, 4}, {0x400, 8}, {0x800, 4 + 2 * 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        const auto player = filled();
        // Removes the bits that filling the player has set. Without this the written body would
        // contain other fields and the size would not belong to the one bit under test.
        player->clearChangeBits();
        player->markChanged(c.bit);
        // The extra 4 bytes are the change word, which leads the body.
        EXPECT_EQ(SyncTest::write(translation, *player).size(), 4 + c.size);
    }
}

TEST_F(SyncBodiesTraders, CandidaciesTravelAsABitPerTownIndex)
{
    const auto first = mappedTown(1);
    const auto fourth = mappedTown(4);
    const auto held = mappedTown(2);
    const auto far = mappedTown(40); // beyond the word's bits
    const auto player = Core::makeRef<PlayerData>();
    // Added out of index order on purpose: the word has no order, so towns 1 and 4 give (1 << 1) |
    // (1 << 4) = 0x12 whichever came first.
    player->addTown(fourth.get());
    player->addTown(far.get());
    player->addTown(first.get());
    const auto copy = Core::makeRef<PlayerData>();
    // The reader starts with towns 2, 40 and 4. The word replaces the whole list: 2 goes because
    // its bit is clear, 4 stays, 1 is added, and 40 goes too although the sender holds it, since
    // no bit can stand for it.
    copy->addTown(held.get());
    copy->addTown(far.get());
    copy->addTown(fourth.get());
    const auto bytes = roundTrip(translation, *player, *copy);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(Bytes().u32(PlayerData::kCandidaciesChanged).u32(0x12)));
    std::vector<std::uint8_t> indexes;
    for (const auto& town : copy->candidacies()) {
        indexes.push_back(town->index);
    }
    // Sorted before comparing, so the test does not depend on the order in which the reader
    // rebuilds the list.
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<std::uint8_t>{1, 4}));
}

TEST_F(SyncBodiesTraders, APlayersStatusBlockIsReplacedOnlyWhenItCounts)
{
    const auto player = Core::makeRef<PlayerData>();
    player->setStatusBlock({.total = 1, .word3 = 2, .word4 = 3, .word5 = 4, .factor = 1.0f});
    const auto copy = Core::makeRef<PlayerData>();
    // The block sent here differs from the copy's default in more than its fifth word, so it is
    // taken whole and brings word 5 along.
    roundTrip(translation, *player, *copy);
    EXPECT_EQ(copy->statusBlock().word5, 4u);
    // The fifth word alone is no change to the block, on the reader's side too.
    const Bytes fifthOnly = Bytes()
                                .u32(PlayerData::kStatusChanged)
                                .u8(PlayerStatus::kLayoutVersion)
                                .u32(1)
                                .u32(0)
                                .u32(2)
                                .u32(3)
                                .u32(99)
                                .u32(bits(1.0f));
    // The total arrives as low word 1 and high word 0, and everything but word 5 equals what the
    // copy holds. The read succeeds, yet the block is not stored, so word 5 stays 4 and does not
    // become 99.
    EXPECT_FALSE(SyncTest::apply(translation, *copy, fifthOnly.get()).failed);
    EXPECT_EQ(copy->statusBlock().word5, 4u);
}

TEST_F(SyncBodiesTraders, AMissionCarriesBothWordsAndTheObjectsTheSecondSelects)
{
    const auto town = mappedTown(3);
    const auto owner = Core::makeRef<Trader>();
    // The owner stands in a record list, which travels as ids. Without an id of its own it could
    // not be found again by the reader.
    translation.getId(*owner);
    const auto mission = Core::makeRef<Mission>();
    {
        const auto copy = Core::makeRef<Mission>();
        const auto bytes = roundTrip(translation, *mission, *copy);
        EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(Bytes().u32(0).u32(0))) << "the second word always follows";
    }
    mission->setState(Mission::kStateSucceeded);
    MissionObjects& objects = mission->objects();
    // The empty second slot has to survive the trip, because positions in a record list are kept.
    objects.listA = {town.get(), nullptr};
    objects.listB = {owner.get()};
    objects.listD = {1, 2, 3};
    objects.listE = {bits(1.5f)};
    objects.townCondition.word = 0x0104;
    objects.value = 11;
    objects.thirdValue = 12;
    // The objects' fields are assigned directly, which marks nothing, so their word is set by
    // hand. The mission's own word needs no such line, as setState marks the state itself.
    objects.changeWord = MissionObjects::kAllChanged;

    const auto copy = Core::makeRef<Mission>();
    // Leftovers that the read must remove: list C is empty on the sender's side, and list D
    // arrives with three values where five are held. Appending, or overwriting only the first
    // three, would fail the comparisons below.
    copy->objects().listC = {town.get()};
    copy->objects().listD = {9, 9, 9, 9, 9};
    roundTrip(translation, *mission, *copy);
    EXPECT_EQ(mission->objects().changeWord, 0u) << "both words are cleared";
    const MissionObjects& got = copy->objects();
    EXPECT_EQ(copy->state(), Mission::kStateSucceeded);
    EXPECT_EQ(got.listA, objects.listA);
    EXPECT_EQ(got.listB, objects.listB);
    EXPECT_TRUE(got.listC.empty()) << "a list read replaces the old one";
    EXPECT_EQ(got.listD, objects.listD);
    EXPECT_EQ(got.listE, objects.listE);
    EXPECT_EQ(got.townCondition, objects.townCondition);
    EXPECT_EQ(got.value, 11u);
    EXPECT_EQ(got.thirdValue, 12u);
    // As with an office's settings, the reader keeps the word it received while the sender's is
    // cleared.
    EXPECT_EQ(got.changeWord, MissionObjects::kAllChanged);

    // An id the reader does not know gives an empty slot.
    const Bytes unknown = Bytes().u32(0).u32(MissionObjects::kListAChanged).u32(2).u32(999).u32(town->id());
    const auto reader = Core::makeRef<Mission>();
    EXPECT_FALSE(SyncTest::apply(translation, *reader, unknown.get()).failed);
    // The known town stays in the second slot, so an unknown id does not shift the entries after
    // it.
    EXPECT_EQ(reader->objects().listA, (Database::RecordArray<Database::Dataset>{nullptr, town.get()}));
}

TEST_F(SyncBodiesTraders, NegativeAndOversizedCountsRefuseTheStream)
{
    using Shared::ActionStreamError;
    const auto trader = Core::makeRef<Trader>();
    const auto guild = Core::makeRef<Guild>();
    const auto player = Core::makeRef<PlayerData>();
    const auto mission = Core::makeRef<Mission>();
    // All 32 bits set: -1 where a count is read as signed, 4294967295 where it is read as
    // unsigned.
    const auto negative = static_cast<std::uint32_t>(-1);
    // The read is wrapped in a function so that records of different types fit into one table. It
    // runs only when the loop below calls it.
    struct Case {
        std::string name;
        std::function<ActionStreamError()> read;
    };
    // The short streams hold some entries but fewer than they announce: two reputations need 32
    // bytes and have 16, a thousand members need 8000 and have 8, three carts need 6 and have 4,
    // two values need 8 and have 4.
    const Case cases[] = {
        {"reputations", [&] { return refusal(*trader, Bytes().u32(Trader::kReputationsChanged).u32(negative)); }},
        {"reputations beyond the bytes",
         [&] { return refusal(*trader, Bytes().u32(Trader::kReputationsChanged).u32(2).u32(1).u32(2).u32(3).u32(4)); }},
        {"members", [&] { return refusal(*guild, Bytes().u32(Guild::kChangePrivileges).u32(negative)); }},
        {"members beyond the bytes",
         [&] { return refusal(*guild, Bytes().u32(Guild::kChangePrivileges).u32(1000).u32(1).u32(2)); }},
        {"carts", [&] { return refusal(*player, Bytes().u32(PlayerData::kCartsChanged).u32(negative)); }},
        {"carts beyond the bytes",
         [&] { return refusal(*player, Bytes().u32(PlayerData::kCartsChanged).u32(3).u16(1).u16(2)); }},
        // The record lists count unsigned: all ones is beyond any stream.
        {"records", [&] { return refusal(*mission, Bytes().u32(0).u32(MissionObjects::kListBChanged).u32(negative)); }},
        {"values", [&] { return refusal(*mission, Bytes().u32(0).u32(MissionObjects::kListDChanged).u32(negative)); }},
        {"values beyond the bytes",
         [&] { return refusal(*mission, Bytes().u32(0).u32(MissionObjects::kListEChanged).u32(2).u32(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reason matters as much as the refusal: the count is weighed against the remaining
        // bytes before any entry is read. No town has an id in this test, so looking up the first
        // reputation's town before that check would have met an unknown id.
        EXPECT_EQ(c.read(), ActionStreamError::CountTooLarge);
    }
}

// Every kind's whole body, each byte short of it refused.
TEST_F(SyncBodiesTraders, EveryShortenedBodyIsRefused)
{
    const auto town = mappedTown(1);
    // Writes the record with all of its change bits set and feeds the cut versions of that body to
    // a new record of the same type. Dereferencing the pointer yields a reference type, which has
    // to be stripped before makeRef can use it.
    const auto expectRefused = [&](auto source) {
        using R = std::remove_reference_t<decltype(*source)>;
        source->markChanged(0xFFFFFFFF);
        const auto bytes = SyncTest::write(translation, *source);
        // The reader starts empty, so fields it would drop, such as those of a clan it does not
        // have, must still be present in full for the read to succeed.
        const auto reader = Core::makeRef<R>();
        SyncTest::expectEveryShortenedBodyRefused(translation, *reader, bytes);
    };
    const auto trader = Core::makeRef<Trader>();
    // One entry is enough to let a cut fall inside the list as well as before and after it. The
    // guild, the player and the mission are filled for the same reason.
    trader->setReputation(town.get(), 3);
    trader->setPirateInfo(Core::makeRef<PirateInfo>().get());
    expectRefused(trader);
    const auto office = Core::makeRef<Office>();
    // The settings have a change mask of their own, apart from the bits that markChanged sets, so
    // it is filled here before the office is written.
    office->settings.changeMask = 0xFFFF;
    expectRefused(office);
    const auto guild = Core::makeRef<Guild>();
    // This trader has no id and is written as 0xFFFFFFFF. The reader skips such a member, but a
    // cut inside its entry must still be refused.
    guild->getOrAddMember(Core::makeRef<Trader>().get());
    expectRefused(guild);
    expectRefused(Core::makeRef<OfficeBalance>());
    const auto player = Core::makeRef<PlayerData>();
    player->addTown(town.get());
    expectRefused(player);
    const auto mission = Core::makeRef<Mission>();
    mission->objects().listA = {town.get()};
    mission->objects().listD = {1};
    mission->objects().listE = {2};
    // The second word is set separately, because without it the lists filled above would not be
    // part of the body.
    mission->objects().changeWord = MissionObjects::kAllChanged;
    expectRefused(mission);
}

TEST_F(SyncBodiesTraders, ArbitraryBytesAreTakenOrRefusedWithoutHarm)
{
    const auto town = mappedTown(1); // id 1, which arbitrary bytes name often
    const auto trader = Core::makeRef<Trader>();
    // With a clan present, clan fields that turn up in the bytes are stored in it and not merely
    // stepped over.
    trader->setPirateInfo(Core::makeRef<PirateInfo>().get());
    SyncTest::feedArbitraryBytes(translation, *trader, 64, 11);
    // The temporary record lives until the end of the full expression, so the reference passed in
    // stays valid for the whole call.
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<Office>(), 32, 12);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<Guild>(), 48, 13);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<OfficeBalance>(), 64, 14);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<PlayerData>(), 96, 15);
    SyncTest::feedArbitraryBytes(translation, *Core::makeRef<Mission>(), 64, 16);
}

} // namespace
