/*
 * Checks which change bits the game's records raise when their setters run, the bits that select
 * what the clients are sent. Most of the work is done by tables: a row pairs a label and a lambda
 * with the exact mask expected, and a loop runs the lambda on a new record and compares the whole
 * word, so an extra bit fails just as a missing one does. A town is the layered case, with its own
 * word beside separate words in its status block, cart order and upgrade list. Bits pile up until
 * they are cleared, so set-up steps often clear them before the operation under test. The last
 * test saves and reloads a marked town and expects its values back with the words at zero.
 */
#include "Holder.h"
#include "TownSamples.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TowerEntry.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/TownMarkerIndex.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "services/serialization/ObjectBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Database::CartOrders;
using Database::Town;
using Database::TownStatus;
using Database::Trader;
using Database::Trek;

// Adds nothing to the database fixture except a suite name of its own for these tests.
class ChangeBitsTest : public RecordTest::DatabaseFixture {};

// A fresh town's change words after one operation: the town's, its status block's and its cart
// order's.
struct TownCase {
    // Printed when a check fails, since the shared loop's line number cannot tell which row it
    // was.
    const char* what;
    std::function<void(Town&)> apply;
    // Compared with the town's whole word, so 0 states that the operation marks nothing at all.
    std::uint32_t town;
    // The zero defaults here and below are checks too: a row that leaves them out requires the
    // status block's and the cart order's words to stay clear.
    std::uint32_t status = 0;
    std::uint16_t cartOrders = 0;
};

// Slot 0 holds 1 and slot 7 holds 9, so the first and the last of the eight slots are in use and
// the six between them are empty.
const std::array<std::uint8_t, CartOrders::kSlotCount> kTwoSlots = {1, 0, 0, 0, 0, 0, 0, 9};

} // namespace

