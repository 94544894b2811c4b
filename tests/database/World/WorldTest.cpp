/*
 * Checks the world as a whole: what it writes when saved, what the two readers make of those
 * bytes, and how its settings, sites and towns keep each other up to date. Tests build a small
 * world, in part with townAt(), change it through its own methods and then look at bytes, change
 * words or a second world loaded from the first. Older save formats are imitated by cutting up the
 * bytes of the present one at the offsets below. Worlds held by a reference go through
 * destroyContents(), mostly by way of release(), before that reference is dropped.
 */
#include "database/Holder.h"
#include "database/LiveObjects.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "database/WorldSamples.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Database::Town;
using Database::TownSiteSet;
using Database::World;
using Serialization::LoadError;
using TestSupport::Bytes;

// Where the members of a default world's body begin in its saved bytes.
constexpr std::size_t kVersionByte = 4;
// These offsets hold only while the lists before them are empty; a world with entries there would
// push them back.
constexpr std::size_t kTrekBattles = 34;    // after the reference, body head and four lists
constexpr std::size_t kResearchSites = 82;  // after the lists, special record and four values
constexpr std::size_t kSiteSetBytes = 37;   // version byte, count 8, eight words
// The sites to research, the researched sites and the third sites lie end to end, at 82, 119 and
// 82 + 2 * 37 = 156.
constexpr std::size_t kThirdSites = kResearchSites + 2 * kSiteSetBytes;

class WorldTest : public RecordTest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // A count set by an earlier test in the same process stays in force, so m_sites takes the
        // one that really holds, which need not be 40.
        TownSiteSet::setSiteCount(40); // the first call of the process decides
        m_sites = TownSiteSet::siteCount();
    }

    // The bytes one field list adds when written on its own.
    template <class M>
    static std::vector<std::uint8_t> written(const M& member)
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        Serialization::FieldWriter(out).field(member);
        return bytes;
    }

    // Makes a town whose data part stands on the given site and lists it in the world. The site is
    // handed over with the data part before addTown(), so it is known when the town's site is
    // struck from the world's two research sets. The result is a further reference, which the
    // tests drop before they release the world.
    static Core::RefPtr<Town> townAt(World& world, std::uint32_t id, std::uint8_t site)
    {
        auto town = Core::makeRef<Town>();
        town->setId(id);
        auto data = Core::makeRef<Database::HideoutData>();
        town->attachData(&world, site, data.get());
        world.addTown(town.get());
        return town;
    }

    // Records refer to each other and back to the world, so dropping the outside reference alone
    // need not free them. destroyContents() undoes those links first, and the reference dropped
    // after it is then the world's last.
    static void release(Core::RefPtr<World>& world)
    {
        world->destroyContents();
        world.reset();
    }

    std::uint32_t m_sites = 0;
};

TEST_F(WorldTest, SavedWorldBeginsWithItsReferenceAndEmptyPartsHaveTheirSizes)
{
    auto world = Core::makeRef<World>();
    world->setId(1);
    const std::vector<std::uint8_t> bytes = save(*world);
    ASSERT_GT(bytes.size(), kThirdSites);
    EXPECT_EQ(TestSupport::hex({bytes.begin(), bytes.begin() + 9}), "76 42 40 18 04 01 00 00 31");
    EXPECT_EQ(TestSupport::hex(written(world->chronicle())), "00 00 00 00 00 00");
    EXPECT_EQ(TestSupport::hex(written(world->cells())), "00 00 00 00 00");
    // The three site sets, each behind its version byte with its count of eight words.
    for (std::size_t set = 0; set < 3; ++set) {
        const std::size_t at = kResearchSites + set * kSiteSetBytes;
        // Version 0, then the word count 8 as four bytes, low byte first; the 32 bytes of the
        // words follow.
        EXPECT_EQ(TestSupport::hex({bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 5)}),
                  "00 08 00 00 00");
    }
    // The settings flags, play time and campaign stage end the body.
    EXPECT_EQ(TestSupport::hex({bytes.end() - 9, bytes.end()}), "00 00 00 00 00 00 00 00 00");
    release(world);
}

