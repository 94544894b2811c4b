// The sound data of "/ini/sound.ini": sound on only for "true", the channel limits in C notation
// and their widths, the atmosphere, building and music records, the speech lists with their
// numbering rules, the rival table and the paths cut at a carriage return.
#include "client/Sound/SoundDataMgr.h"
#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Client::SoundDataMgr;

// Each test parses a small ini text with a new SoundDataMgr and checks the public fields it fills.
// Paths come back as C strings, and EXPECT_EQ on two of those compares addresses, so the expected
// side goes through intern() or interned() to get the pointer the same string database hands out.
// EXPECT_STREQ is used where the empty text is expected, because it compares characters and also
// tells "" from a null pointer. That difference matters throughout: some missing entries are null
// and others are the empty text, and the tests fix which is which.
class SoundDataMgrTest : public ::testing::Test {
protected:
    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }
    // Comparing two vectors of C strings compares their pointers one by one, so a list built here
    // matches only with the same length, the same order and interned pointers on both sides.
    static std::vector<const char*> interned(std::initializer_list<const char*> texts)
    {
        std::vector<const char*> out;
        for (const char* text : texts) {
            out.push_back(intern(text));
        }
        return out;
    }
    // The town count passed here sizes the town hints. It is separate from TownCount in the text,
    // which sizes the atmosphere records.
    Core::RefPtr<SoundDataMgr> read(const std::string& text, std::size_t towns = 0)
    {
        auto data = Core::makeRef<SoundDataMgr>();
        data->read(text, towns);
        return data;
    }

    // The test framework builds a new fixture object for every test, so this member is constructed
    // before each test body and destroyed after it, when the body's own data has already been
    // released.
    TestSupport::FreshSingletons singletons;
};