// Rows labelled "kept" write the value a new town already has and expect 0. They separate the
// setters that compare before marking from those that mark regardless, such as setReals,
// setMarkerCount and bookTreasury, whose rows say "even unchanged".
TEST_F(ChangeBitsTest, TownOperationsMarkTheirGroupsOnly)
{
    // Some rows pin down less obvious rules. An index one past the end (real pair 2, real 5, cart
    // slot 8) marks nothing. setSeason(0, 500) marks kStatusChanged on the town while the status
    // block's own word stays 0. setFireProtection(0, 2, 0) marks kByteBChanged as well as the
    // status group, which the calls for the other two arguments do not.
    const TownCase cases[] = {
        {"wealth kept", [](Town& t) { t.setWealth(Town::kDefaultWealth); }, 0},
        {"wealth", [](Town& t) { t.setWealth(6); }, Town::kWealthChanged},
        {"rank value", [](Town& t) { t.setRankValue(3); }, Town::kRankValueChanged},
        {"rank value kept", [](Town& t) { t.setRankValue(0); }, 0},
        {"wall work", [](Town& t) { t.setWallWork(7); }, Town::kWallChanged},
        {"wall material", [](Town& t) { t.setWallMaterial(7); }, Town::kWallChanged},
        {"wall material kept", [](Town& t) { t.setWallMaterial(0); }, 0},
        {"real pair", [](Town& t) { t.setRealPair(1, 2.5f); }, Town::kRealPairChanged},
        {"real pair past its end", [](Town& t) { t.setRealPair(2, 2.5f); }, 0},
        {"real A", [](Town& t) { t.setRealA(1.5f); }, Town::kRealABChanged},
        {"real B", [](Town& t) { t.setRealB(-1.5f); }, Town::kRealABChanged},
        {"real B kept", [](Town& t) { t.setRealB(0.0f); }, 0},
        {"byte B", [](Town& t) { t.setByteB(3); }, Town::kByteBChanged},
        {"byte B kept", [](Town& t) { t.setByteB(0); }, 0},
        {"actElq", [](Town& t) { t.setActElq(50.0f); }, Town::kPercentChanged},
        {"actElq kept", [](Town& t) { t.setActElq(Town::kDefaultActElq); }, 0},
        {"percent, even unchanged", [](Town& t) { t.setPercentValue(Town::kDefaultActAlq); }, Town::kPercentChanged},
        {"fifth real", [](Town& t) { t.setReal(4, 1.0f); }, Town::kRealsChanged},
        {"all reals, even unchanged", [](Town& t) { t.setReals({}); }, Town::kRealsChanged},
        {"real past the five", [](Town& t) { t.setReal(5, 1.0f); }, 0},
        {"flags B", [](Town& t) { t.setFlagsB(0x10); }, Town::kFlagsBChanged},
        {"sticky flags", [](Town& t) { t.setStickyFlags(0x3); }, Town::kStickyFlagsChanged},
        {"sticky flags kept", [](Town& t) { t.setStickyFlags(0); }, 0},
        {"sticky flags cleared",
         [](Town& t) {
             // There must be a flag to clear first: setting 0 on a new town marks nothing, as the
             // row above shows. Going from 0x80 to 0 is a real change.
             t.addFlags(0x80);
             // Drops whatever addFlags marked, so the expected bit can come only from
             // setStickyFlags.
             t.clearChangeBits();
             t.setStickyFlags(0);
         },
         Town::kStickyFlagsChanged},
        {"state value", [](Town& t) { t.setStateValue(5); }, Town::kStateValueChanged},
        {"marker count, even unchanged", [](Town& t) { t.setMarkerCount(0); }, Town::kMarkerCountChanged},
        {"countdown started", [](Town& t) { t.setCountdown(0); }, Town::kCountdownsChanged},
        {"countdowns", [](Town& t) { t.setCountdowns({0, 4}); }, Town::kCountdownsChanged},
        {"countdowns kept", [](Town& t) { t.setCountdowns({0, 0}); }, 0},
        {"both countdowns cleared while zero", [](Town& t) { t.setCountdown(2); }, 0},
        {"no upgrade value", [](Town& t) { t.addUpgradeValue(0); }, 0},
        {"upgrade value", [](Town& t) { t.addUpgradeValue(5); }, Town::kUpgradesChanged},
        {"upgrade added", [](Town& t) { t.addUpgrade(); }, Town::kUpgradesChanged},
        {"treasury, even unchanged", [](Town& t) { t.bookTreasury(0); }, Town::kUpgradesChanged},
        {"upgrade carried out", [](Town& t) { t.closeUpgrade(3); },
         Town::kUpgradesChanged | Town::kTownEventsChanged},
        {"no upgrade to remove", [](Town& t) { t.removeUpgrade(0); }, 0},
        {"cart order", [](Town& t) { t.setCartOrder(2, kTwoSlots); }, Town::kCartOrdersChanged, 0,
         CartOrders::kAllButCarts},
        {"empty cart slot reduced", [](Town& t) { t.reduceCartSlot(0, 1); }, 0},
        {"cart slot reduced",
         [](Town& t) {
             // Slot 7 needs goods before it can be reduced, because reducing an empty slot marks
             // nothing. Here it holds 9 and loses 4.
             t.setCartOrder(2, kTwoSlots);
             t.clearChangeBits();
             // The cart order keeps its own word, so it is reset beside the town's. Otherwise
             // kAllButCarts from setCartOrder would still be there and hide whether reduceCartSlot
             // marks just the bit for slot 7, which is kSlotChanged shifted left by 7.
             t.cartOrders.changeWord = 0;
             t.reduceCartSlot(7, 4);
         },
         Town::kCartOrdersChanged, 0, CartOrders::kSlotChanged << 7},
        {"cart slot set", [](Town& t) { t.setCartSlot(3, 2); }, Town::kCartOrdersChanged, 0,
         CartOrders::kSlotChanged << 3},
        {"cart slot past the eight", [](Town& t) { t.setCartSlot(8, 2); }, 0},
        {"carts", [](Town& t) { t.setCarts(1); }, Town::kCartOrdersChanged, 0, CartOrders::kCartsChanged},
        {"carts kept", [](Town& t) { t.setCarts(0); }, 0},
        {"cart countdown", [](Town& t) { t.setCartCountdown(3); }, Town::kCartOrdersChanged, 0,
         CartOrders::kCountdownChanged},
        {"recover", [](Town& t) { t.setRecover(true); }, Town::kStatusChanged, TownStatus::kFlagsChanged},
        {"building stage", [](Town& t) { t.setBuildingStage(2); }, Town::kStatusChanged,
         TownStatus::kBuildingStageChanged},
        {"university", [](Town& t) { t.setUniversityState(1); }, Town::kStatusChanged,
         TownStatus::kUniversityChanged | TownStatus::kFlagsChanged},
        {"blockade value without a convoy", [](Town& t) { t.setBlockade(nullptr, 5); }, 0},
        {"status flags", [](Town& t) { t.setStatusFlags(0x40, true); }, Town::kStatusChanged,
         TownStatus::kFlagsChanged},
        {"status flags kept", [](Town& t) { t.setStatusFlags(0x40, false); }, 0},
        {"season, its end only", [](Town& t) { t.setSeason(0, 500); }, Town::kStatusChanged},
        {"season", [](Town& t) { t.setSeason(2, 500); }, Town::kStatusChanged, TownStatus::kByteAChanged},
        {"fire protection, the fountains", [](Town& t) { t.setFireProtection(1, 0, 0); }, Town::kStatusChanged,
         TownStatus::kFountainsChanged},
        {"fire protection, the small fountains", [](Town& t) { t.setFireProtection(0, 2, 0); },
         Town::kStatusChanged | Town::kByteBChanged, TownStatus::kFountainsChanged},
        {"fire protection, the hospitals", [](Town& t) { t.setFireProtection(0, 0, 1); }, Town::kStatusChanged,
         TownStatus::kHospitalsChanged},
        {"fire protection kept", [](Town& t) { t.setFireProtection(0, 0, 0); }, 0},
        {"triple byte", [](Town& t) { t.setTripleByte(3); }, Town::kStatusChanged, TownStatus::kTripleChanged},
    };
    for (const TownCase& c : cases) {
        // A new town for each row keeps one row's bits and values from reaching the next.
        auto town = Core::makeRef<Town>();
        // The comparisons below read the full word, so they mean something only if a new town
        // starts at 0. A failure here ends the whole test rather than one row.
        ASSERT_EQ(town->changeBits(), 0u);
        c.apply(*town);
        EXPECT_EQ(town->changeBits(), c.town) << c.what;
        EXPECT_EQ(town->status.changeWord, c.status) << c.what;
        EXPECT_EQ(town->cartOrders.changeWord, c.cartOrders) << c.what;
    }
}