TEST_F(WorldTest, InitializeSettingsClampsAndPlacesTheSettings)
{
    struct Case {
        std::uint32_t a;
        std::uint8_t b;
        std::uint32_t c;
        bool option;
        std::uint32_t flags;
        std::uint32_t difficulty;
    };
    // The flags are packed from the arguments: bit 0 is set for stage 1, a is limited to 2 and
    // goes to bits 1 and 2, c is limited to 2 and goes to bits 3 and 4, and option is bit 6. The
    // first case gives 1 + (2 << 1) + (1 << 3) + 0x40 = 0x4D. In the third, stage 2 leaves bit 0
    // clear and c = 3 becomes 2, so 2 + 16 = 0x12.
    const Case cases[] = {
        {5, 1, 1, true, 0x4D, 2},
        {0, 0, 0, false, 0x00, 0},
        {1, 2, 3, false, 0x12, 1},
        {2, 1, 7, false, 0x15, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        World world;
        // A cell from before, to show that initializeSettings() empties the list.
        world.cells().push_back({1, 2});
        world.initializeSettings({}, {1, 2, 3, 4, 5}, c.a, c.b, c.c, c.option);
        EXPECT_EQ(world.settingsFlags(), c.flags);
        EXPECT_EQ(world.difficulty(), c.difficulty);
        EXPECT_EQ(world.campaignStage(), c.b);
        EXPECT_TRUE(world.cells().empty());
        EXPECT_EQ(world.markerIndex().fiveValues()[4], 5u);
        EXPECT_EQ(world.markerIndex().markers().size(), m_sites);
    }
}

// Each call is cut to whole seconds by itself: 2.9 adds 2, and the lost 0.9 does not join the
// later 0.5 to make another second. Zero and negative times add nothing.
TEST_F(WorldTest, PlayTimeAddsWholePositiveSeconds)
{
    World world;
    world.addPlayTime(2.9f);
    EXPECT_EQ(world.playTime(), 2u);
    world.addPlayTime(-1.0f);
    world.addPlayTime(0.0f);
    world.addPlayTime(0.5f);
    EXPECT_EQ(world.playTime(), 2u);
    world.addPlayTime(100.0f);
    EXPECT_EQ(world.playTime(), 102u);
}

TEST_F(WorldTest, AddTownListsATownOnceAndClearsItsSite)
{
    auto world = Core::makeRef<World>();
    // Bits 0 to 7 are set in both sets, and the town stands on site 3, so 0xFF without 0x08 leaves
    // 0xF7.
    world->researchSites().setWord(0, 0xFF);
    world->researchedSites().setWord(0, 0xFF);
    Core::RefPtr<Town> town = townAt(*world, 2, 3);
    EXPECT_EQ(world->towns().size(), 1u);
    EXPECT_EQ(world->missionBlock().townWords, std::vector<std::uint32_t>{0});
    EXPECT_EQ(world->researchSites().word(0), 0xF7u);
    EXPECT_EQ(world->researchedSites().word(0), 0xF7u);
    EXPECT_EQ(world->markerIndex().changeWord(), World::kResearchSitesChanged | World::kResearchedSitesChanged);
    EXPECT_EQ(world->locationData().size(), 1u);

    // Cleared so that a second addTown() of the same town would show if it touched the sites
    // again; another entry in townWords would put the words out of step with the towns.
    world->markerIndex().clearChangeWord();
    world->addTown(town.get());
    EXPECT_EQ(world->towns().size(), 1u);
    EXPECT_EQ(world->missionBlock().townWords.size(), 1u);
    EXPECT_EQ(world->markerIndex().changeWord(), 0u);
    town->attachData(world.get(), 3, town->dataPart.get());
    EXPECT_EQ(world->locationData().size(), 1u) << "a data part is listed once";
    town.reset();
    release(world);
}

TEST_F(WorldTest, SitesAreMarkedUnmarkedAndCompletedUnlessATownHoldsThem)
{
    // m_sites serves as a site number beyond the range, so it must differ from the value that
    // stands for no site; otherwise two of the cases below would be the same.
    ASSERT_LT(m_sites + 1, World::kNoSite);
    auto world = Core::makeRef<World>();
    Core::RefPtr<Town> town = townAt(*world, 2, 3);
    world->researchedSites().set(5);
    world->markerIndex().clearChangeWord();

    struct Step {
        const char* what;
        void (World::*operation)(std::uint32_t);
        std::uint32_t site;
        bool research; // the site's research bit afterwards
        bool researched;
        std::uint32_t flags; // marker index change word afterwards
    };
    // The steps run in this order on one world and build on each other: site 7 is marked, marked
    // again and unmarked, and site 5 was researched beforehand. The research bit of the change
    // word does not prove that a site's bit changed: marking a site beyond the count or one
    // already marked raises it too. Unmarking a site that is not marked raises nothing.
    const Step steps[] = {
        {"occupied", &World::markSiteForResearch, 3, false, false, 0},
        {"researched", &World::markSiteForResearch, 5, false, true, 0},
        {"no site", &World::markSiteForResearch, 255, false, false, 0},
        {"beyond the sites", &World::markSiteForResearch, m_sites, false, false, World::kResearchSitesChanged},
        {"free", &World::markSiteForResearch, 7, true, false, World::kResearchSitesChanged},
        {"free again", &World::markSiteForResearch, 7, true, false, World::kResearchSitesChanged},
        {"unmark unmarked", &World::unmarkSiteForResearch, 8, false, false, 0},
        {"unmark", &World::unmarkSiteForResearch, 7, false, false, World::kResearchSitesChanged},
        {"complete unmarked", &World::completeSiteResearch, 9, false, true, World::kResearchedSitesChanged},
        {"complete researched", &World::completeSiteResearch, 5, false, true, 0},
        {"complete beyond", &World::completeSiteResearch, m_sites, false, false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        world->markerIndex().clearChangeWord();
        (world.get()->*step.operation)(step.site);
        EXPECT_EQ(world->researchSites().contains(step.site), step.research);
        EXPECT_EQ(world->researchedSites().contains(step.site), step.researched);
        EXPECT_EQ(world->markerIndex().changeWord(), step.flags);
    }

    // An occupied site with its research bit set (the town came later) loses the bit only.
    world->researchSites().setUnchecked(3);
    world->markerIndex().clearChangeWord();
    world->completeSiteResearch(3);
    EXPECT_FALSE(world->researchSites().contains(3));
    EXPECT_FALSE(world->researchedSites().contains(3));
    EXPECT_EQ(world->markerIndex().changeWord(), World::kResearchSitesChanged);

    world->markerIndex().clearChangeWord();
    world->markSiteForResearch(11);
    // The change word is not cleared between marking and completing, so it holds the bits of both
    // calls.
    world->completeSiteResearch(11);
    EXPECT_FALSE(world->researchSites().contains(11));
    EXPECT_TRUE(world->researchedSites().contains(11));
    EXPECT_EQ(world->markerIndex().changeWord(), World::kResearchSitesChanged | World::kResearchedSitesChanged);
    town.reset();
    release(world);
}

// Saving writes the periods as they are but leaves the list in memory stretched to 41: all but the
// last keep their place, the last moves to index 40 and the gap is filled with empty periods. Here
// 12 periods are written, 0 to 10 stay, 11 goes to 40, and 11 to 39 are empty. So the world is
// changed by being saved, and a second save is longer by 41 - 12 = 29 periods.
TEST_F(WorldTest, SavingNormalisesTheStatisticsWithoutChangingWhatIsWritten)
{
    World world;
    world.statistics().reset(11, 0);
    ASSERT_EQ(world.statistics().periods.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        world.statistics().periods[i].sums.sum = static_cast<std::uint32_t>(100 + i);
    }
    const std::vector<std::uint8_t> bytes = written(world.statistics());
    EXPECT_EQ(TestSupport::hex({bytes.begin(), bytes.begin() + 6}), "00 00 0C 00 00 00");
    const std::vector<Database::StatisticsPeriod>& periods = world.statistics().periods;
    ASSERT_EQ(periods.size(), 41u);
    EXPECT_EQ(periods[10].sums.sum, 110u);
    EXPECT_EQ(periods[40].sums.sum, 111u);
    for (std::size_t i = 11; i < 40; ++i) {
        EXPECT_EQ(periods[i], Database::StatisticsPeriod{}) << "period " << i;
    }
    EXPECT_EQ(written(world.statistics()).size(), bytes.size() + 29 * written(Database::StatisticsPeriod{}).size())
        << "41 periods are written next time";

    // A world saved and loaded before it held its periods keeps none.
    auto empty = Core::makeRef<World>();
    Core::RefPtr<World> loaded = loadChecked<World>(save(*empty));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(empty->statistics().periods.empty());
    EXPECT_TRUE(loaded->statistics().periods.empty());
    release(empty);
    release(loaded);
}

TEST_F(WorldTest, TheDefaultPriceCurveIsSavedAsTheMarkerIndexsFiveValuesAndComesBackOnLoad)
{
    using Curve = std::array<float, 5>;
    const Curve falling = {2.2f, 1.5f, 1.0f, 0.8f, 0.5f};
    const Curve flat = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    struct Case {
        const char* name;
        std::optional<Curve> set; // none: never set
        Curve loaded;
    };
    for (const Case& c : {Case{"set", falling, falling}, Case{"never set", std::nullopt, flat}}) {
        auto world = Core::makeRef<World>();
        if (c.set) {
            world->setDefaultPriceCurve(*c.set);
            // The floats are kept as their bit patterns in 32-bit integers, so nothing is rounded
            // on the way through a save.
            EXPECT_EQ(world->markerIndex().fiveValues()[0], std::bit_cast<std::uint32_t>(2.2f)) << c.name;
        }
        Core::RefPtr<World> loaded = loadChecked<World>(save(*world));
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->defaultPriceCurve(), c.loaded) << c.name;
        // This holds for the curve never set too: the flat curve that appears on load does not
        // alter what is saved.
        EXPECT_EQ(save(*loaded), save(*world)) << c.name;
        release(world);
        release(loaded);
    }

    // The five values a new world's settings give are its curve at once.
    World world;
    Database::TownMarkerIndex::FiveValues bits{};
    // initializeSettings() takes the same bit patterns, and defaultPriceCurve() must follow
    // without a save and load in between.
    std::transform(falling.begin(), falling.end(), bits.begin(), [](float f) { return std::bit_cast<std::uint32_t>(f); });
    world.initializeSettings({}, bits, 1, 0, 1, false);
    EXPECT_EQ(world.defaultPriceCurve(), falling);
}

TEST_F(WorldTest, LoadingTheStatisticsNormalisesThem)
{
    auto world = Core::makeRef<World>();
    // This leaves periods 0 to 2. The last of them is given the count 9, which loading moves from
    // index 2 to index 40, with an empty period left behind.
    world->statistics().reset(2, 0);
    world->statistics().periods[2].sums.count = 9;
    const std::vector<std::uint8_t> bytes = save(*world); // three periods written
    for (const bool checked : {true, false}) {
        Core::RefPtr<World> loaded = checked ? loadChecked<World>(bytes) : loadGameData<World>(bytes);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->statistics().periods.size(), 41u);
        EXPECT_EQ(loaded->statistics().periods[40].sums.count, 9u);
        EXPECT_EQ(loaded->statistics().periods[2], Database::StatisticsPeriod{});
        release(loaded);
    }
    release(world);
}