TEST_F(SoundDataMgrTest, OnlyTrueTurnsTheSoundOnAndWithoutTheKeyNoOtherInitKeyIsRead)
{
    struct Case {
        const char* text;
        bool on;
        std::int16_t channels;
    };
    // The comparison is exact, so "True", "TRUE" and "1" all leave the sound off. The channel
    // count tells the two kinds of "off" apart: with a wrong value the key is still present and 64
    // is read, but with the key missing, or in another section, the 64 is skipped and the field
    // stays 0.
    const Case cases[] = {
        {"[Init]\nActivateSound = true\nMaxVirtualChannels = 64\n", true, 64},
        {"[Init]\nActivateSound = True\nMaxVirtualChannels = 64\n", false, 64},
        {"[Init]\nActivateSound = 1\nMaxVirtualChannels = 64\n", false, 64},
        {"[Init]\nActivateSound = TRUE\n", false, 0},
        {"[Init]\nMaxVirtualChannels = 64\n", false, 0},
        {"[Other]\nActivateSound = true\n", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const auto data = read(c.text);
        EXPECT_EQ(data->init.activateSound, c.on) << c.text;
        EXPECT_EQ(data->init.maxVirtualChannels, c.channels) << c.text;
        // None of the texts names a project, so this must be the empty text even for empty input;
        // a null pointer would fail.
        EXPECT_STREQ(data->init.project, "") << c.text;
    }
}

TEST_F(SoundDataMgrTest, InitNumbersAreUnsignedInCNotationCutToTheirWidths)
{
    // Each number tries one rule of the conversion: a decimal too big for its field, a
    // hexadecimal, an octal, another overflow in a narrower field, and a word that is no number.
    const auto data = read("[Init]\nActivateSound = true\nProject = vl.fev\nMediaPath = /sound/\nTownCount = 2\n"
                           "MaxVirtualChannels = 70000\nMin2DSoftwareChannels = 0x10\nMax2DSoftwareChannels = 010\n"
                           "Min3DHardwareChannels = 300\nMax3DHardwareChannels = many\n");
    EXPECT_EQ(data->init.project, intern("vl.fev"));
    EXPECT_EQ(data->init.mediaPath, intern("/sound/"));
    EXPECT_EQ(data->init.townCount, 2);
    // The field has 16 bits and keeps the low part of the number: 70000 - 65536 = 4464.
    EXPECT_EQ(data->init.maxVirtualChannels, 70000 - 65536);
    EXPECT_EQ(data->init.min2DSoftwareChannels, 16);
    EXPECT_EQ(data->init.max2DSoftwareChannels, 8);
    // This field is narrower, with 8 bits: 300 - 256 = 44 is left.
    EXPECT_EQ(data->init.min3DHardwareChannels, 300 - 256);
    EXPECT_EQ(data->init.max3DHardwareChannels, 0) << "not a number";
    // The records are there although the text has no [AtmoTown] section and read() was given 0
    // towns: TownCount alone decides their number.
    EXPECT_EQ(data->atmoTowns.size(), 2u);
}

TEST_F(SoundDataMgrTest, AtmosphereRecordsKeepTheEventsThatExistInOrder)
{
    // Of the four towns, 0 is complete, 1 and 2 have no section, and 3 has a group name of a
    // single character. The sea has a count of 3 but only Event1 inside that range.
    const auto data = read("[Init]\nActivateSound = true\nTownCount = 4\n"
                           "[AtmoTown0]\nEventGroup = vl/town/atmo\nFadeIn = 2.5\nFadeOut = 1\nEventCount = 2\n"
                           "Event0 = vl/town/atmo/day\nEvent1 = vl/town/atmo/bells\n"
                           "[AtmoTown3]\nEventGroup = a\nFadeIn = 3\nEventCount = 1\nEvent0 = vl/town/atmo/day\n"
                           "[AtmoSea]\nFadeIn = 4\nEventGroup = vl/sea/atmo\nEventCount = 3\nEvent1 = vl/sea/atmo/wind\n"
                           "Event5 = vl/sea/atmo/far\n");
    ASSERT_EQ(data->atmoTowns.size(), 4u);
    const SoundDataMgr::AtmoRecord& town = data->atmoTowns[0];
    EXPECT_EQ(town.eventGroup, intern("vl/town/atmo"));
    EXPECT_FLOAT_EQ(town.fadeIn, 2.5f);
    EXPECT_FLOAT_EQ(town.fadeOut, 1.0f);
    EXPECT_EQ(town.events, interned({"vl/town/atmo/day", "vl/town/atmo/bells"}));
    // The hashes run parallel to the events: place i in one list belongs to place i in the other,
    // and each is hashed from the path with seed 0.
    EXPECT_EQ(town.eventHashes, (std::vector<std::uint32_t>{Core::hashString(0, "vl/town/atmo/day"),
                                                             Core::hashString(0, "vl/town/atmo/bells")}));
    // Town 3 does give a FadeIn and an existing event, yet neither is taken: a group name that is
    // too short makes the whole section count as absent.
    for (const std::size_t empty : {std::size_t(1), std::size_t(3)}) {
        const SoundDataMgr::AtmoRecord& record = data->atmoTowns[empty];
        EXPECT_EQ(record.eventGroup, nullptr) << "a group of one character (or none) leaves the record empty";
        EXPECT_EQ(record.fadeIn, 0.0f);
        EXPECT_TRUE(record.events.empty());
    }
    // Event0 and Event2 are missing and leave no gap, so the wind is at place 0 of the list
    // although its key is Event1.
    EXPECT_EQ(data->atmoSea.events, interned({"vl/sea/atmo/wind"})) << "Event5 lies beyond the count";
    EXPECT_TRUE(data->atmoBattle.events.empty());
    // Unlike a town's record, which has a null group when it is left empty, the battle's record
    // has the empty text. Code that reads a group has to cope with both.
    EXPECT_STREQ(data->atmoBattle.eventGroup, "") << "a missing text is the empty text";
}

TEST_F(SoundDataMgrTest, MusicRecordsFollowTheirCountsAndTheAllOnesCountMeansNone)
{
    // The text has no [Init] section at all, and the music is still read: a missing ActivateSound
    // holds back the keys of [Init] only.
    const auto data = read("[MusicSea]\nDelay = 20\nFadeIn = 4\nFadeOut = 3\nEventCount = 3\n"
                           "Event0 = vl/sea/music/theme\nEvent2 = vl/sea/music/passive_jingles\n"
                           "[MusicTown]\nEventCount = 4294967295\nEvent0 = vl/town/music/theme\n"
                           "[MusicMenu]\nEvent0 = vl/menu/music/theme\n"
                           "[MusicSeaBattle]\nDelay = -1\nEventCount = 0x1\nEvent0 = vl/battle/music/theme\n");
    // All the records exist whatever sections the text has, which makes the indexing by record
    // constant below valid.
    ASSERT_EQ(data->music.size(), SoundDataMgr::kMusicRecordCount);
    const SoundDataMgr::MusicRecord& sea = data->music[SoundDataMgr::kMusicSea];
    EXPECT_FLOAT_EQ(sea.delay, 20.0f);
    EXPECT_FLOAT_EQ(sea.fadeIn, 4.0f);
    EXPECT_FLOAT_EQ(sea.fadeOut, 3.0f);
    EXPECT_EQ(sea.events, interned({"vl/sea/music/theme", "vl/sea/music/passive_jingles"}));
    // Event1 is missing, so the jingles of Event2 move up to place 1, and their hash moves with
    // them. A place in the list is therefore not the number in the key.
    EXPECT_EQ(sea.eventHashes[1], Core::hashString(0, "vl/sea/music/passive_jingles"));
    // 4294967295 is 2^32 - 1, all 32 bits set. It is read as no events, even though Event0 is
    // present, and not as a count to loop up to.
    EXPECT_TRUE(data->music[SoundDataMgr::kMusicTown].events.empty()) << "all ones";
    EXPECT_TRUE(data->music[SoundDataMgr::kMusicMenu].events.empty()) << "no EventCount";
    EXPECT_EQ(data->music[SoundDataMgr::kMusicSeaBattle].events, interned({"vl/battle/music/theme"}));
    // The negative delay has to survive as it is. MusicTest shows its use: with -1 the sea
    // battle's music does not start.
    EXPECT_FLOAT_EQ(data->music[SoundDataMgr::kMusicSeaBattle].delay, -1.0f);
    EXPECT_TRUE(data->music[SoundDataMgr::kMusicTownBattle].events.empty());
}

TEST_F(SoundDataMgrTest, BuildingKeysSitAtTheDatabasesBuildingCodes)
{
    std::string text = "[Buildings]\nDefault = vl/town/buildings/build\nEventGroup = vl/town/buildings\nGroupIndex = 3\n";
    // The keys are appended to the [Buildings] section opened above. Each path ends in its own
    // key, so the path found at a code tells which key filled it.
    for (const char* key : {"Wood", "Monument", "Chapel", "Square", "Gate", "FortifiedTowerWall", "Wall", "Office",
                            "Housing"}) {
        text += std::string(key) + " = vl/town/buildings/" + key + "\n";
    }
    const auto data = read(text);
    ASSERT_EQ(data->buildingEvents.size(), 50u);
    EXPECT_EQ(data->defaultBuildingEvent, intern("vl/town/buildings/build"));
    EXPECT_EQ(data->buildingEventGroup, intern("vl/town/buildings"));
    EXPECT_EQ(data->buildingGroupIndex, 3);
    struct Case {
        std::size_t code;
        const char* path;
    };
    // FortifiedTowerWall fills two codes, 44 and 45. Codes 31, 33, 43 and 48 lie between filled
    // ones and must stay null, which would expose a table shifted by one.
    const Case cases[] = {
        {0, "vl/town/buildings/Wood"},     {30, "vl/town/buildings/Monument"}, {31, nullptr},
        {33, nullptr},                     {34, "vl/town/buildings/Chapel"},   {37, "vl/town/buildings/Square"},
        {41, "vl/town/buildings/Gate"},    {43, nullptr},                      {44, "vl/town/buildings/FortifiedTowerWall"},
        {45, "vl/town/buildings/FortifiedTowerWall"},                          {46, "vl/town/buildings/Wall"},
        {47, "vl/town/buildings/Office"},  {48, nullptr},                      {49, "vl/town/buildings/Housing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data->buildingEvents[c.code], c.path != nullptr ? intern(c.path) : nullptr) << "code " << c.code;
        // A code without an event has hash 0, in step with its null path.
        EXPECT_EQ(data->buildingEventHashes[c.code], c.path != nullptr ? Core::hashString(0, c.path) : 0u)
            << "code " << c.code;
    }
}

TEST_F(SoundDataMgrTest, SpeechListsKeepTheirPlacesOrStopAtTheFirstGap)
{
    // The texts leave gaps on purpose: campaign 02 and tutorial 00 are missing, special event 07
    // is past the count of 5, and most hints are absent. The 2 at the end is the number of towns
    // for the hints.
    const auto data = read("[Advisor]\nNotification = vl/video/voices/advisor/notification\n"
                           "HintTown00_0 = vl/hints/0_0\nHintTown01_3 = vl/hints/1_3\n"
                           "Campaign00 = vl/c/0\nCampaign01 = vl/c/1\nCampaign03 = vl/c/3\nTip00 = vl/tip/0\n"
                           "[Events]\nNumEvents = 5\nEvent03 = vl/video/voices/events/03\nSpecialEvent07 = vl/s/7\n"
                           "[Tutorial]\nTutorial01 = vl/t/1\n"
                           "[Videos]\nCredits = vl/video/voices/credits\n"
                           "[Rival]\nRival7_K15 = vl/rivals/7_15\nRival0_K00 = vl/rivals/0_0\n",
                           2);
    EXPECT_EQ(data->notification, intern("vl/video/voices/advisor/notification"));
    EXPECT_STREQ(data->hintConvoy, "");
    // Each town has four hints, so two towns make 8 places, and hint 3 of town 1 is at 1 * 4 + 3 =
    // 7. Missing hints keep their place as the empty text, since the place is worked out from town
    // and hint.
    ASSERT_EQ(data->townHints.size(), 8u);
    EXPECT_EQ(data->townHints[0], intern("vl/hints/0_0"));
    EXPECT_EQ(data->townHints[7], intern("vl/hints/1_3"));
    EXPECT_STREQ(data->townHints[1], "");
    // Campaign03 is lost although it is in the text, because the search ends at the missing 02.
    EXPECT_EQ(data->campaignSpeech, interned({"vl/c/0", "vl/c/1"})) << "read until the first missing key";
    EXPECT_EQ(data->tipSpeech, interned({"vl/tip/0"}));
    EXPECT_TRUE(data->scenarioSpeech.empty());
    EXPECT_TRUE(data->tutorialSpeech.empty()) << "Tutorial00 is missing";
    // NumEvents fixes the size at 5, and a missing event keeps its place as a null pointer, not as
    // the empty text that a missing hint gets.
    EXPECT_EQ(data->eventSpeech, (std::vector<const char*>{nullptr, nullptr, nullptr,
                                                           intern("vl/video/voices/events/03"), nullptr}));
    EXPECT_EQ(data->specialEventSpeech, std::vector<const char*>(5, nullptr)) << "index 7 lies beyond NumEvents";
    EXPECT_EQ(data->credits, intern("vl/video/voices/credits"));
    EXPECT_STREQ(data->boot, "");

    EXPECT_EQ(data->rivalEvent(7, 15), intern("vl/rivals/7_15"));
    EXPECT_EQ(data->rivalEvent(0, 0), intern("vl/rivals/0_0"));
    EXPECT_STREQ(data->rivalEvent(3, 4), "") << "a missing key is the empty text";
    // The table has 8 rivals with 16 keys each. Both indices need their own check: rival 0 with
    // key 16 would give 16 in a flat table of 128, which is in range but would belong to another
    // rival. Out of range gives null, while a missing key gives the empty text.
    for (const auto& [rival, key] : {std::pair{8, 0}, std::pair{0, 16}, std::pair{-1, 0}, std::pair{0, -1}}) {
        EXPECT_EQ(data->rivalEvent(rival, key), nullptr) << rival << ", " << key;
    }
}

TEST_F(SoundDataMgrTest, APathEndsAtItsFirstCarriageReturn)
{
    // Every line ends in a carriage return and a line feed, so the values carry a trailing
    // carriage return; the count must still be read as 1. The notification has one in the middle
    // as well, and everything after it is dropped.
    const auto data = read("[MusicMenu]\r\nEventCount = 1\r\nEvent0 = vl/gui/menu/bell\r\n"
                           "[Advisor]\r\nNotification = vl/a\rb\r\n");
    ASSERT_EQ(data->music[SoundDataMgr::kMusicMenu].events.size(), 1u);
    EXPECT_EQ(data->music[SoundDataMgr::kMusicMenu].events[0], intern("vl/gui/menu/bell"));
    // The hash must be taken from the path after the cut; a hash that included the carriage return
    // would not match the one of the plain path.
    EXPECT_EQ(data->music[SoundDataMgr::kMusicMenu].eventHashes[0], Core::hashString(0, "vl/gui/menu/bell"));
    EXPECT_EQ(data->notification, intern("vl/a"));
}

TEST_F(SoundDataMgrTest, WithoutTheFileEveryFieldHasItsDefault)
{
    auto data = Core::makeRef<SoundDataMgr>();
    // The argument is the number of towns. It still sizes the hints, 3 * 4 = 12, while the
    // atmosphere records stay empty because their number comes from TownCount in the file.
    data->load(3); // no file tree: no file
    EXPECT_FALSE(data->init.activateSound);
    EXPECT_TRUE(data->atmoTowns.empty());
    EXPECT_EQ(data->music.size(), SoundDataMgr::kMusicRecordCount);
    EXPECT_EQ(data->buildingEvents, std::vector<const char*>(50, nullptr));
    EXPECT_EQ(data->townHints.size(), 12u);
    // 8 rivals with 16 keys each: the table has its full size without a file, so a look-up within
    // the limits finds a place.
    EXPECT_EQ(data->rivalSpeech.size(), 128u);
    EXPECT_TRUE(data->eventSpeech.empty());
}

} // namespace