// Follows the same edits on two levels: the nested word says which entry or part changed, while
// the town's word says only that the group did.
TEST_F(ChangeBitsTest, TheUpgradeListAndTheCartOrderMarkTheirOwnWordsWithTheTown)
{
    auto town = Core::makeRef<Town>();
    // Cleared so that the word holds just what the two additions mark: the list bit once, plus one
    // bit for each new entry.
    town->upgrades.changeWord = 0;
    const std::size_t first = town->addUpgrade();
    town->addUpgrade();
    EXPECT_EQ(town->upgrades.changeWord, Database::TownUpgradeList::kListChanged |
                                             Database::TownUpgradeList::entryBit(0) |
                                             Database::TownUpgradeList::entryBit(1));
    town->upgrades.changeWord = 0;
    town->clearChangeBits();
    // Removing the first of two entries marks the list and entry 0. Entry 1 is not marked,
    // although it was there before the removal.
    town->removeUpgrade(first);
    EXPECT_EQ(town->upgrades.changeWord,
              Database::TownUpgradeList::kListChanged | Database::TownUpgradeList::entryBit(0));
    // However many entry bits the list collects, the town shows the change as this single group
    // bit.
    EXPECT_EQ(town->changeBits(), Town::kUpgradesChanged);

    // A player's cancelled cart: the count drops by one; the last one clears the whole order.
    town->setCartOrder(4, kTwoSlots);
    // Raises the count to 1 so that the later setCarts(0) is a change; on a town with no carts it
    // would mark nothing.
    town->setCarts(1);
    // Both words are cleared after the set-up, since the order was filled and the cart added
    // through the same groups that are checked below.
    town->cartOrders.changeWord = 0;
    town->clearChangeBits();
    town->setCarts(0);
    town->setCartOrder(0, {});
    // The two calls complement each other: setCarts marks the cart count and setCartOrder marks
    // the rest, so the full mask appears only when both have run.
    EXPECT_EQ(town->cartOrders.changeWord, CartOrders::kCartsChanged | CartOrders::kAllButCarts);
    EXPECT_EQ(town->cartOrders.usedSlots, 0);
    EXPECT_EQ(town->changeBits(), Town::kCartOrdersChanged);
}

