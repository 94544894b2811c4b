// The binary client configuration: its stored form, reading it back (also older versions), the
// look-ups over the record, and the refusal of damaged files.
#include "ClientConfigDoubles.h"
#include "ClientConfigFixture.h"

#include "client/ClientConfig.h"
#include "client/ClientConfigData.h"
#include "client/View/ViewMatrixParameter.h"
#include "client/View/ViewVectorParameter.h"
#include "core/RefPtr.h"
#include "render/BaseParameter.h"
#include "render/DeviceObjects/StateSet.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/TypeLibrary.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::ClientConfig;
using Client::ClientConfigData;
using ClientTest::ClientConfigFixture;
using ClientTest::fatalReportOf;
using Serialization::ArchiveReference;
using Serialization::TypeLibrary;
using TestSupport::Bytes;

// The knobs of a hand-written version-0 file that break it.
struct FileFaults {
    // The defaults give a file that loads. A test changes one member, so a refusal can be put down
    // to that member alone.
    std::uint32_t stateSetKey = TypeLibrary::keyOf("Render::StateSet");
    // Stored objects are numbered from 1 as they first appear: the state set is 1, the parameter
    // 2, the curve 3, the set 4 and its setting 5.
    std::uint32_t stateSetReference = ArchiveReference::object(1);
    // Only the stored count follows this value. The file holds one projectile text whatever the
    // count says.
    std::uint32_t projectileCount = 1;
    // This and the clip count also drive the loops that write the texts. Nine rivals therefore
    // come with the bytes for nine, and a refusal must come from the number itself, not from
    // running out of data.
    std::uint32_t rivals = 8;
    std::uint32_t clips = 2;
};

