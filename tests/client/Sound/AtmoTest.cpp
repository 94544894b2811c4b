// The atmosphere: its events with the current town's season, the town observer's counts and
// mean positions of the buildings in view, the looping 3-D sound per building type that follows
// them, and that leaving a context stops only what the atmosphere itself started.
#include "SoundClient.h"

#include "client/Sound/TownObserver.h"
#include "database/TownMap/Building.h"
#include "sound/EventSystem/EventGroup.h"
#include "sound/EventSystem/EventSystem.h"
#include "sound/SoundSystem.h"
#include "support/RecordedReports.h"

#include <string>
#include <vector>

namespace {

using Client::TownObserver;
using ClientTest::EventDefinition;

// A building of the type whose footprint (12 x 12) is centred at (x, z).
Core::RefPtr<Database::Building> building(std::uint8_t type, float x, float z)
{
    auto made = Core::makeRef<Database::Building>();
    made->type = type;
    made->plot.setFromPoseDefault({x - 6.0f, z - 6.0f, 0.0f});
    return made;
}

TEST(TownObserverTest, TypesCountTheirBuildingsInViewAtTheirMeanPositionFromTheNextPass)
{
    TownObserver observer;
    const auto a = building(5, 10.0f, 4.0f);
    const auto b = building(5, 30.0f, 8.0f);
    const auto c = building(27, -2.0f, 0.0f);
    const auto see = [&](std::vector<const Database::Building*> records) {
        for (const Database::Building* record : records) {
            observer.addInput(record);
        }
        observer.update();
        EXPECT_TRUE(observer.input().empty()) << "the update empties its input";
    };
    see({a.get(), b.get(), c.get(), a.get()});
    EXPECT_FALSE(observer.isActive());
    EXPECT_EQ(observer.typeRecord(5).currentCount, 0) << "new buildings count from the next pass";
    see({a.get(), b.get(), c.get()});
    EXPECT_FALSE(observer.isActive()) << "it tracks them from this pass on";
    EXPECT_EQ(observer.trackedCount(), 3u) << "a building listed twice is one";
    const TownObserver::TypeRecord& ore = observer.typeRecord(5);
    EXPECT_EQ(ore.currentCount, 2);
    EXPECT_EQ(ore.previousCount, 0);
    EXPECT_TRUE(ore.valid);
    EXPECT_FLOAT_EQ(ore.position.x, 20.0f);
    EXPECT_FLOAT_EQ(ore.position.z, 6.0f);
    EXPECT_FLOAT_EQ(ore.position.y, 0.0f);
    EXPECT_EQ(observer.typeRecord(27).currentCount, 1);
    EXPECT_FLOAT_EQ(observer.typeRecord(27).position.x, -2.0f);

    // One of the two leaves the view: the type counts the other, placed where it is.
    see({a.get(), c.get()});
    EXPECT_TRUE(observer.isActive());
    EXPECT_EQ(ore.currentCount, 1);
    EXPECT_EQ(ore.previousCount, 2);
    EXPECT_FLOAT_EQ(ore.position.x, 10.0f);
    see({a.get(), c.get()});
    EXPECT_EQ(ore.currentCount, 1);
    EXPECT_EQ(observer.trackedCount(), 2u) << "the vanished building's entry went";

    // The last one leaves.
    see({c.get()});
    EXPECT_EQ(ore.currentCount, 0);
    EXPECT_EQ(ore.previousCount, 1);
    see({c.get()});
    EXPECT_EQ(ore.previousCount, 0);
    EXPECT_EQ(observer.typeRecord(27).currentCount, 1);

    // Nothing in view: the observer still tracks for one pass, then is no longer active.
    see({});
    EXPECT_TRUE(observer.isActive());
    see({});
    see({});
    EXPECT_FALSE(observer.isActive());
}

TEST(TownObserverTest, ARecordOfNoBuildingTypeIsReportedAndIgnoredAndThePoolGrows)
{
    TestSupport::RecordedReports reports;
    TownObserver observer;
    const auto none = building(50, 0.0f, 0.0f);
    observer.addInput(none.get());
    observer.update();
    EXPECT_TRUE(reports.said("ERROR: invalid data type in town observer found!\n"));
    EXPECT_TRUE(reports.said("Client::TownObserver::checkForNewBuildings"));
    EXPECT_EQ(TownObserver::kReportChannel, 8710u);

    std::vector<Core::RefPtr<Database::Building>> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(building(0, static_cast<float>(i) * 20.0f, 0.0f));
        observer.addInput(many.back().get());
    }
    observer.update();
    observer.update();
    EXPECT_EQ(observer.poolSize(), 40u) << "32 entries at the start, more on demand";
    EXPECT_EQ(observer.trackedCount(), 40u);
}