// Works on a status block without a town, where the setters return whether anything changed. That
// result has to agree with the change word: true comes with a bit, false with 0.
TEST_F(ChangeBitsTest, StatusFlagsAndBlockadeMarkOnlyWhatChanged)
{
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint16_t blockade;
        std::function<bool(TownStatus&)> apply;
        bool changed;
        std::uint32_t flagsAfter;
        std::uint16_t blockadeAfter;
        std::uint32_t changeWord;
    };
    // Setting kWallBuiltFlag turns 0x1 into 0x41, and the lower bit survives. Clearing 0x50 from
    // 0x41 leaves 0x1: 0x10 was not set but 0x40 was, and one flag that really goes is enough to
    // count as a change.
    const Case cases[] = {
        {"flag set", 0x1, 0, [](TownStatus& s) { return s.setFlags(TownStatus::kWallBuiltFlag, true); }, true, 0x41, 0,
         TownStatus::kFlagsChanged},
        {"flag already set", 0x41, 0, [](TownStatus& s) { return s.setFlags(TownStatus::kWallBuiltFlag, true); },
         false, 0x41, 0, 0},
        {"flags cleared, one of them set", 0x41, 0, [](TownStatus& s) { return s.setFlags(0x50, false); }, true, 0x1,
         0, TownStatus::kFlagsChanged},
        {"flag already clear", 0x1, 0, [](TownStatus& s) { return s.setFlags(0x40, false); }, false, 0x1, 0, 0},
        {"blockade ends", 0, 7, [](TownStatus& s) { return s.setBlockade(0); }, true, 0, 0,
         TownStatus::kBlockadeChanged},
        {"no blockade to end", 0, 0, [](TownStatus& s) { return s.setBlockade(0); }, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TownStatus status;
        // The fields are written directly, not through the setters, so the starting state leaves
        // no mark in changeWord.
        status.flagWord = c.flags;
        status.blockadeValue = c.blockade;
        // A nonzero start makes a reset visible: ending a blockade must bring the counter to 0,
        // and the other rows must leave it at 3.
        status.blockadeCounter = 3;
        EXPECT_EQ(c.apply(status), c.changed) << c.what;
        EXPECT_EQ(status.flagWord, c.flagsAfter) << c.what;
        EXPECT_EQ(status.blockadeValue, c.blockadeAfter) << c.what;
        // Expects 0 only where the row changed something and began with a blockade, which holds
        // for "blockade ends" alone. The flag rows that change start with blockade 0, so they
        // expect 3.
        EXPECT_EQ(status.blockadeCounter, c.changed && c.blockade != 0 ? 0 : 3) << c.what;
        EXPECT_EQ(status.changeWord, c.changeWord) << c.what;
    }
}