// The flag word lives in the research's third value: raising it keeps the other research bits
// and the saved layout, and a second raise changes nothing.
TEST_F(WorldTest, AStateFlagIsRaisedOnceInTheResearchFlagWord)
{
    auto world = Core::makeRef<World>();
    world->setId(1);
    // Another bit in the same word, which has to survive; with the flag's 0x20 it makes 0x30.
    world->research().valueC = 0x10;
    const std::size_t size = save(*world).size();
    EXPECT_TRUE(world->raiseStateFlag(World::kConvoySpeedsFlag));
    EXPECT_EQ(world->changeBits(), World::kChangeStateFlags);
    EXPECT_EQ(world->research().valueC, 0x30);
    world->clearChangeBits();
    EXPECT_FALSE(world->raiseStateFlag(World::kConvoySpeedsFlag));
    EXPECT_EQ(world->changeBits(), 0u) << "a flag already set changes nothing";

    const std::vector<std::uint8_t> bytes = save(*world);
    EXPECT_EQ(bytes.size(), size);
    Core::RefPtr<World> loaded = loadChecked<World>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->stateFlags(), 0x30);
    release(loaded);
    release(world);
}

// Older type versions, made from a saved version 4 world by taking out what they lacked.
TEST_F(WorldTest, OlderVersionsLoadWithTheirDefaults)
{
    // Used for the source of the version 4 bytes and again, for each case, for the world that the
    // older bytes should load into.
    const auto make = [](std::uint8_t campaignStage, bool thirdSet) {
        auto world = Core::makeRef<World>();
        world->setId(1);
        // Bit 0 of the flags stays set through initializeSettings(), although the source world is
        // given stage 0. So version 3 loads stage 0 from its own byte, while versions 2 and older
        // read stage 1 from this bit.
        world->setSettingsFlags(0x41);
        world->initializeSettings({}, {}, 0, campaignStage, 0, false);
        world->researchSites().setWord(0, 0x5);
        world->researchedSites().setWord(0, 0x9);
        if (thirdSet) {
            world->thirdSites().setWord(7, 3);
        }
        return world;
    };
    Core::RefPtr<World> current = make(0, true);
    const std::vector<std::uint8_t> v4 = save(*current);
    release(current);

    struct Case {
        std::uint8_t version;
        std::uint8_t campaignStage; // version 2 and older take it from bit 0 of the flags
        bool thirdSet;
    };
    // Version 3 lacks only the five bytes at kTrekBattles; version 2 also lacks the stage byte,
    // version 1 the third site set as well, and version 0 stores each of the other two sets as one
    // bare word.
    const Case cases[] = {{3, 0, true}, {2, 1, true}, {1, 1, false}, {0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        std::vector<std::uint8_t> bytes = v4;
        bytes[kVersionByte] = c.version;
        if (c.version < 2) {
            // The site sets are cut from the back towards the front, and the bytes at kTrekBattles
            // go last, so the version 4 offsets still hold at each cut. Taking those five bytes
            // out first would shift the sets.
            bytes.erase(bytes.begin() + kThirdSites, bytes.begin() + kThirdSites + kSiteSetBytes);
        }
        if (c.version == 0) {
            const Bytes words = Bytes().u32(0x5).u32(0x9);
            // Two sets of 37 bytes give way to two words, 8 bytes in all: sites 0 and 2, then
            // sites 0 and 3.
            bytes.erase(bytes.begin() + kResearchSites, bytes.begin() + kThirdSites);
            bytes.insert(bytes.begin() + kResearchSites, words.get().begin(), words.get().end());
        }
        if (c.version < 3) {
            bytes.pop_back();
        }
        bytes.erase(bytes.begin() + kTrekBattles, bytes.begin() + kTrekBattles + 5);

        Core::RefPtr<World> expected = make(c.campaignStage, c.thirdSet);
        const std::vector<std::uint8_t> expectedBytes = save(*expected);
        release(expected);
        for (const bool checked : {true, false}) {
            Core::RefPtr<World> loaded = checked ? loadChecked<World>(bytes) : loadGameData<World>(bytes);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->campaignStage(), c.campaignStage);
            EXPECT_FALSE(loaded->isRefused());
            EXPECT_FALSE(loaded->researchSites().isEmpty());
            EXPECT_EQ(save(*loaded), expectedBytes);
            if (c.version == 0) {
                EXPECT_EQ(loaded->researchSites().changedWords(), 1u) << "the word read is marked changed";
            }
            release(loaded);
        }
    }
}