TEST(TownObserverTest, ThePositionKeyIsTheLow32BitsOfXTimes16384PlusZ)
{
    EXPECT_EQ(TownObserver::positionKey(1.0f, 2.0f), 16386u);
    EXPECT_EQ(TownObserver::positionKey(-1.0f, 0.0f), 0xFFFFC000u);
    EXPECT_EQ(TownObserver::positionKey(262145.0f, 0.0f), 16384u) << "2^32 drops out";
    // Beyond the integer range: the bound's key, no undefined conversion.
    EXPECT_EQ(TownObserver::positionKey(1.0e30f, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(TownObserver::positionKey(-1.0e30f, 0.0f), 0u);
}

constexpr const char* kOreLoop = "vl/town/buildings/oreLoop";
constexpr const char* kGuildLoop = "vl/town/buildings/guildLoop";
constexpr const char* kGuildInside = "vl/town/buildings/guildInsideLoop";
constexpr const char* kTownDay = "vl/town/atmo/day";
constexpr const char* kSeaWaves = "vl/sea/atmo/waves";
constexpr const char* kSeaJingles = "vl/sea/music/passive_jingles";

const char* kAtmoIni = "[Init]\nActivateSound = true\nTownCount = 1\n"
                       "[AtmoTown0]\nEventGroup = vl/town/atmo\nFadeIn = 1\nFadeOut = 1\nEventCount = 1\n"
                       "Event0 = vl/town/atmo/day\n"
                       "[AtmoSea]\nEventGroup = vl/sea/atmo\nFadeIn = 1\nFadeOut = 1\nEventCount = 1\n"
                       "Event0 = vl/sea/atmo/waves\n"
                       "[Buildings]\nOre = vl/town/buildings/oreLoop\nGuild = vl/town/buildings/guildLoop\n"
                       "[MusicSea]\nDelay = 30\nEventCount = 2\nEvent0 = vl/sea/music/theme\n"
                       "Event1 = vl/sea/music/passive_jingles\n";

class AtmoTest : public ClientTest::SoundClientFixture {
protected:
    void SetUp() override
    {
        on({{kOreLoop, 1000, true}, {kGuildLoop, 1000, true}, {kGuildInside, 1000, true}, {kTownDay, 1000, true},
            {kSeaWaves, 1000, true}, {"vl/sea/music/theme", 60000, false}, {kSeaJingles, 5000, true}},
           kAtmoIni);
    }
    // A frame in which the buildings are in view.
    void frameSeeing(const std::vector<const Database::Building*>& records)
    {
        for (const Database::Building* record : records) {
            client.sound.getAtmo()->townObserver().addInput(record);
        }
        frame();
    }
    Sound::Vector4 positionOf(const char* path)
    {
        Sound::Vector4 position;
        Sound::Vector4 velocity;
        Sound::Vector4 orientation;
        client.sound.getEvent(intern(path))->get3DAttributes(position, velocity, orientation);
        return position;
    }
};

TEST_F(AtmoTest, TheSeasonParameterTakesTheCurrentTownsSeasonPlusARandomQuarter)
{
    // The sea map without a current town: season 1.
    ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextSeaMap, 0));
    ASSERT_TRUE(framesUntilEntered(Client::SoundState::kSeaMap));
    EXPECT_TRUE(plays(kSeaWaves));
    EXPECT_EQ(client.sound.getSoundService()->eventSystem()->getGroup("vl/sea/atmo")->getState(),
              static_cast<int>(sndkit::kStateReady))
        << "the record's event group was loaded";
    float season = parameter(kSeaWaves, "season");
    EXPECT_GE(season, 0.25f);
    EXPECT_LE(season, 0.5f);
    EXPECT_EQ(client.sound.getAtmo()->fadeMode(), Client::SoundStateMachine::kFadeIn);

    // The current town's season changes: a new draw at its quarter.
    auto town = Core::makeRef<Database::Town>();
    town->status.byteA = 2;
    client.states.observation().observeTown(town.get());
    frame();
    season = parameter(kSeaWaves, "season");
    EXPECT_GE(season, 0.5f);
    EXPECT_LE(season, 0.75f);
    town->status.byteA = 0;
    frame();
    season = parameter(kSeaWaves, "season");
    EXPECT_GE(season, 0.0f);
    EXPECT_LE(season, 0.25f);
}