// The reputation rows use a null town as the key, which is enough to create an entry and find it
// again without building a town.
TEST_F(ChangeBitsTest, TraderSettersMarkTheirGroups)
{
    struct Case {
        const char* what;
        std::function<void(Trader&)> apply;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {"rank", [](Trader& t) { t.setRank(2); }, Trader::kRankChanged},
        {"rank kept", [](Trader& t) { t.setRank(0); }, 0},
        {"byte I", [](Trader& t) { t.setByteI(1); }, Trader::kByteIChanged},
        {"byte I kept", [](Trader& t) { t.setByteI(0); }, 0},
        {"overall reputation, even unchanged", [](Trader& t) { t.setOverallReputation(0.0f); },
         Trader::kReputationsChanged},
        {"a town met", [](Trader& t) { t.meetTown(nullptr); }, Trader::kReputationsChanged},
        {"a town met before",
         [](Trader& t) {
             // Creates the entry beforehand. The row expects 0 without clearing anything, so
             // neither this call nor meeting a town already listed may mark a bit.
             t.getReputationEntry(nullptr);
             t.meetTown(nullptr);
         },
         0},
        {"office standing", [](Trader& t) { t.setOfficeStanding(nullptr, 30); }, Trader::kReputationsChanged},
        {"sins cleared without a bit",
         [](Trader& t) {
             t.setReputation(nullptr, -5);
             t.clearChangeBits();
             // Unlike forgiveNegativeReputations in the next row, this marks nothing for the same
             // starting value of -5, so the two are not interchangeable where clients must hear of
             // the change.
             t.clearNegativeReputations();
         },
         0},
        {"sins forgiven",
         [](Trader& t) {
             t.setReputation(nullptr, -5);
             t.clearChangeBits();
             t.forgiveNegativeReputations();
             // The entry has to outlast the forgiving: its value goes from -5 to 0, and the lookup
             // is dereferenced straight away.
             EXPECT_EQ(t.findReputationEntry(nullptr)->value, 0);
         },
         Trader::kReputationsChanged},
        {"nothing to forgive", [](Trader& t) { t.forgiveNegativeReputations(); }, 0},
        {"no pirate info to note an attack in", [](Trader& t) { t.notePirateAttack(9, {1, 2}); }, 0},
        {"a pirate attack noted",
         [](Trader& t) {
             // The temporary reference ends with this statement, so the trader must hold one of
             // its own for the record to be there in the calls below.
             t.setPirateInfo(Core::makeRef<Database::PirateInfo>().get());
             t.clearChangeBits();
             t.notePirateAttack(9, {1, 2});
             // Shows that the attack reached the record, with 9 read back, and not just that the
             // bit was raised.
             EXPECT_EQ(t.pirateInfo()->fourthValue(), 9u);
         },
         Trader::kPirateInfoChanged},
        {"no pirate info to take", [](Trader& t) { EXPECT_FALSE(t.takePirateInfo()); }, 0},
        {"pirate info taken",
         [](Trader& t) {
             auto info = Core::makeRef<Database::PirateInfo>();
             t.setPirateInfo(info.get());
             // Taking hands over the very object that was set and leaves the trader without one,
             // as the next line checks.
             EXPECT_EQ(t.takePirateInfo(), info);
             EXPECT_FALSE(t.pirateInfo());
         },
         Trader::kPirateInfoChanged},
    };
    for (const Case& c : cases) {
        auto trader = Core::makeRef<Trader>();
        c.apply(*trader);
        EXPECT_EQ(trader->changeBits(), c.bits) << c.what;
    }
}

TEST_F(ChangeBitsTest, TrekSettersMarkEachChangedField)
{
    struct Case {
        const char* what;
        std::function<void(Trek&)> apply;
        std::uint32_t bits;
    };
    // setCounts compares its arguments one by one: from 0, 0, 0 to 1, 0, 3 the first and third
    // differ, so two bits are raised and the middle count's bit stays off.
    const Case cases[] = {
        {"notice flags", [](Trek& t) { t.setNoticeFlags(1); }, Trek::kChangeNoticeFlags},
        {"flags", [](Trek& t) { t.setFlags(Trek::kFlagRouteActive); }, Trek::kChangeFlags},
        {"one flag raised", [](Trek& t) { t.setFlag(Trek::kFlagSold, true); }, Trek::kChangeFlags},
        {"a clear flag cleared", [](Trek& t) { t.setFlag(Trek::kFlagSold, false); }, 0},
        {"counts, carts and battles changed", [](Trek& t) { t.setCounts(1, 0, 3); },
         Trek::kChangeCarts | Trek::kChangeBattles},
        {"counts kept", [](Trek& t) { t.setCounts(0, 0, 0); }, 0},
    };
    for (const Case& c : cases) {
        auto trek = Core::makeRef<Trek>();
        c.apply(*trek);
        EXPECT_EQ(trek->changeBits(), c.bits) << c.what;
    }
}

