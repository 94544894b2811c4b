// The music of each context over the null device's clock: when the sea battle's music starts,
// how the jingles and the theme take turns at sea, the region's track in a town and its
// parameter, and the town battle's music while the town's atmosphere goes on.
#include "SoundClient.h"

#include "client/Sound/MusicStates.h"

#include <string>

namespace {

using ClientTest::EventDefinition;

constexpr const char* kSeaTheme = "vl/sea/music/theme";
constexpr const char* kSeaJingles = "vl/sea/music/passive_jingles";
constexpr const char* kTownTheme = "vl/town/music/theme";
constexpr const char* kTownJingles = "vl/town/music/passive_jingles";
constexpr const char* kTownRegion = "vl/town/music/region";
constexpr const char* kTownBattle = "vl/town/music/battle";
constexpr const char* kBattleTheme = "vl/battle/music/theme";

std::string musicIni(const std::string& seaBattleDelay = "1", const std::string& seaDelay = "20")
{
    return "[Init]\nActivateSound = true\nTownCount = 1\n"
           "[MusicSea]\nDelay = " + seaDelay + "\nFadeIn = 2\nFadeOut = 1\nEventCount = 2\n"
           "Event0 = vl/sea/music/theme\nEvent1 = vl/sea/music/passive_jingles\n"
           "[MusicTown]\nDelay = 10\nFadeIn = 2\nFadeOut = 1\nEventCount = 3\nEvent0 = vl/town/music/theme\n"
           "Event1 = vl/town/music/passive_jingles\nEvent2 = vl/town/music/region\n"
           "[MusicTownBattle]\nDelay = 3\nFadeIn = 1\nFadeOut = 1\nEventCount = 2\n"
           "Event0 = vl/town/music/battle\nEvent1 = vl/town/music/theme\n"
           "[MusicSeaBattle]\nDelay = " + seaBattleDelay + "\nFadeIn = 1\nEventCount = 1\nEvent0 = vl/battle/music/theme\n"
           "[AtmoTown0]\nEventGroup = vl/town/atmo\nFadeIn = 1\nFadeOut = 1\nEventCount = 1\nEvent0 = vl/town/atmo/day\n";
}

// Jingles of 7 s that loop (or of 5 s once), a theme of 10 s, a region track of 6 s.
std::vector<EventDefinition> musicEvents(bool loopingJingles = true)
{
    return {{kSeaTheme, 10000, false},   {kSeaJingles, loopingJingles ? 7000u : 5000u, loopingJingles},
            {kTownTheme, 10000, false},  {kTownJingles, 7000, true},
            {kTownRegion, 6000, false},  {kTownBattle, 20000, false},
            {kBattleTheme, 4000, true},  {"vl/town/atmo/day", 1000, true}};
}

class MusicTest : public ClientTest::SoundClientFixture {};

TEST_F(MusicTest, TheSeaBattlesMusicStartsAfterItsDelayAndNeverWithANegativeOne)
{
    struct Case {
        const char* delay;
        int startUpdate; // the state update after entering that starts it; 0: never
    };
    for (const Case c : {Case{"-1", 0}, Case{"0", 2}, Case{"2", 4}}) {
        SCOPED_TRACE(c.delay);
        on(musicEvents(), musicIni(c.delay));
        ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextSeaBattle, 0));
        frame(); // the switch is noted
        frame(); // the battle's music state is entered
        ASSERT_EQ(musicKind(), Client::SoundState::kSeaBattle);
        int started = 0;
        for (int update = 1; update <= 10 && started == 0; ++update) {
            frame();
            if (plays(kBattleTheme)) {
                started = update;
            }
        }
        EXPECT_EQ(started, c.startUpdate);
        if (started != 0) {
            EXPECT_EQ(client.sound.getMusic()->fadeMode(), Client::SoundStateMachine::kFadeIn);
        }
    }
}

TEST_F(MusicTest, AtSeaTheJinglesComeFirstAndTheThemeAfterTheDelayOrAtTheJinglesEnd)
{
    struct Case {
        const char* what;
        bool loopingJingles;
        float themeAt; // seconds after the first state update, to the frame
    };
    // The delay of 20 s is up at the 21st second. Looping jingles of 7 s (started when the state
    // was entered, a second before) still play then: the theme waits for the end of the one
    // playing (at 27 s). Jingles of 5 s once are over by then: the theme starts at once.
    for (const Case c : {Case{"looping jingles", true, 27.0f}, Case{"jingles played out", false, 21.0f}}) {
        SCOPED_TRACE(c.what);
        on(musicEvents(c.loopingJingles), musicIni());
        ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextSeaMap, 0));
        frame();
        frame(); // entered: the jingles start, the theme waits
        EXPECT_TRUE(plays(kSeaJingles));
        EXPECT_FALSE(plays(kSeaTheme));
        float themeAt = 0.0f;
        for (int second = 0; second <= 40 && themeAt == 0.0f; ++second) {
            frame();
            if (plays(kSeaTheme)) {
                themeAt = static_cast<float>(second);
                EXPECT_FALSE(plays(kSeaJingles)) << "the jingles stop for the theme";
                EXPECT_EQ(client.sound.getMusic()->fadeMode(), Client::SoundStateMachine::kFadeIn);
            }
        }
        EXPECT_FLOAT_EQ(themeAt, c.themeAt);
    }
}