TEST_F(WorldTest, NewerVersionIsRefusedAndReadAsNothing)
{
    auto world = Core::makeRef<World>();
    world->setId(1);
    // A value other than 0, so that a reader that took in the member anyway would be noticed
    // below.
    world->setWorldTime(77);
    std::vector<std::uint8_t> bytes = save(*world);
    release(world);
    bytes[kVersionByte] = 5;

    Core::RefPtr<World> checked;
    const Serialization::LoadResult result = loadChecked(bytes, checked);
    EXPECT_EQ(result.error(), LoadError::NewerVersion) << result.describe();
    // Reading stops right behind the version byte, which is at offset 4.
    EXPECT_EQ(result.offset(), 5u);
    EXPECT_FALSE(checked);

    // The game's own reader reads no member and flags the world as made by a newer version.
    Core::RefPtr<World> gameData = loadGameData<World>(bytes);
    ASSERT_TRUE(gameData);
    EXPECT_TRUE(gameData->isRefused());
    EXPECT_EQ(gameData->id(), 0u);
    EXPECT_EQ(gameData->worldTime(), 0u);
    release(gameData);
}

TEST_F(WorldTest, DestroyContentsFreesTheFixtureWorld)
{
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<World> world = WorldSamples::fixtureWorld();
        ASSERT_GT(live.count(), 100);
        world->destroyContents();
        EXPECT_TRUE(world->towns().empty());
        EXPECT_TRUE(world->traders().empty());
        EXPECT_TRUE(world->locationData().empty()) << "each location left the list as it came apart";
        EXPECT_TRUE(world->storms().empty());
        EXPECT_TRUE(world->flotsam().empty());
        EXPECT_TRUE(world->pirates().hideouts.empty());
        EXPECT_TRUE(world->missionBlock().missions.empty());
        EXPECT_TRUE(world->missionBlock().townWords.empty());
        EXPECT_FALSE(world->worldEvents().empty()) << "world events stay listed";
        EXPECT_FALSE(world->missionBlock().events.empty()) << "mission events stay listed";
        EXPECT_EQ(world->specialRecord(), nullptr);
        EXPECT_TRUE(world->chronicle().entries.empty());
        EXPECT_TRUE(world->cells().empty());
        // The events still listed hold no reference to the world either, so they are freed along
        // with it when the block ends.
        EXPECT_EQ(world->referenceCount(), 1u) << "nothing refers to the world any more";
    }
    EXPECT_EQ(live.count(), 0);
}

