// The game rules: the speeds with and without their section, the lists that end at a sentinel,
// the research tree, weather zones and seasons, clamped dates and scenario tables, the derived
// values, and the record's cache form with every older version's defaults.
#include "SharedFixture.h"

#include "shared/Data/Files/GameRulesData.h"
#include "support/Bytes.h"
#include "support/ReplacedInstance.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Shared::GameRulesData;
using Shared::GuildRankEntry;
using Shared::ScienceEntry;
using Shared::StandardPayment;

// Each read test hands a short ini text to read(), which parses it into a fresh record, so no
// value from one text can show up in the checks of the next. The cache tests start from
// sampleRules() instead: they write that record with cacheBytes, at the current or an older
// version, load it with fromCacheBytes and compare. Versions the writer can no longer produce are
// made by patching the bytes of version 2. A change to the record's layout therefore touches the
// sample, the table of additions and the patched byte patterns together.
class GameRulesTest : public SharedTest::SharedFixture {
protected:
    GameRulesData read(const std::string& text)
    {
        GameRulesData rules;
        rules.read(ini(text));
        return rules;
    }
};

using Speeds = std::array<std::uint32_t, 11>;

TEST_F(GameRulesTest, SpeedsAre10PerMissingKeyButOneEachWithoutTheFileAndNeverRunWhilePaused)
{
    // The text has another section but no GameSpeed, so index 1 to 10 take the missing-key value
    // 10. Index 0 is the paused speed and stays 0 whatever is read.
    const GameRulesData noSection = read("[TimeSteps]\nPreSteps = 512\n");
    EXPECT_EQ(noSection.gameSpeeds, (Speeds{0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(noSection.stepLimit, 50u);
    EXPECT_EQ(noSection.preSteps, 512u);

    // The keys land at index 1, 5 and 10 of one array, with the battle speeds behind the game
    // speeds. The written 0 of BATTLESPEED_5 is kept; only a missing key gives 10.
    const GameRulesData some = read("[GameSpeed]\nGAMESPEED_0_1 = 1\nGAMESPEED_99 = 990\nBATTLESPEED_5 = 0\n"
                                    "StepLimit = 8\n");
    EXPECT_EQ(some.gameSpeeds, (Speeds{0, 1, 10, 10, 10, 990, 10, 10, 10, 10, 0}));
    EXPECT_EQ(some.stepLimit, 8u);
    EXPECT_EQ(read("").preSteps, 23040u);

    // Without the file the constructor's speeds stand: one step a second, and none when paused.
    const GameRulesData constructed;
    EXPECT_EQ(constructed.gameSpeeds, (Speeds{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(constructed.stepLimit, 50u);
    EXPECT_EQ(constructed.scenarioMatrix, GameRulesData::ScenarioMatrix{});
}

TEST_F(GameRulesTest, ListsEndAtTheirSentinels)
{
    // Each list has a usable entry behind its end marker, such as spv3 = 9,9 or TownSize3 = 5. If
    // a reader skipped the marker instead of stopping at it, that entry would appear in the
    // result.
    const GameRulesData rules =
        read("[StandardPaymentValue]\nspv0 = 1000,1\nspv1 = 0x7FFFFFFF,2\nspv2 = 0x80000000,3\n"
             "spv3 = 9,9\n"
             "[GuildMembership]\ngms0 = 2.9,0.75,3.8\ngms1 = 0,1.5,300\ngms2 = -0.5,1,1\ngms3 = 1,1,1\n"
             "[GuildPrivilege]\npriv0 = -1,2,3\npriv1 = 5,5,5\n"
             "[Advisor]\nhint0 = 5\nhint1 = 9\nhint2 = 9\nhint3 = 20\n"
             "[NewGame]\nTownSize0 = 12\nTownSize1 = 0x10\nTownSize2 = 0\nTownSize3 = 5\n"
             "TownSet0 = 3\nTownSet1 =\nTownSet2 = 4\n");
    // 0x7FFFFFFF is still an ordinary amount, while 0x80000000 ends the list.
    EXPECT_EQ(rules.standardPayments, (std::vector<StandardPayment>{{1000, 1}, {0x7FFFFFFF, 2}}));
    // The second value of the line is the real and comes last in the entry; the first and third
    // are truncated, 2.9 to 2 and 3.8 to 3. 300 keeps its low 8 bits, 300 - 256 = 44. The line
    // starting with -0.5 ends the list although truncation would make it 0, which gms1 shows to be
    // a valid first value, so the sign has to be tested before truncating.
    EXPECT_EQ(rules.guildMemberships, (std::vector<GuildRankEntry>{{2, 3, 0.75f}, {0, 44, 1.5f}}));
    EXPECT_TRUE(rules.guildPrivileges.empty()) << "a first entry of -1 ends the list at once";
    // The second 9 ends the list because it does not rise above the hint before it, so 20 is not
    // reached.
    EXPECT_EQ(rules.advisorHints, (std::vector<std::uint16_t>{5, 9}));
    EXPECT_EQ(rules.newGame.townSizes, (std::vector<std::uint16_t>{12, 16}));
    EXPECT_EQ(rules.newGame.townSets, (std::vector<std::uint8_t>{3}));
    // The text names neither count, so these are the values a read gives when the keys are
    // missing.
    EXPECT_EQ(rules.newGame.emblemCount, 10);
    EXPECT_EQ(rules.newGame.avatarCount, 16);

    // The cut comes before the comparison with the previous hint: 300 becomes 44, 45 is above it,
    // and 0x101 becomes 1, which is not above 45 and ends the list. Compared uncut, 45 would
    // already fall below 300.
    EXPECT_EQ(read("[Advisor]\nhint0 = 300\nhint1 = 45\nhint2 = 0x101\n").advisorHints,
              (std::vector<std::uint16_t>{44, 45}))
        << "300 and 0x101 are cut to 8 bits";
    EXPECT_TRUE(read("").standardPayments.empty());

    struct Hint {
        std::int32_t index;
        std::uint16_t hint;
    };
    // The list holds two hints, so index 2 is the first one past the end. That and a negative
    // index give 0 rather than reading outside the list.
    for (const Hint& h : {Hint{0, 5}, Hint{1, 9}, Hint{2, 0}, Hint{-1, 0}}) {
        EXPECT_EQ(rules.advisorHint(h.index), h.hint) << "index " << h.index;
    }
}

TEST_F(GameRulesTest, TheResearchTreeKeepsOnlyEarlierEntriesOfTheGroupAsPrerequisites)
{
    // The third and fourth values name prerequisites by their index within the group, and the
    // fifth is the entry's value. science0_4 and science3_0 are well formed but lie behind an end,
    // one behind the entry with value 0 and one behind the missing group 2, so neither may appear.
    const GameRulesData rules = read("[Science]\n"
                                     "science0_0 = 0,0,-1,-1,100\nscience0_1 = 0,0,0,-1,200\nscience0_2 = 0,0,2,1,300\n"
                                     "science0_3 = 0,0,0,0,0\nscience0_4 = 0,0,0,0,9\n"
                                     "science1_0 = 0,0,-1,-1,50\nscience1_1 = 0,0,0,7,60\n"
                                     "science3_0 = 0,0,-1,-1,1\n");
    const ScienceEntry none;
    ASSERT_EQ(rules.science.size(), 5u) << "a fifth value below 1 ends group 0; group 2 is missing and ends the tree";
    // Sets only the fields the reader is expected to fill; the others keep the defaults of a new
    // entry, so the comparison also fails if the reader changes one of them.
    const auto entry = [](std::uint16_t value, std::array<std::int8_t, 2> prerequisite,
                          std::array<std::int8_t, 2> inGroup, std::uint8_t group, std::uint8_t index) {
        ScienceEntry e;
        e.value = value;
        e.prerequisite = prerequisite;
        e.prerequisiteInGroup = inGroup;
        e.group = group;
        e.index = index;
        return e;
    };
    EXPECT_EQ(rules.science[0], entry(100, none.prerequisite, none.prerequisiteInGroup, 0, 0));
    EXPECT_EQ(rules.science[1], entry(200, {0, -1}, {0, -1}, 0, 1));
    // Only the reference to entry 2 itself is dropped. The valid 1 stays in the second place and
    // does not move up into the first.
    EXPECT_EQ(rules.science[2], entry(300, {-1, 1}, {-1, 1}, 0, 2)) << "an entry naming itself has no prerequisite";
    EXPECT_EQ(rules.science[3], entry(50, {-1, -1}, {-1, -1}, 1, 0));
    // Group 0 left three entries, so entry 0 of group 1 has the absolute index 3 + 0 = 3, while
    // its index in the group stays 0. The 7 names no earlier entry of the group and becomes -1.
    EXPECT_EQ(rules.science[4], entry(60, {3, -1}, {0, -1}, 1, 1)) << "absolute index of entry 0 of group 1";
}

TEST_F(GameRulesTest, WeatherZonesIncreaseAndSharesWrapAt1001)
{
    const GameRulesData rules = read("[Weather]\nzone0change = 100,50,50,400\nzone1change = 10,20\nzone0ice = 1500\n"
                                     "zone2storm = 1001\nzone4drought = 1000\nSpring = 1,3,12\nWinter = 0,10,11,-1\n"
                                     "RAIN = 7\nSNOWSTORM = 0x1FF\n");
    using Days = std::array<std::uint16_t, 4>;
    // Each day must be later than the one before, and one that is not becomes the previous day
    // plus 1: 50 after 100 gives 101, the next 50 gives 102, and 400 already fits.
    EXPECT_EQ(rules.zoneChangeDays[0], (Days{100, 101, 102, 400}));
    // Missing days count as 365 and then follow the same rule, so two missing ones become 365 and
    // 366, and a zone without a key gets 365 to 368.
    EXPECT_EQ(rules.zoneChangeDays[1], (Days{10, 20, 365, 366}));
    EXPECT_EQ(rules.zoneChangeDays[2], (Days{365, 366, 367, 368}));
    // Shares are taken modulo 1001, which keeps 0 to 1000 unchanged: 1500 - 1001 = 499, 1001 gives
    // 0 and 1000 stays.
    EXPECT_EQ(rules.zoneIce[0], 499);
    EXPECT_EQ(rules.zoneStorm[2], 0);
    EXPECT_EQ(rules.zoneDrought[4], 1000);
    // Each number in a season's line sets the bit of that number. Spring's 1 and 3 give 0b1010 and
    // its 12 is dropped; Winter's 0 and 10 set the lowest and the eleventh bit, and 11 and -1 are
    // dropped. The valid numbers are thus 0 to 10.
    EXPECT_EQ(rules.seasonWeatherMask, (std::array<std::uint16_t, 4>{0b1010, 0, 0, 0b10000000001}));
    EXPECT_EQ(rules.weatherKindValue[5], 7);
    // 0x1FF ends up as 255, which is also the value of a kind without a key, so the two cannot be
    // told apart afterwards.
    EXPECT_EQ(rules.weatherKindValue[10], 255);
    EXPECT_EQ(rules.weatherKindValue[0], 255);
}

TEST_F(GameRulesTest, DatesAreClampedAndScaledValuesAreTakenIn32BitReals)
{
    struct Date {
        const char* text;
        std::uint8_t month;
        std::uint8_t day;
    };
    // Out-of-range values move to the nearest valid one, month 0 to 1 and day 40 to 31. Missing
    // keys give the first day of month 4, which is not what clamping a 0 would give.
    for (const Date& d : {Date{"Month = 0\nDay = 40\n", 1, 31}, Date{"Month = 13\nDay = 0\n", 12, 1}, Date{"", 4, 1},
                          Date{"Month = 7\nDay = 15\n", 7, 15}}) {
        const GameRulesData rules = read(std::string("[GameStart]\n") + d.text);
        EXPECT_EQ(rules.startMonth, d.month) << d.text;
        EXPECT_EQ(rules.startDay, d.day) << d.text;
        EXPECT_EQ(rules.startYear, 1350);
    }

    const GameRulesData defaults = read("");
    // The real nearest to 0.01 lies slightly below it, so a product kept in 64 bits would be about
    // 9.9999998 and truncate to 9. Rounded to 32 bits the product is exactly 10.
    EXPECT_EQ(defaults.donationReputation, 10) << "0.01 times 1000 in 32 bits is 10, not 9";
    EXPECT_EQ(defaults.repFactor, (std::array<std::int32_t, 3>{1000, 1000, 1000}));
    const GameRulesData set = read("[Donation]\nAnsehen = 0.2\n[Difficulty]\nRepFactor = 1.5,0.0015,-2\n");
    EXPECT_EQ(set.donationReputation, 200);
    // The factors are stored in thousandths and truncated toward zero: 0.0015 times 1000 is 1.5
    // and becomes 1, and the sign of -2 is kept.
    EXPECT_EQ(set.repFactor, (std::array<std::int32_t, 3>{1500, 1, -2000}));
}

TEST_F(GameRulesTest, ConsumptionAssetsAndScenarioTables)
{
    const GameRulesData rules = read("[Verbrauch]\nRattenstart = 0,5,120\nPest = 80\n"
                                     "[SpecialEdition]\nOfficeAsset = office_se\nInitialShip = 3\n"
                                     "[Autosave]\nFilename = quick\n"
                                     "[Scenarios]\nScenario1 = 50,150,0,-4,7,9,99,99\nScenario6 = 1,2,3,4,5,6\n"
                                     "Order = 3,3,0,9\n");
    // The one Rattenstart line fills both arrays under different upper limits: 120 becomes 8 as a
    // level and 100 as a start, while 0 and 5 fit both.
    EXPECT_EQ(rules.ratLevels, (std::array<std::uint8_t, 3>{0, 5, 8}));
    EXPECT_EQ(rules.ratStarts, (std::array<std::uint8_t, 3>{0, 5, 100}));
    EXPECT_EQ(rules.plagueConsumption, 80);
    EXPECT_EQ(rules.ratConsumption, 100);
    EXPECT_EQ(rules.initialShip, 3);
    EXPECT_EQ(rules.officeAsset, intern("office_se"));
    EXPECT_EQ(rules.officeAssetSp, intern("office_se")) << "falls back to the office asset";
    EXPECT_EQ(rules.autosaveName, intern("quick"));

    using Row = std::array<std::uint8_t, 8>;
    EXPECT_EQ(rules.scenarioMatrix[0], Row{});
    // Scenario n fills row n + 1 and its values start at column 2. For Scenario1 the 50 falls on
    // column 2, the row's own, and becomes 0; 150 is limited to 100 in column 3; 0 and -4 give 0;
    // 7 and 9 fill columns 6 and 7. The two 99s have no column left.
    EXPECT_EQ(rules.scenarioMatrix[2], (Row{0, 0, 0, 100, 0, 0, 7, 9})) << "its own column and values below 1 are 0";
    EXPECT_EQ(rules.scenarioMatrix[7], (Row{0, 0, 1, 2, 3, 4, 5, 0}));
    // Scenario numbers are stored one higher, matching the matrix rows, so 3 becomes 4. The
    // repeated 3, the 0 and the 9 add nothing, and unused places hold 255.
    EXPECT_EQ(rules.scenarioOrder, (Row{4, 255, 255, 255, 255, 255, 255, 255}));
    // A repeated number is skipped and does not end the list: after the second 1, the 4 and 3
    // still follow as 5 and 4.
    EXPECT_EQ(read("[Scenarios]\nOrder = 6,1,5,2,1,4,3\n").scenarioOrder, (Row{7, 2, 6, 3, 5, 4, 255, 255}));

    const GameRulesData defaults = read("[SpecialEdition]\nOfficeAssetSp = office_sp\n");
    EXPECT_EQ(defaults.officeAsset, intern("office"));
    EXPECT_EQ(defaults.officeAssetSp, intern("office_sp"));
    EXPECT_EQ(defaults.autosaveName, intern("vlauto"));
    EXPECT_EQ(defaults.scenarioOrder, (Row{255, 255, 255, 255, 255, 255, 255, 255}));
}

// A record whose every value differs from what an older version gives it (needs the string database).
GameRulesData sampleRules()
{
    GameRulesData rules;
    // A negative amount and one beyond 32 bits, so that storing the amounts narrower or unsigned
    // would show after loading.
    rules.standardPayments = {{-5, 1}, {1ll << 40, 2}};
    rules.guildMemberships = {{3, 4, 0.5f}};
    rules.science = {ScienceEntry{}};
    rules.gameSpeeds[3] = 77;
    rules.advisorHints = {3, 8};
    rules.migrationWorkers = {2.0f, 3.0f, 4.0f};
    rules.migrationBeggars = {0.5f, 0.6f, 0.7f};
    rules.migrationPlagueDead = {0.25f, 0.25f, 0.25f};
    rules.newGame.townSizes = {7};
    // Differs from the 16 of a read without the key and from the 0 that layout 0 of the lists
    // gives, so a loaded 12 can only come from the stored bytes.
    rules.newGame.avatarCount = 12;
    // Patterns that are easy to find in the written bytes: the test of the first versions searches
    // for these three values in a row and replaces them, so a change here must be made there too.
    rules.repFactor = {0x11111111, 0x22222222, 0x33333333};
    rules.eventElq = 12.5f;
    // The test of the first versions also searches for this text together with its stored length,
    // 15 characters and the ending zero.
    rules.autosaveName = Core::StringDatabase::instance()->intern("autosave-sample");
    rules.ratLevels = {1, 1, 1};
    rules.ratStarts = {2, 2, 2};
    rules.plagueConsumption = 1;
    rules.ratConsumption = 2;
    rules.fireConsumption = 3;
    rules.initialShip = 4;
    rules.officeAssetSp = Core::StringDatabase::instance()->intern("sp");
    rules.officeAsset = Core::StringDatabase::instance()->intern("asset");
    rules.scenarioMatrix[3][4] = 60;
    rules.scenarioOrder = {7, 6, 5, 4, 3, 2, 255, 255};
    return rules;
}

TEST_F(GameRulesTest, TheCurrentRecordLoadsAsItWasWritten)
{
    const GameRulesData rules = sampleRules();
    const std::vector<std::uint8_t> bytes = cacheBytes(rules);
    // The record's first byte is its version. Raising the version means changing this number,
    // adding a row to the additions table below and extending the loop over versions.
    ASSERT_EQ(bytes[0], 9);
    GameRulesData loaded;
    ASSERT_TRUE(fromCacheBytes(bytes, loaded));
    // Writing the loaded record again compares every stored field at once, including those that
    // have no check of their own below.
    EXPECT_EQ(cacheBytes(loaded), bytes);
    EXPECT_EQ(loaded.standardPayments, rules.standardPayments);
    EXPECT_EQ(loaded.autosaveName, rules.autosaveName);
    EXPECT_EQ(loaded.scenarioOrder, rules.scenarioOrder);

    // The new-game lists behind their own byte: layout 0 has no avatar count.
    GameRulesData::NewGameLists lists;
    ASSERT_TRUE(fromCacheBytes(cacheBytes(rules.newGame, 0), lists));
    EXPECT_EQ(lists.townSizes, rules.newGame.townSizes);
    EXPECT_EQ(lists.avatarCount, 0);
    ASSERT_TRUE(fromCacheBytes(cacheBytes(rules.newGame), lists));
    EXPECT_EQ(lists.avatarCount, 12);

    // A fixed array stored longer than the record's is malformed.
    std::vector<std::uint8_t> longer = bytes;
    // Byte 1 is the low byte of the element count that follows the version byte.
    longer[1] = 5; // reputationOffset
    GameRulesData refused;
    EXPECT_FALSE(fromCacheBytes(longer, refused));
}

TEST_F(GameRulesTest, OlderRecordsTakeTheDefaultsOfWhatTheyLack)
{
    const GameRulesData sample = sampleRules();
    using Check = std::function<void(const GameRulesData&, bool lacking)>;
    // One group of fields that arrived with a version. Its check runs against every version loaded
    // and is told whether that version lacks the group, so both the default and the stored value
    // are tested.
    struct Addition {
        std::uint8_t since; // the first version that stores it
        const char* what;
        Check check;
    };
    const std::vector<Addition> additions = {
        {3, "migration of workers",
         [&](const GameRulesData& r, bool lacking) {
             EXPECT_EQ(r.migrationWorkers,
                       (lacking ? std::array<float, 3>{1.0f, 1.0f, 1.0f} : sample.migrationWorkers));
         }},
        {4, "quality-of-life event",
         [&](const GameRulesData& r, bool lacking) { EXPECT_EQ(bits(r.eventElq), bits(lacking ? 39.0f : 12.5f)); }},
        {5, "initial ship and office asset",
         [&](const GameRulesData& r, bool lacking) {
             EXPECT_EQ(r.initialShip, lacking ? 0 : 4);
             // A version 5 record stores this asset but not the special-edition one, which then
             // becomes the plain default and not the asset stored here. Reading a text differs:
             // there the special-edition asset falls back to the office asset that was read.
             EXPECT_EQ(r.officeAsset, intern(lacking ? "office" : "asset"));
         }},
        {6, "special-edition office asset",
         [&](const GameRulesData& r, bool lacking) { EXPECT_EQ(r.officeAssetSp, intern(lacking ? "office" : "sp")); }},
        {7, "migration of beggars",
         [&](const GameRulesData& r, bool lacking) {
             EXPECT_EQ(r.migrationBeggars,
                       (lacking ? std::array<float, 3>{0.1f, 0.1f, 0.1f} : sample.migrationBeggars));
         }},
        {8, "plague dead, consumption, rats and the scenario matrix",
         [&](const GameRulesData& r, bool lacking) {
             EXPECT_EQ(r.migrationPlagueDead,
                       (lacking ? std::array<float, 3>{0.5f, 1.0f, 1.5f} : sample.migrationPlagueDead));
             EXPECT_EQ(r.plagueConsumption, lacking ? 100 : 1);
             EXPECT_EQ(r.ratConsumption, lacking ? 100 : 2);
             EXPECT_EQ(r.fireConsumption, lacking ? 100 : 3);
             EXPECT_EQ(r.ratLevels, (lacking ? std::array<std::uint8_t, 3>{3, 4, 5} : sample.ratLevels));
             EXPECT_EQ(r.ratStarts, (lacking ? std::array<std::uint8_t, 3>{10, 30, 50} : sample.ratStarts));
             EXPECT_EQ(r.scenarioMatrix[3][4], lacking ? 0 : 60);
         }},
        {9, "scenario order",
         [&](const GameRulesData& r, bool lacking) {
             // The order an older record gets lists rows 2 to 7 in sequence. This is not what a
             // text without an Order key gives, where all eight places are 255.
             EXPECT_EQ(r.scenarioOrder,
                       (lacking ? GameRulesData::ScenarioOrder{2, 3, 4, 5, 6, 7, 255, 255} : sample.scenarioOrder));
         }},
    };
    // Starts at 2, the oldest version the writer still produces; versions 0 and 1 have a test of
    // their own below.
    for (std::uint8_t version = 2; version <= 9; ++version) {
        SCOPED_TRACE(static_cast<int>(version));
        GameRulesData loaded;
        ASSERT_TRUE(fromCacheBytes(cacheBytes(sample, version), loaded));
        for (const Addition& addition : additions) {
            SCOPED_TRACE(addition.what);
            // Version 5, for example, lacks the groups since 6, 7, 8 and 9 and must load those
            // since 3, 4 and 5 from its bytes.
            addition.check(loaded, version < addition.since);
        }
        // These fields are in every version from 2 on. Some of them lie among the versioned
        // fields, so a field wrongly read or skipped would tend to shift them and show here.
        EXPECT_EQ(loaded.repFactor, sample.repFactor);
        EXPECT_EQ(loaded.autosaveName, sample.autosaveName);
        EXPECT_EQ(loaded.advisorHints, sample.advisorHints);
        EXPECT_EQ(loaded.newGame.avatarCount, 12);
    }
}

// The start-up instance of the rule tables is made before the string database: its texts are
// not set, and written they are empty texts.
TEST_F(GameRulesTest, RulesMadeBeforeTheStringDatabaseWriteEmptyTexts)
{
    std::vector<std::uint8_t> bytes;
    {
        // Both the construction and the writing must happen while there is no string database, so
        // both stay inside this block. The bytes are declared outside it because the load comes
        // afterwards.
        TestSupport::ReplacedInstance<Core::StringDatabase> none(nullptr);
        const GameRulesData early;
        EXPECT_EQ(early.autosaveName, nullptr);
        bytes = cacheBytes(early);
    }
    GameRulesData loaded;
    ASSERT_TRUE(fromCacheBytes(bytes, loaded));
    EXPECT_EQ(loaded.autosaveName, intern(""));
    EXPECT_EQ(loaded.officeAsset, intern(""));
    // The rest of the record is unharmed by the unset texts and still holds the constructor's
    // speeds.
    EXPECT_EQ(loaded.gameSpeeds, (Speeds{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

// Versions 0 and 1 held the reputation factors as reals, and version 0 no autosave name; the
// writer no longer writes them, so their bytes are made from version 2's.
TEST_F(GameRulesTest, TheFirstVersionsHeldRealReputationFactorsAndNoAutosaveName)
{
    const GameRulesData sample = sampleRules();
    const std::vector<std::uint8_t> two = cacheBytes(sample, 2);
    // The array's count, 3, is part of the pattern, which ties the match to the start of the
    // stored array.
    const std::vector<std::uint8_t> integers =
        TestSupport::Bytes().u32(3).u32(0x11111111).u32(0x22222222).u32(0x33333333);
    const auto factors = std::search(two.begin(), two.end(), integers.begin(), integers.end());
    ASSERT_NE(factors, two.end());
    // A real takes the same four bytes as an integer, so the factors can be overwritten in place
    // and all later fields keep their offsets.
    const std::vector<std::uint8_t> reals =
        TestSupport::Bytes().u32(3).u32(bits(1.5f)).u32(bits(0.0015f)).u32(bits(-2.0f));
    std::vector<std::uint8_t> one = two;
    // The found iterator belongs to the other vector, so only its distance from the start is
    // carried over to the copy.
    std::copy(reals.begin(), reals.end(), one.begin() + (factors - two.begin()));
    one[0] = 1;

    GameRulesData fromOne;
    ASSERT_TRUE(fromCacheBytes(one, fromOne));
    // The loader turns the old reals into thousandths by the same rule as the text reader, so 1.5,
    // 0.0015 and -2 give the same three integers as in the RepFactor test above.
    EXPECT_EQ(fromOne.repFactor, (std::array<std::int32_t, 3>{1500, 1, -2000}));
    EXPECT_EQ(fromOne.autosaveName, sample.autosaveName);

    // The whole stored form of the name: a zero byte, the length 16, the 15 characters and the
    // ending zero. All of it has to go, since any byte left behind would be read as part of the
    // next field.
    const std::vector<std::uint8_t> name = TestSupport::Bytes().u8(0).u32(16).text("autosave-sample").u8(0);
    std::vector<std::uint8_t> zero = one;
    const auto stored = std::search(zero.begin(), zero.end(), name.begin(), name.end());
    ASSERT_NE(stored, zero.end());
    zero.erase(stored, stored + static_cast<std::ptrdiff_t>(name.size()));
    zero[0] = 0;
    GameRulesData fromZero;
    ASSERT_TRUE(fromCacheBytes(zero, fromZero));
    EXPECT_EQ(fromZero.autosaveName, intern(""));
    EXPECT_EQ(fromZero.repFactor, fromOne.repFactor);
    // A version 0 record also lacks everything added later, such as this value stored since
    // version 4.
    EXPECT_EQ(bits(fromZero.eventElq), bits(39.0f));
}

} // namespace