TEST_F(MusicTest, AfterTheSeaThemeTheJinglesReturnAtOnceAndTheThemeAfter75Seconds)
{
    on(musicEvents(false), musicIni("1", "2"));
    ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextSeaMap, 0));
    frames(2);
    frames(6); // the jingles (5 s) are over, the 2 s delay fired: the theme plays
    ASSERT_TRUE(plays(kSeaTheme));
    ASSERT_FALSE(plays(kSeaJingles));
    frames(10); // the theme (10 s) ends: no jingle plays, the jingles start again at once
    EXPECT_FALSE(plays(kSeaTheme));
    EXPECT_TRUE(plays(kSeaJingles));
    int themeAgain = 0;
    for (int second = 1; second <= 100 && themeAgain == 0; ++second) {
        frame();
        if (plays(kSeaTheme)) {
            themeAgain = second;
        }
    }
    EXPECT_GE(themeAgain, 75) << "the jingles play 75 s at least";
    EXPECT_LE(themeAgain, 77);
}

TEST_F(MusicTest, ATownPlaysItsRegionsTrackFirstWithTheRegionsParameter)
{
    auto town = Core::makeRef<Database::Town>();
    town->region = 3;
    client.states.observation().observeTown(town.get());
    on(musicEvents(), musicIni());
    ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextTown, 7));
    ASSERT_TRUE(framesUntilEntered(Client::SoundState::kTown));
    const auto* state = dynamic_cast<const Client::MusicTown*>(client.sound.getMusic()->currentState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->region(), 3);
    for (const char* path : {kTownTheme, kTownJingles, kTownRegion}) {
        EXPECT_FLOAT_EQ(parameter(path, "region"), 3.5f) << path;
    }
    EXPECT_TRUE(plays(kTownJingles));
    // After the 10 s delay the region's track follows at the end of the jingle playing then (14 s).
    float regionAt = 0.0f;
    for (int second = 1; second <= 20 && regionAt == 0.0f; ++second) {
        frame();
        if (plays(kTownRegion)) {
            regionAt = static_cast<float>(second);
        }
    }
    EXPECT_NEAR(regionAt, 14.0f, 1.0f);
    EXPECT_FALSE(plays(kTownTheme));
    EXPECT_FALSE(plays(kTownJingles));
    // The region's track (6 s) ends: jingles for 30 s, then the theme at the next jingle's end.
    frames(7);
    EXPECT_TRUE(plays(kTownJingles));
    EXPECT_FALSE(plays(kTownTheme));
    float themeAt = 0.0f;
    for (int second = 1; second <= 45 && themeAt == 0.0f; ++second) {
        frame();
        if (plays(kTownTheme)) {
            themeAt = static_cast<float>(second);
        }
    }
    EXPECT_GE(themeAt, 30.0f);
    EXPECT_LE(themeAt, 37.0f);
}

TEST_F(MusicTest, ATownBattleSwitchesTheMusicWhileTheTownsAtmosphereGoesOn)
{
    on(musicEvents(), musicIni());
    ASSERT_TRUE(client.sound.setSoundContext(Client::Sound::kContextTown, 2));
    ASSERT_TRUE(framesUntilEntered(Client::SoundState::kTown));
    frames(2);
    EXPECT_EQ(atmoKind(), Client::SoundState::kTown);
    EXPECT_TRUE(plays("vl/town/atmo/day"));

    EXPECT_FALSE(client.sound.setSoundContext(Client::Sound::kContextTownBattle, 2)) << "the atmosphere refuses";
    frames(4); // the town music fades out over 1 s and is dropped; the battle state is entered
    EXPECT_EQ(musicKind(), Client::SoundState::kTownBattle);
    EXPECT_EQ(atmoKind(), Client::SoundState::kTown);
    EXPECT_TRUE(plays("vl/town/atmo/day")) << "the atmosphere plays on";
    EXPECT_FALSE(plays(kTownBattle));
    // A delay of 3 s: the fifth update (4 s after the first) starts the battle music.
    EXPECT_EQ(framesUntilPlays(kTownBattle, 10), 5);
    EXPECT_EQ(client.sound.getMusic()->fadeMode(), Client::SoundStateMachine::kFadeIn);
    EXPECT_FALSE(plays(kTownTheme));
    // The battle music (20 s) ends; the town's theme starts when 30 s have passed since the first
    // update after (its timer's start): at the 32nd update.
    frames(20);
    EXPECT_FALSE(plays(kTownBattle));
    EXPECT_EQ(framesUntilPlays(kTownTheme, 40), 32);
}

} // namespace