// A clientdata file of version 0 written field by field as the format gives it: a context
// parameter "g_sun" bound by the set "set_sea_map" to the curve "year", a colour block of
// version 0, and no field a later version added.
std::vector<std::uint8_t> versionZeroFile(const FileFaults& faults = {})
{
    // The format has no field names, so the order of the writes below is the format. Moving one
    // shifts the meaning of all bytes after it.
    Bytes b;
    const auto f32 = [&](float value) { b.u32(std::bit_cast<std::uint32_t>(value)); };
    // text: u32 length + 1, then the characters and the terminator when not empty.
    const auto text = [&](const std::string& s) {
        // The length counts the terminator: "ball" is stored as 5, four characters and a zero. An
        // empty text is stored as the length 1 alone, with no terminator after it.
        b.u32(static_cast<std::uint32_t>(s.size() + 1));
        if (!s.empty()) {
            b.text(s).u8(0);
        }
    };
    const auto mText = [&](const std::string& s) {
        // A byte 0 goes before the text. Most nested values in this file have such a leading byte
        // of their own.
        b.u8(0);
        text(s);
    };
    const auto name = [&](const std::string& s) {
        // Names of objects have the leading byte too, but the characters and the terminator are
        // written without the special case for empty text. The names passed here are not empty.
        b.u8(0).u32(static_cast<std::uint32_t>(s.size() + 1)).text(s).u8(0);
    };
    // A citizen kind: m, text asset, f32 speed, f32 delta, s16 offset.
    const auto citizen = [&](const std::string& asset, float speed, float delta, std::int16_t offset) {
        mText(asset);
        f32(speed);
        f32(delta);
        // The signed offset is stored as its two's complement bits: -2 becomes 0xFFFE and must be
        // read back as -2.
        b.u16(static_cast<std::uint16_t>(offset));
    };
    const auto citizens = [&](std::initializer_list<std::string> assets) {
        // An array is a byte 0, a count and then the elements. Each citizen element has a byte of
        // its own before its asset.
        b.u8(0).u32(static_cast<std::uint32_t>(assets.size()));
        for (const std::string& asset : assets) {
            b.u8(0);
            citizen(asset, 1.5f, 0.25f, -2);
        }
    };
    const auto texts = [&](std::initializer_list<std::string> list) {
        // Here the elements are texts that already bring their leading byte through mText, so none
        // is added in the loop.
        b.u8(0).u32(static_cast<std::uint32_t>(list.size()));
        for (const std::string& s : list) {
            mText(s);
        }
    };

    b.u8(0); // file version
    // The state set with one view vector parameter.
    b.u8(0).u32(faults.stateSetKey).u8(0).u32(faults.stateSetReference);
    // The parameter count follows, then the one parameter with its type key and its object number
    // 2. The settings below refer back to that number.
    b.u32(1).u32(TypeLibrary::keyOf("ViewVectorParameter")).u8(0).u32(ArchiveReference::object(2));
    b.u8(0);
    name("g_sun");
    b.u8(0);
    // The four components differ, so a swapped order would show. The load test checks y, which is
    // -1.
    f32(0.25f), f32(-1.0f), f32(0.5f), f32(0.0f);
    // One curve of two samples.
    b.u8(0).u32(1).u32(TypeLibrary::keyOf("TimeData")).u8(0).u32(ArchiveReference::object(3));
    name("year");
    // Times and values are two separate arrays with a count each, both 2 here. Each value has a
    // leading byte, the plain time floats have none.
    b.u8(0).u32(2);
    f32(0.0f), f32(0.5f);
    b.u8(0).u32(2);
    b.u8(0), f32(1), f32(2), f32(3), f32(4);
    b.u8(0), f32(5), f32(6), f32(7), f32(8);
    // One parameter set with one setting.
    b.u8(0).u32(1).u32(TypeLibrary::keyOf("ParameterSet")).u8(0).u32(ArchiveReference::object(4));
    name("set_sea_map");
    b.u8(0).u32(1).u32(TypeLibrary::keyOf("ParameterSetting")).u8(0).u32(ArchiveReference::object(5));
    // Objects 2 and 3 have been stored already, so only type key and reference are written, with
    // no contents after them. This is how the reader ends up with shared objects, not copies.
    b.u8(0).u32(TypeLibrary::keyOf("ViewVectorParameter")).u8(0).u32(ArchiveReference::object(2));
    b.u8(0).u32(TypeLibrary::keyOf("TimeData")).u8(0).u32(ArchiveReference::object(3));

    mText("quay");
    // The count can be falsified by the test, while exactly one text follows in any case.
    b.u8(0).u32(faults.projectileCount);
    mText("ball");
    // Soldier and ram follow the projectiles directly. Version 0 has no trek assets here, and the
    // load test expects them to be empty.
    mText("soldier");
    mText("ram");
    citizens({"poor"});
    citizens({"wealthy_a", "wealthy_b"});
    // The empty third list belongs to the children. It still needs its byte and count, because the
    // list of special citizens comes after it.
    citizens({});
    citizens({"priest"});
    b.u8(0);
    citizen("rat", 2.0f, 0.5f, 1);
    b.u8(0);
    citizen("ratcatcher", 1.0f, 0.0f, 0);
    b.u8(0);
    // The dog is the last animal in version 0. There is no pig, so the reader has to fill it from
    // the dog and from the quota that follows.
    citizen("dog", 1.25f, 0.125f, 3);
    f32(0.04f);
    // One route: the array header, the byte of the element and the four raw bytes for from, to,
    // special citizen and padding.
    b.u8(0).u32(1).u8(0).raw({24, 27, 0, 0});
    // The second float is the citizen maximum, the fourth the special share and the sixth the
    // market share. No float is written for the children's share, which therefore falls back to
    // 0.1 on loading.
    f32(1.0f), f32(400.0f), f32(0.08f), f32(0.05f), f32(0.03f), f32(0.35f);
    // Three single bytes, the last of which is the maximum of beggars, 12.
    b.raw({2, 4, 12});
    // Version 0 stores one road value only. It becomes the width scale of town roads, while land
    // routes and both borders get defaults.
    f32(6.0f);
    mText("advisor");
    mText("credits");
    texts({"event0", ""});
    texts({"", "special1"});
    b.u32(faults.rivals);
    for (std::uint32_t rival = 0; rival < faults.rivals; ++rival) {
        b.u32(faults.clips);
        for (std::uint32_t clip = 0; clip < faults.clips; ++clip) {
            // A single text among all the clips shows whether rival and clip are read in the right
            // nesting: it must turn up at rival 2, clip 1, and nowhere else.
            mText(rival == 2 && clip == 1 ? "rival2_leave" : "");
        }
    }
    texts({"campaign0"});
    texts({});
    // The critter's name is stored differently from the other names: its length is the plain 4,
    // and no terminator follows before the value.
    b.u8(0).u32(1).u8(0).u8(0).u32(4).text("gull").u32(0x00030001);
    b.u8(0); // colour block version 0: the first eight colours
    for (int color = 0; color < 8; ++color) {
        // Red rises by 0.125 per colour, so each of the eight can be recognised: the last has
        // 0.125 * 7 = 0.875.
        b.u8(0), f32(0.125f * static_cast<float>(color)), f32(0), f32(0), f32(1);
    }
    return b.get();
}