// The other records' setters: each marks its bit when what the clients are sent changes.
TEST_F(ChangeBitsTest, RecordSettersMarkWhatTheClientsAreSent)
{
    using Database::BuildingConstruction;
    using Database::OfficeBalance;
    using Database::PlayerData;
    using Database::ShipYard;
    // Rows here cover unrelated record types, so a row holds a function without arguments that
    // builds its record, runs the operation and returns the bits.
    struct Case {
        const char* what;
        std::function<std::uint32_t()> bitsAfter;
        std::uint32_t bits;
    };
    // Turns a setter call into such a function. The inner lambda copies apply, because it is
    // stored in the table and runs after this call has returned.
    const auto player = [](std::function<void(PlayerData&)> apply) {
        return [apply] {
            auto record = Core::makeRef<PlayerData>();
            // Only the player wrapper clears first; those for sites, offices and yards read the
            // word of a newly made record as it stands.
            record->clearChangeBits();
            apply(*record);
            return record->changeBits();
        };
    };
    const auto site = [](std::function<void(BuildingConstruction&)> apply) {
        return [apply] {
            auto record = BuildingConstruction::create();
            apply(*record);
            return record->changeBits();
        };
    };
    const auto office = [](std::function<void(OfficeBalance&)> apply) {
        return [apply] {
            auto record = OfficeBalance::create();
            apply(*record);
            return record->changeBits();
        };
    };
    const auto yard = [](std::function<void(ShipYard&)> apply) {
        return [apply] {
            ShipYard record;
            apply(record);
            return record.changeBits();
        };
    };
    // Restarting a construction expects 0xF times kSlotChanged, a run of four neighbouring bits,
    // together with the counter's bit. A client's own slot marks nothing, and needed good 17 has
    // no bit to mark while good 3 does.
    const Case cases[] = {
        {"player's byte C", player([](PlayerData& p) { p.setByteC(1); }), PlayerData::kByteCChanged},
        {"player's byte D kept", player([](PlayerData& p) { p.setByteD(0); }), 0},
        {"player's byte E", player([](PlayerData& p) { p.setByteE(4); }), PlayerData::kByteEChanged},
        {"player's tips", player([](PlayerData& p) { p.setValueC(2); }), PlayerData::kValueCChanged},
        {"player stands for elder man", player([](PlayerData& p) { p.setElderManCandidate(1); }),
         PlayerData::kElderManCandidateChanged},
        {"the elder man's status, on both sides", player([](PlayerData& p) { p.setElderManStatus(); }), 0},
        {"construction counter", site([](BuildingConstruction& s) { s.setCounter(3); }),
         BuildingConstruction::kCounterChanged},
        {"construction counter counted down at 0", site([](BuildingConstruction& s) { s.countDown(); }), 0},
        {"construction restarted, every slot", site([](BuildingConstruction& s) { s.restart(0); }),
         BuildingConstruction::kCounterChanged | 0xF * BuildingConstruction::kSlotChanged},
        {"a client's slot", site([](BuildingConstruction& s) { s.applySlot(1, 3, 5); }), 0},
        {"office balance booked", office([](OfficeBalance& b) { b.book(2, -5); }), OfficeBalance::categoryBit(2)},
        {"nothing booked", office([](OfficeBalance& b) { b.book(2, 0); }), 0},
        {"a period's value only",
         office([](OfficeBalance& b) {
             // Only entry 4 is given a value, and the row expects no bit for category 1. Booking
             // -5 with book, by contrast, marks its category.
             OfficeBalance::Category values = {};
             values[4] = 9;
             b.setCategory(1, values);
         }),
         0},
        {"office bytes", office([](OfficeBalance& b) { b.setBytePair({1, 0}); }), OfficeBalance::kBytePairChanged},
        {"office value A kept", office([](OfficeBalance& b) { b.setValueA(0); }), 0},
        {"mayor's total",
         [] {
             auto balance = Core::makeRef<Database::MayorBalance>();
             balance->setTotal(-4);
             return balance->changeBits();
         },
         Database::MayorBalance::kTotalChanged},
        {"shipyard byte B, told without a field", yard([](ShipYard& y) { y.setByteB(1); }), ShipYard::kChangeByteB},
        {"a new yard's values, even at 0", yard([](ShipYard& y) { y.setShorts(0, 0); }),
         ShipYard::kChangeShortA | ShipYard::kChangeShortB},
        {"a needed good with a bit", yard([](ShipYard& y) { y.setNeededGoods(3, 7); }),
         ShipYard::kChangeMissingGoods},
        {"a needed good without a bit", yard([](ShipYard& y) { y.setNeededGoods(17, 7); }), 0},
        {"a ship's hit point worn, the thousands kept",
         [] {
             auto ship = Core::makeRef<Database::Ship>();
             ship->setHitPoints(1500);
             ship->clearChangeBits();
             // From 1500 to 1499 the thousands digit stays 1, yet the bit must still be raised: a
             // loss of a single point counts.
             ship->loseHitPoint();
             EXPECT_EQ(ship->hitPoints(), 1499u);
             return ship->changeBits();
         },
         Database::Ship::kChangeHitPoints},
        {"a building's state", [] {
             auto building = Core::makeRef<Database::Building>();
             building->setStateBytes(2, 0);
             return building->changeBits();
         },
         Database::Building::kStateChanged},
        {"a town battle's towers, none there",
         [] {
             auto battle = Core::makeRef<Database::TownBattle>();
             // The list is empty and the battle has no towers, but the group is marked all the
             // same.
             battle->setTowerRealAs({});
             return battle->changeBits();
         },
         Database::TownBattle::kChangeTowers},
    };
    for (const Case& c : cases) {
        // The record is created inside bitsAfter, so rows share no state.
        EXPECT_EQ(c.bitsAfter(), c.bits) << c.what;
    }

    Database::TownMarkerIndex index;
    index.initialize({}, {});
    // The index starts from empty input, so it has to grow before entry 1 can be written. The
    // growth's own marks are cleared next.
    index.grow({}, 3);
    index.clearChangeWord();
    // Writes the value a newly grown entry already has, so nothing may be marked; the 4 written
    // afterwards differs and raises the bit.
    index.setTownByte(1, Database::TownMarkerIndex::kNewTownByte);
    EXPECT_EQ(index.changeWord(), 0u) << "a town byte kept";
    index.setTownByte(1, 4);
    EXPECT_EQ(index.changeWord(), Database::TownMarkerIndex::kTownBytesChanged);
    EXPECT_EQ(index.townBytes()[1], 4);
}