TEST_F(WorldTest, HideoutLeavesTheLocationListWhenDetached)
{
    auto world = Core::makeRef<World>();
    Core::RefPtr<Database::Hideout> first = TownSamples::hideout(world.get());
    Core::RefPtr<Database::Hideout> second = TownSamples::hideout(world.get());
    ASSERT_EQ(world->locationData().size(), 2u);
    EXPECT_EQ(world->locationData()[0].get(), first->dataPart.get());
    for (const auto& hideout : {first, second}) {
        Database::takeApart(hideout->dataPart->blockade.get()); // the sample convoy's cycle with its escort
    }
    // Only its own data part leaves the list, and the other one moves up to index 0.
    first->detachAll();
    ASSERT_EQ(world->locationData().size(), 1u);
    EXPECT_EQ(world->locationData()[0].get(), second->dataPart.get());
    second->detachAll();
    EXPECT_TRUE(world->locationData().empty());
    release(world);
}

TEST_F(WorldTest, StatusTypeIsActiveWithDifficultyAndMirroredInTheMarkers)
{
    struct Case {
        std::uint32_t difficulty;
        std::uint8_t type;
        std::uint32_t sticky;
        std::uint16_t markers;
    };
    // Type 10 leaves its marks only when the difficulty is above 0, and a town with kNoHarbour
    // gets the kind mark without the active one. Types 0 and 6 give a mark of their own, and for
    // type 6 a difficulty of 0 does not stand in the way.
    const Case cases[] = {
        {1, 10, 0, Town::kMarkerStatusActive | Town::kMarkerStatusKind2},
        {1, 10, Town::kNoHarbour, Town::kMarkerStatusKind2},
        {0, 10, 0, 0},
        {2, 0, 0, Town::kMarkerStatusType0},
        {0, 6, 0, Town::kMarkerStatusType6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto world = Core::makeRef<World>();
        world->initializeSettings({}, {}, c.difficulty, 0, 0, false);
        Core::RefPtr<Town> town = townAt(*world, 2, 3);
        // The sticky flags come first, since the marker checked below is worked out with them when
        // the type is set.
        town->setStickyFlags(c.sticky);
        town->setStatusType(c.type, 500);
        EXPECT_EQ(town->status.statusType, c.type);
        EXPECT_EQ(world->markerIndex().marker(3), c.markers);
        EXPECT_NE(town->changeBits() & Town::kStatusChanged, 0u);
        town.reset();
        release(world);
    }

    // This town has no world and so no markers to mirror its type into, and the 500 does not reach
    // its status.
    Town alone;
    alone.setStatusType(7, 500);
    EXPECT_EQ(alone.status.statusType, 7);
    EXPECT_EQ(alone.status.value, 0u) << "without a world only the weather code changes";
}

} // namespace