TEST_F(AtmoTest, EachBuildingTypeInViewHasOneLoopAtTheMeanPositionOfItsBuildings)
{
    ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextTown, 0));
    ASSERT_TRUE(framesUntilEntered(Client::SoundState::kTown));
    const auto left = building(5, 10.0f, 0.0f);
    const auto right = building(5, 30.0f, 0.0f);
    const auto guild = building(27, 50.0f, 40.0f);
    const auto farm = building(2, 0.0f, 0.0f); // a type without a loop
    const std::vector<const Database::Building*> all = {left.get(), right.get(), guild.get(), farm.get()};
    frameSeeing(all);
    EXPECT_FALSE(plays(kOreLoop)) << "seen from the next pass on";
    frameSeeing(all);
    EXPECT_TRUE(plays(kOreLoop));
    EXPECT_TRUE(plays(kGuildLoop));
    EXPECT_EQ(positionOf(kOreLoop), (Sound::Vector4{20.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(positionOf(kGuildLoop), (Sound::Vector4{50.0f, 0.0f, 40.0f, 0.0f}));
    EXPECT_TRUE(client.sound.getAtmo()->hasBuildingLoops());

    // One of the two ore buildings leaves: the loop plays on where the other one is.
    frameSeeing({left.get(), guild.get()});
    EXPECT_TRUE(plays(kOreLoop));
    EXPECT_EQ(positionOf(kOreLoop), (Sound::Vector4{10.0f, 0.0f, 0.0f, 0.0f}));
    frameSeeing({left.get(), guild.get()});
    EXPECT_TRUE(plays(kOreLoop));

    // The last one leaves: its loop stops; it starts again when one comes back.
    frameSeeing({guild.get()});
    EXPECT_FALSE(plays(kOreLoop));
    EXPECT_TRUE(plays(kGuildLoop));
    frameSeeing({guild.get(), right.get()});
    frameSeeing({guild.get(), right.get()});
    EXPECT_TRUE(plays(kOreLoop));
    EXPECT_EQ(positionOf(kOreLoop), (Sound::Vector4{30.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(AtmoTest, LeavingTheTownStopsOnlyWhatTheAtmosphereStarted)
{
    ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextTown, 0));
    ASSERT_TRUE(framesUntilEntered(Client::SoundState::kTown));
    const auto guild = building(27, 50.0f, 40.0f);
    frameSeeing({guild.get()});
    frameSeeing({guild.get()});
    ASSERT_TRUE(plays(kGuildLoop));
    ASSERT_TRUE(plays(kTownDay));
    // The guild's screen is open: its interior loop plays.
    const Core::RefPtr<Sound::Event> inside = client.sound.getEvent(intern(kGuildInside));
    ASSERT_TRUE(inside);
    client.sound.startEvent(inside.get());

    // To the sea: the town's atmosphere fades out, the sea's comes; the music (which has nothing
    // for the town here) is at sea at once and starts its jingles.
    ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextSeaMap, 0));
    for (int i = 0; i < 6; ++i) {
        frame();
    }
    EXPECT_EQ(atmoKind(), Client::SoundState::kSeaMap);
    EXPECT_FALSE(plays(kTownDay)) << "the town's ambience went with its state";
    EXPECT_FALSE(plays(kGuildLoop)) << "the building loops stop outside the town";
    EXPECT_FALSE(client.sound.getAtmo()->hasBuildingLoops());
    EXPECT_TRUE(plays(kSeaWaves));
    EXPECT_TRUE(plays(kSeaJingles)) << "the music's fresh events play on";
    EXPECT_TRUE(inside->isPlaying()) << "so does the guild's interior loop";
    EXPECT_TRUE(plays(kGuildInside));
}

} // namespace