// These operations mark their group whether or not the value moved: the clients get the group
// once more.
TEST_F(ChangeBitsTest, OperationsThatMarkEvenWhenNothingMoved)
{
    {
        auto building = Core::makeRef<Database::Building>();
        building->setOnStreet(false);
        EXPECT_EQ(building->changeBits(), Database::Building::kOnStreetChanged);
        building->setOnStreet(true);
        EXPECT_EQ(building->onStreet(), 1);
    }
    {
        auto ship = Core::makeRef<Database::Ship>();
        // The five arguments land in five separate fields, read back below, but only the hit point
        // bit is expected. The maximum of 300000 would not fit in 16 bits, so a narrowed field
        // would show up here.
        ship->applyUpgrade(2, 12, 300000, 80, 24);
        EXPECT_EQ(ship->changeBits(), Database::Ship::kChangeHitPoints);
        EXPECT_EQ(ship->byteT(), 2);
        EXPECT_EQ(ship->valueByte(), 12);
        EXPECT_EQ(ship->maximumHitPoints(), 300000u);
        EXPECT_EQ(ship->capacity(), 80);
        EXPECT_EQ(ship->valueS(), 24);
        // The upgrade raises the maximum only; the current hit points stay at the new ship's 0.
        EXPECT_EQ(ship->hitPoints(), 0u);
    }
    {
        Database::TowerEntry tower;
        tower.changeBits = 0;
        // Writes the tower's own value back, so the bit cannot come from a difference.
        tower.setRealA(tower.realA);
        EXPECT_EQ(tower.changeBits, Database::TowerEntry::kChangeRealA);
    }
}