class ClientConfigFileTest : public ClientConfigFixture {};

TEST_F(ClientConfigFileTest, AVersionZeroFileLoadsWithTheDefaultsOfLaterFields)
{
    ClientConfig config;
    const std::vector<std::uint8_t> file = versionZeroFile();
    config.load(file.data(), file.size());
    ASSERT_TRUE(config.isReady());
    const ClientConfigData& data = config.data;

    ASSERT_TRUE(data.contextParameters);
    ASSERT_EQ(data.contextParameters->count(), 1u);
    // The cast proves that the type key in the file led to the right class, not merely to some
    // parameter.
    auto* sun = dynamic_cast<Client::ViewVectorParameter*>(data.contextParameters->parameters()[0].get());
    ASSERT_NE(sun, nullptr);
    EXPECT_STREQ(sun->getName(), "g_sun");
    EXPECT_EQ(sun->getValue().y, -1.0f);
    ASSERT_EQ(data.timeData.size(), 1u);
    EXPECT_EQ(data.timeData[0]->times, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(data.timeData[0]->values[1].w, 8.0f);
    ASSERT_EQ(data.parameterSets.size(), 1u);
    ASSERT_EQ(data.parameterSets[0]->settings.size(), 1u);
    EXPECT_EQ(data.parameterSets[0]->settings[0]->parameter.get(), sun) << "one object, stored once";
    EXPECT_EQ(data.parameterSets[0]->settings[0]->timeData.get(), data.timeData[0].get());
    // The maps by name are built while loading and point to the same objects as the arrays.
    EXPECT_EQ(config.parameterSetsByName.at("set_sea_map").get(), data.parameterSets[0].get());
    EXPECT_EQ(config.timeDataByName.at("year").get(), data.timeData[0].get());

    EXPECT_EQ(data.quaywallAsset, "quay");
    EXPECT_EQ(data.projectileAssets, std::vector<std::string>{"ball"});
    EXPECT_EQ(data.soldierAsset, "soldier");
    EXPECT_EQ(data.trekAsset, "");
    EXPECT_EQ(data.wealthyCitizens.size(), 2u);
    // The -2 went into the file as an unsigned 16-bit number and must come back with its sign.
    EXPECT_EQ(data.poorCitizens.at(0).offset, -2);
    EXPECT_TRUE(data.childCitizens.empty());
    EXPECT_EQ(data.specialCitizens.at(0).asset, "priest");
    EXPECT_EQ(data.rat.speed, 2.0f);
    EXPECT_EQ(data.pig.asset, "dog") << "the pig is a copy of the dog";
    EXPECT_EQ(data.pig.speed, 1.25f);
    EXPECT_EQ(data.pig.offset, 3);
    // The quota is the dog's 0.04 from the file, not the 0.05 that a compiled record has by
    // default.
    EXPECT_EQ(data.pigQuota, 0.04f);
    ASSERT_EQ(data.protagonistRoutes.size(), 1u);
    EXPECT_EQ(data.protagonistRoutes[0].toBuildingType, 27);
    EXPECT_EQ(data.citizenMax, 400.0f);
    EXPECT_EQ(data.childrenShare, 0.1f);
    EXPECT_EQ(data.specialShare, 0.05f);
    EXPECT_EQ(data.marketShare, 0.35f);
    EXPECT_EQ(data.beggarsMax, 12);
    EXPECT_EQ(data.townRoadWidthScale, 6.0f);
    EXPECT_EQ(data.townRoadBorderFrac, 0.5f) << "no road border values";
    // The fallback for old files is 8, whereas a record compiled without settings has 24. The two
    // sets of defaults must not be merged.
    EXPECT_EQ(data.landRouteWidthScale, 8.0f);
    EXPECT_EQ(data.landRouteBorderFrac, 0.5f);
    EXPECT_EQ(data.advisorVideo, "advisor");
    EXPECT_EQ(data.bootVideo, "");
    EXPECT_EQ(data.introVideo, "");
    EXPECT_STREQ(config.getRivalVideo(2, false), "rival2_leave");
    // The clip is stored as an empty text, and the look-up answers null for it, so callers need
    // only one test for "no video".
    EXPECT_EQ(config.getRivalVideo(2, true), nullptr);
    EXPECT_EQ(data.campaignVideos, std::vector<std::string>{"campaign0"});
    EXPECT_EQ(config.crittersByName.at("gull"), 0x00030001u);
    EXPECT_EQ(data.colors[7], (Client::ConfigColor{0.875f, 0, 0, 1}));
    // Colours beyond the stored eight get fixed values of their own, not the all-ones colour that
    // the compiler uses for absent keys.
    EXPECT_EQ(data.colors[ClientConfigData::MinimapPlayer], (Client::ConfigColor{0, 0, 1, 1}));
    EXPECT_EQ(data.colors[ClientConfigData::MinimapRival], (Client::ConfigColor{1, 0, 0, 1}));
    EXPECT_EQ(data.colors[ClientConfigData::MinimapTown], (Client::ConfigColor{1, 1, 1, 1}));
    EXPECT_EQ(data.colors[ClientConfigData::MinimapHighlight], (Client::ConfigColor{0, 1, 1, 1}));
    EXPECT_EQ(data.colors[ClientConfigData::ObjectHighlight], (Client::ConfigColor{1, 1, 0, 0}));
    // The four types have different footprints (3x3, 2x2, 6x10 and 6x2), so several effect slots
    // are checked. Effects missing from an old file answer "invalid", not null as videos do.
    for (std::uint32_t type : {0u, 20u, 24u, 41u}) {
        EXPECT_STREQ(config.getConstructionEffect(type), "invalid");
        EXPECT_STREQ(config.getDestructionEffect(type), "invalid");
        EXPECT_STREQ(config.getPlacementEffect(type), "invalid");
    }
    for (const auto& variants : data.buildingAnimations) {
        EXPECT_TRUE(variants.empty());
    }
    // Version 0 has no subtitle lists at all, so even index 0 lies outside the arrays and gives
    // null.
    EXPECT_EQ(config.getTutorialSubtitles(0), nullptr);
    EXPECT_EQ(config.getAdvisorTipSubtitle(0), nullptr);
    EXPECT_TRUE(data.introSubtitles.empty());
    EXPECT_EQ(config.getRivalSubtitle(0, 0), nullptr);
}

TEST_F(ClientConfigFileTest, AFullRecordSavesAndReadsBackTheSame)
{
    const std::vector<std::uint8_t> file = fullRecord().save();
    // The next checks read the bytes 1 to 10, so a shorter file has to stop the test here.
    ASSERT_GE(file.size(), 11u);
    EXPECT_EQ(file[0], ClientConfigData::kFileVersion);
    // The expected header is 1 + 4 + 1 + 4 = 10 bytes long: a leading byte, the type key, another
    // byte and the reference to object 1.
    EXPECT_EQ(Bytes().append({file.begin() + 1, file.begin() + 11}).get(),
              Bytes().u8(0).u32(TypeLibrary::keyOf("Render::StateSet")).u8(0).u32(ArchiveReference::object(1)).get())
        << "the context parameters come first";

    ClientConfig config;
    config.load(file.data(), file.size());
    const ClientConfigData& data = config.data;
    // Saving the loaded record again must give identical bytes. This covers the stored fields
    // without naming them, and the checks below are for values that both directions could get
    // wrong in the same way.
    EXPECT_EQ(data.save(), file);

    auto* bones = dynamic_cast<Client::ViewMatrixParameter*>(
        data.contextParameters->find(Render::BaseParameter::internName("g_bones")));
    ASSERT_NE(bones, nullptr);
    for (std::size_t i = 0; i < 16; ++i) {
        // Bit patterns are compared because float equality would accept -0 for 0 and would reject
        // a NaN that was restored correctly.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(bones->getValue()[i]), std::bit_cast<std::uint32_t>(oddMatrix()[i]))
            << "float " << i;
    }
    const Client::ParameterSet& town = *config.parameterSetsByName.at("set_default_town");
    ASSERT_EQ(town.settings.size(), 2u);
    // The setting must refer to the very object in the context set. A separate copy with equal
    // contents would not follow later changes of the parameter.
    EXPECT_EQ(town.settings[1]->parameter.get(), bones);
    EXPECT_EQ(data.trekOxenAsset, "oxen");
    EXPECT_EQ(data.childCitizens.at(0).asset, "boy");
    EXPECT_EQ(data.pig.asset, "pig");
    EXPECT_EQ(data.landRouteWidthScale, 24.0f);
    EXPECT_EQ(data.introVideo, "intro");
    // This value is stored in the file and must win over the fallback 1, 1, 0, 0 used for version
    // 0.
    EXPECT_EQ(data.colors[ClientConfigData::ObjectHighlight], (Client::ConfigColor{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(data.buildingAnimations[50].at(1).at(0).animation, "fly");
    EXPECT_EQ(config.getAdvisorTipSubtitle(15)->textId, "ID_TIP15");
    EXPECT_EQ(config.getRivalSubtitle(1, 0)->end, 3.5f);
}

TEST_F(ClientConfigFileTest, AVersionAboveEightReadsLikeEight)
{
    std::vector<std::uint8_t> file = fullRecord().save();
    // The version is the first byte of the file. Only that byte changes, so the contents still
    // have the layout of the current version.
    file[0] = 200;
    ClientConfig config;
    config.load(file.data(), file.size());
    // Saving writes the current version whatever was loaded, so the expected bytes get it back
    // before the comparison.
    file[0] = ClientConfigData::kFileVersion;
    EXPECT_EQ(config.data.save(), file);
}

TEST_F(ClientConfigFileTest, EffectsFollowTheBuildingsFootprint)
{
    ClientConfigData record = fullRecord();
    const std::vector<std::uint8_t> file = record.save();
    ClientConfig config;
    config.load(file.data(), file.size());
    struct Case {
        std::uint32_t type;
        const char* footprint;
    };
    // The types are picked on both sides of each change: 19 is 3x3, 20 is 2x2 and 21 is 3x3 again,
    // and likewise at 29 and 30, 35 and 36, 46 and 47. Type 999 lies beyond the building types and
    // falls back to 3x3.
    const Case cases[] = {
        {0, "3x3"},   {19, "3x3"},  {20, "2x2"},  {21, "3x3"},  {23, "6x6"},  {24, "6x10"},
        {25, "6x6"},  {26, "4x4"},  {29, "4x4"},  {30, "2x2"},  {35, "2x2"},  {36, "3x3"},
        {41, "6x2"},  {42, "2x2"},  {46, "2x2"},  {47, "3x3"},  {50, "3x3"},  {999, "3x3"},
    };
    for (const Case& c : cases) {
        // Both sides become std::string because EXPECT_EQ on two character pointers would compare
        // addresses.
        EXPECT_EQ(std::string(config.getConstructionEffect(c.type)), std::string("build_") + c.footprint) << c.type;
        EXPECT_EQ(std::string(config.getDestructionEffect(c.type)), std::string("wreck_") + c.footprint) << c.type;
        EXPECT_EQ(std::string(config.getPlacementEffect(c.type)), std::string("place_") + c.footprint) << c.type;
    }
}

TEST_F(ClientConfigFileTest, LookUpsAnswerNullOutsideTheirArraysAndForEmptyNames)
{
    const std::vector<std::uint8_t> file = fullRecord().save();
    ClientConfig config;
    config.load(file.data(), file.size());
    // Events "e0", "" and special events "", "s1".
    EXPECT_STREQ(config.getEventVideo(0, false), "e0");
    // Entry 1 exists but is empty, and entry 2 does not exist. The caller gets null in both cases.
    EXPECT_EQ(config.getEventVideo(1, false), nullptr);
    EXPECT_EQ(config.getEventVideo(2, false), nullptr) << "the array's length";
    EXPECT_STREQ(config.getEventVideo(1, true), "s1");
    EXPECT_EQ(config.getEventVideo(0, true), nullptr);
    // True selects clip 0 of the rival and false selects clip 1.
    EXPECT_STREQ(config.getRivalVideo(7, true), "r7a");
    EXPECT_STREQ(config.getRivalVideo(7, false), "r7b");
    EXPECT_EQ(config.getRivalVideo(6, true), nullptr);
    EXPECT_EQ(config.getRivalVideo(8, true), nullptr);
    ASSERT_NE(config.getTutorialSubtitles(0), nullptr);
    EXPECT_EQ(config.getTutorialSubtitles(0)->size(), 2u);
    // There are eight tutorial lists and sixteen advisor tips, so 8 and 16 are the first indices
    // past the end.
    EXPECT_EQ(config.getTutorialSubtitles(8), nullptr);
    EXPECT_EQ(config.getAdvisorTipSubtitle(16), nullptr);
    EXPECT_NE(config.getRivalSubtitle(1, 0), nullptr);
    // Two limits apply to rivals: the index of the subtitle within the rival's list, tested here,
    // and the rival itself, tested in the next line.
    EXPECT_EQ(config.getRivalSubtitle(1, 1), nullptr);
    EXPECT_EQ(config.getRivalSubtitle(8, 0), nullptr);

    // Unknown, wrongly cased and empty names all give 0, the same number as DEFAULT_CHAR, so the
    // result cannot tell a bad name from the default character.
    const std::pair<const char*, std::uint32_t> kinds[] = {
        {"WORKER_TOOL", 2},  {"WORKER_NO_TOOL", 3}, {"WORKER_CARRY", 4},
        {"DEFAULT_CHAR", 0}, {"worker_tool", 0},    {"", 0},
    };
    for (const auto& [name, kind] : kinds) {
        EXPECT_EQ(ClientConfig::workerKindFromName(name), kind) << name;
    }
    EXPECT_EQ(ClientConfig::workerKindFromName(nullptr), 0u);
}

TEST_F(ClientConfigFileTest, ALoadReplacesWhatTheLoadBeforeRead)
{
    ClientConfigData record = fullRecord();
    // A second curve and critter under names stored before: the first entry answers.
    auto again = Core::makeRef<Client::TimeData>("year");
    record.timeData.push_back(again);
    // The name occurs twice with different values. The map must keep the first value, 0x00030001,
    // and not the later 99.
    record.critters.push_back({Render::BaseParameter::internName("gull"), 99});
    const std::vector<std::uint8_t> file = record.save();

    ClientConfig config;
    config.load(file.data(), file.size());
    // Loading twice into the same object: if the arrays or maps were not cleared first, the counts
    // below would double.
    config.load(file.data(), file.size());
    // The array keeps both curves called year, three in all, while the map has one entry per name
    // and so only two.
    EXPECT_EQ(config.data.timeData.size(), 3u);
    EXPECT_EQ(config.timeDataByName.size(), 2u);
    EXPECT_EQ(config.timeDataByName.at("year").get(), config.data.timeData[0].get());
    EXPECT_EQ(config.parameterSetsByName.size(), 2u);
    EXPECT_EQ(config.crittersByName.size(), 2u);
    EXPECT_EQ(config.crittersByName.at("gull"), 0x00030001u);
    EXPECT_EQ(config.data.projectileAssets.size(), 2u);

    // An old file does not store every field. Without a reset, values of the newer file would
    // remain in the fields that the old one does not set.
    const std::vector<std::uint8_t> old = versionZeroFile();
    config.load(old.data(), old.size());
    EXPECT_EQ(config.data.trekOxenAsset, "") << "cleared before the older file";
    EXPECT_EQ(config.data.introVideo, "");
    EXPECT_EQ(config.parameterSetsByName.size(), 1u);
}

TEST_F(ClientConfigFileTest, ContextParametersAreSharedClonedAndBound)
{
    const std::vector<std::uint8_t> file = fullRecord().save();
    ClientConfig config;
    config.load(file.data(), file.size());
    const auto intern = [](const char* name) { return Render::BaseParameter::internName(name); };
    Render::BaseParameter* sun = config.data.contextParameters->find(intern("g_sun"));
    Render::BaseParameter* bones = config.data.contextParameters->find(intern("g_bones"));

    auto shared = Core::makeRef<Render::StateSet>();
    // The target receives the same parameter objects, so a change made through one set is seen
    // through the other.
    config.addContextParameters(shared.get());
    EXPECT_EQ(shared->count(), 2u);
    EXPECT_EQ(shared->find(intern("g_sun")), sun);
    // A null target is accepted and ignored.
    config.addContextParameters(nullptr);

    auto copies = Core::makeRef<Render::StateSet>();
    config.cloneContextParameters(copies.get());
    ASSERT_EQ(copies->count(), 2u);
    auto* sunCopy = dynamic_cast<Client::ViewVectorParameter*>(copies->find(intern("g_sun")));
    ASSERT_NE(sunCopy, nullptr);
    EXPECT_NE(sunCopy, sun);
    // The copy is a separate object with an equal value: 16 bytes are the four floats of a vector,
    // and the 64 below are the sixteen of a matrix.
    EXPECT_EQ(std::memcmp(sunCopy->getData(), sun->getData(), 16), 0);
    auto* bonesCopy = dynamic_cast<Client::ViewMatrixParameter*>(copies->find(intern("g_bones")));
    ASSERT_NE(bonesCopy, nullptr);
    EXPECT_EQ(bonesCopy->getKind(), Render::BaseParameter::kMatrixKind);
    EXPECT_EQ(std::memcmp(bonesCopy->getData(), bones->getData(), 64), 0);
    const std::int32_t revision = config.data.contextParameters->revision();
    // The source set is also the target here. Adding copies to it would change the set while it is
    // being read, so nothing may happen. The unchanged revision shows that not even an equal
    // replacement took place.
    config.cloneContextParameters(config.data.contextParameters.get());
    EXPECT_EQ(config.data.contextParameters->count(), 2u) << "no copies into its own set";
    EXPECT_EQ(config.data.contextParameters->revision(), revision);

    // "set_default_town" binds g_sun and g_bones; the preview's set has only its own g_bones.
    auto preview = Core::makeRef<Render::StateSet>();
    auto previewBones = Core::makeRef<Client::ViewMatrixParameter>("g_bones", kit::identity4());
    preview->add(previewBones.get());
    std::vector<Core::RefPtr<Client::ParameterSetting>> bound;
    // For each setting the parameter is looked up by name in the given set. The preview has no
    // g_sun, so that setting is left out, and g_bones is bound to the preview's own parameter with
    // the curve of the stored set.
    config.bindDefaultTownSet(bound, preview.get());
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0]->parameter.get(), previewBones.get());
    EXPECT_EQ(bound[0]->timeData.get(), config.parameterSetsByName.at("set_default_town")->settings[1]->timeData.get());
    // Without a target set the list is left as it was, neither cleared nor extended.
    config.bindDefaultTownSet(bound, nullptr);
    EXPECT_EQ(bound.size(), 1u);

    auto object = Core::makeRef<Render::StateSet>();
    // Unlike cloning, this passes on the parameter objects themselves, so the object's set holds
    // the same vector as the source set.
    ClientConfig::addParametersToObject(copies.get(), object.get());
    EXPECT_EQ(object->count(), 2u);
    EXPECT_EQ(object->find(intern("g_sun")), sunCopy);
}

// The frame subscription lives as long as the parameter: frames after it went call nothing.
TEST_F(ClientConfigFileTest, AViewVectorParameterHoldsItsFrameSubscription)
{
    auto device = Core::makeRef<ClientTest::DeviceDouble>();
    auto sun = Core::makeRef<Client::ViewVectorParameter>("g_sun", Render::Vector4{1, 2, 3, 4});
    // Connecting to no device is allowed and leaves the parameter unsubscribed.
    sun->connect(nullptr);
    EXPECT_FALSE(sun->isConnected());
    sun->connect(device.get());
    // A second connect to the same device must leave the parameter connected and do no harm.
    sun->connect(device.get());
    EXPECT_TRUE(sun->isConnected());
    device->beginFrame();
    EXPECT_EQ(sun->getValue().w, 4.0f);
    const Core::RefPtr<Render::BaseParameter> copy = sun->clone();
    EXPECT_FALSE(static_cast<Client::ViewVectorParameter&>(*copy).isConnected()) << "a copy is not subscribed";
    // The copy is an object of its own and does not keep the original alive. Dropping this
    // reference must end the subscription, otherwise the next frame would call into a destroyed
    // parameter.
    sun.reset();
    device->beginFrame();
}

TEST_F(ClientConfigFileTest, DamagedFilesAreRefusedWithAReportNamingThem)
{
    struct Case {
        const char* what;
        FileFaults faults;
        const char* report;
    };
    FileFaults nineRivals;
    nineRivals.rivals = 9;
    FileFaults threeClips;
    threeClips.clips = 3;
    FileFaults hugeCount;
    // The largest 32-bit count must be refused by comparing it with the bytes left, before memory
    // is reserved for that many entries.
    hugeCount.projectileCount = 0xFFFFFFFF;
    FileFaults unknownType;
    // The key is well formed, but no type is registered under this name, so the loader cannot
    // construct the object.
    unknownType.stateSetKey = TypeLibrary::keyOf("NoSuchType");
    FileFaults import;
    import.stateSetReference = ArchiveReference::import(1);
    const Case cases[] = {
        {"nine rivals", nineRivals, "/ini/clientdata.dat is damaged: malformed data"},
        {"three clips", threeClips, "/ini/clientdata.dat is damaged: malformed data"},
        {"a count beyond the bytes", hugeCount, "/ini/clientdata.dat is damaged: count larger than the data left"},
        {"an unknown type", unknownType, "Failed to load_construct object. Type unknown!"},
        {"an import", import, "You did not register a needed import!"},
    };
    for (const Case& c : cases) {
        // A new object per case, so that neither the ready state nor the data can stem from an
        // earlier load.
        ClientConfig config;
        const std::vector<std::uint8_t> file = versionZeroFile(c.faults);
        const std::optional<std::string> report = fatalReportOf([&] { config.load(file.data(), file.size()); });
        ASSERT_TRUE(report.has_value()) << c.what;
        EXPECT_NE(report->find(c.report), std::string::npos) << c.what << ": " << *report;
        EXPECT_FALSE(config.isReady()) << c.what;
        EXPECT_FALSE(config.data.contextParameters) << c.what << ": nothing of the file is kept";
    }

    // 52 building types in a current file whose last fields are the animations and four empty
    // subtitle arrays (a version byte and a count each).
    ClientConfigData record = fullRecord();
    // With the variants cleared, each building type is stored as just a version byte and a count,
    // 5 bytes. The position worked out below relies on that.
    for (auto& variants : record.buildingAnimations) {
        variants.clear();
    }
    record.tutorialSubtitles.clear();
    record.advisorTipSubtitles.clear();
    record.introSubtitles.clear();
    record.rivalSubtitles.clear();
    std::vector<std::uint8_t> file = record.save();
    // Counted back from the end: four subtitle arrays take 4 * 5 = 20 bytes, the 51 types 51 * 5 =
    // 255, and the count itself 4. The count of types thus starts 279 bytes before the end.
    const std::size_t typeCount = file.size() - 4 * 5 - ClientConfigData::kBuildingTypes * 5 - 4;
    // This makes sure that the position is right before the byte is changed. A field added at the
    // end of the format would make it fail here and not in the report below.
    ASSERT_EQ(file[typeCount], ClientConfigData::kBuildingTypes);
    // Only the low byte of the count is raised, from 51 to 52. That is one more than the record's
    // array can hold, so it has to be refused.
    file[typeCount] = ClientConfigData::kBuildingTypes + 1;
    ClientConfig config;
    const std::optional<std::string> report = fatalReportOf([&] { config.load(file.data(), file.size()); });
    ASSERT_TRUE(report.has_value());
    EXPECT_NE(report->find("/ini/clientdata.dat is damaged: malformed data"), std::string::npos) << *report;
}

TEST_F(ClientConfigFileTest, EveryCutOfAFileIsRefused)
{
    // Both layouts are cut, since the old and the current version store different fields and so
    // end their reads at different places.
    for (const std::vector<std::uint8_t>& file : {versionZeroFile(), fullRecord().save()}) {
        // The full size is left out because the complete file is valid. Size 0 is included, where
        // not even the version byte can be read.
        for (std::size_t size = 0; size < file.size(); ++size) {
            ClientConfig config;
            // Only the size passed in shrinks, while the buffer still holds the whole file. A read
            // beyond the size would find plausible bytes and succeed, so it shows up as a missing
            // report and not as a crash.
            const std::optional<std::string> report = fatalReportOf([&] { config.load(file.data(), size); });
            ASSERT_TRUE(report.has_value()) << "cut at " << size;
            EXPECT_NE(report->find("/ini/clientdata.dat is damaged"), std::string::npos) << *report;
        }
    }
}

} // namespace