TEST_F(ChangeBitsTest, ABattleShipsPushMarksWhatMoved)
{
    struct Case {
        const char* what;
        float x, z, nx, nz;
        std::uint32_t bits;
    };
    // The ship sits at the origin, so x and z are also the offset to the contact. With offset (1,
    // 0), a normal of (1, 0) lies along it and only moves the ship, while (0, 1) lies across it
    // and only turns it. A zero offset does neither.
    const Case cases[] = {
        {"contact at the ship's own position", 0.0f, 0.0f, 1.0f, 0.0f, 0},
        {"head-on along the normal: moved, not turned", 1.0f, 0.0f, 1.0f, 0.0f,
         Database::SeaBattleShip::kChangePosition},
        {"across the normal: turned, not moved", 1.0f, 0.0f, 0.0f, 1.0f, Database::SeaBattleShip::kChangeHeading},
    };
    for (const Case& c : cases) {
        auto ship = Core::makeRef<Database::SeaBattleShip>();
        ship->push(c.x, c.z, c.nx, c.nz, 0.5f);
        EXPECT_EQ(ship->changeBits(), c.bits) << c.what;
    }
}

// Bits describe changes still to be sent, not state, so they must not come back from a save.
TEST_F(ChangeBitsTest, ALoadedTownStartsWithNoChangeBits)
{
    Core::RefPtr<Town> town = TownSamples::town();
    // The three calls mark three different words: wealth the town's own, the cart order its nested
    // one, and the recover flag the status block's.
    town->setWealth(2);
    town->setCartOrder(3, kTwoSlots);
    town->setRecover(true);
    // Without marks before saving, the zeros checked after loading would prove nothing.
    ASSERT_NE(town->changeBits(), 0u);
    // The data part is what gets saved; the loaded town is reached from it through owner.
    const std::vector<std::uint8_t> bytes = save(*town->dataPart);
    Core::RefPtr<Database::HideoutData> data;
    ASSERT_TRUE(Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), data).ok());
    // Guards the static_cast below, which does no check of its own: the data, its owner and the
    // owner's kind are tested in that order.
    ASSERT_TRUE(data && data->owner && data->owner->isTown());
    const auto& loaded = static_cast<const Town&>(*data->owner);
    // The wealth of 2 and the countdown of 3 show that the state was restored, so the zero words
    // below are not merely those of a blank town.
    EXPECT_EQ(loaded.wealth(), 2u);
    EXPECT_EQ(loaded.cartOrders.countdown, 3);
    EXPECT_EQ(loaded.changeBits(), 0u);
    EXPECT_EQ(loaded.status.changeWord, 0u);
    EXPECT_EQ(loaded.cartOrders.changeWord, 0u);
    // Takes a separate reference to the town before data is released, because until now it was
    // reached only through data.
    Core::RefPtr<Town> loadedTown(static_cast<Town*>(data->owner.get()));
    data.reset();
    // A town and its data part refer to each other, through dataPart one way and owner the other,
    // so both towns are taken apart explicitly instead of relying on the local references going
    // away.
    Database::takeApart(loadedTown.get());
    Database::takeApart(town.get());
}
