// The client configuration compiler: from the five INI sources to the record.
#include "client/ClientConfig.h"
#include "client/ClientConfigCompiler.h"
#include "client/View/ViewMatrixParameter.h"
#include "client/View/ViewVectorParameter.h"
#include "platform/kit/Matrix4.h"
#include "render/BaseParameter.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using Client::ClientConfigCompiler;
using Client::ClientConfigData;
using Source = ClientConfigCompiler::Source;

// Turns short INI texts into configuration records and compares the records field by field with
// expected values, mostly exactly. A test hands the helpers a map from source to text, or just the
// client settings text, and gets the finished record back by value. The cases settle what happens
// to absent keys, gaps in numbered entries, and numbers out of range. Two kinds of numbered list
// run through them: lists that end at the first gap, and lists of fixed length that keep their
// holes. GoogleTest builds a new fixture object per test, so the singletons member is set up again
// before each body runs.
class ClientConfigCompilerTest : public ::testing::Test {
protected:
    // Compiles the given sources; the others are missing.
    static ClientConfigData compile(const std::map<Source, std::string>& texts)
    {
        // Only the sources named in the map are assigned below. A test can therefore tell a source
        // that is left out from one that is given but lacks the wanted keys, and the market visits
        // depend on that difference.
        ClientConfigCompiler::SourceTexts sources;
        for (const auto& [source, text] : texts) {
            sources[source] = text;
        }
        return ClientConfigCompiler::compile(sources);
    }
    static ClientConfigData client(const std::string& text) { return compile({{Source::ClientSettings, text}}); }

    // As a fixture member it outlives the locals of a test body, so the records and the parameters
    // they refer to are released before the singletons go.
    TestSupport::FreshSingletons singletons;
};

TEST_F(ClientConfigCompilerTest, WithoutClientSettingsTheRecordKeepsTheDefaults)
{
    // Two ways to have no settings: no source at all, and a client source whose only section is an
    // unrelated one. Both must give the same defaults.
    for (const ClientConfigData& data : {compile({}), client("[Other]\nx = 1\n")}) {
        EXPECT_EQ(data.citizenSpeed, 1.0f);
        EXPECT_EQ(data.citizenMax, 1000.0f);
        EXPECT_EQ(data.citizenFaktor, 0.1f);
        // The defaults do not trigger the scaling of shares: children, special and market add up
        // to 0.3, well below 1.
        for (float share : {data.childrenShare, data.specialShare, data.beggarsShare, data.marketShare}) {
            EXPECT_EQ(share, 0.1f);
        }
        EXPECT_EQ(data.beggarsMax, 50);
        EXPECT_EQ(data.townRoadWidthScale, 8.0f);
        EXPECT_EQ(data.townRoadBorderFrac, 0.5f);
        EXPECT_EQ(data.landRouteWidthScale, 24.0f);
        EXPECT_EQ(data.landRouteBorderFrac, 0.5f);
        EXPECT_EQ(data.dogQuota, 0.05f);
        EXPECT_EQ(data.pigQuota, 0.05f);
        for (const Client::CitizenKind* animal : {&data.rat, &data.ratCatcher, &data.dog, &data.pig}) {
            EXPECT_EQ(animal->speed, 1.0f);
            EXPECT_EQ(animal->asset, "");
        }
        // Without NumEvents both event lists hold 68 empty texts, so an index below 68 is in range
        // even when no video is configured.
        EXPECT_EQ(data.eventVideos, std::vector<std::string>(68));
        EXPECT_EQ(data.specialEventVideos, std::vector<std::string>(68));
        for (const Client::ConfigColor& color : data.colors) {
            EXPECT_EQ(color, (Client::ConfigColor{1, 1, 1, 1}));
        }
        EXPECT_TRUE(data.protagonistRoutes.empty());
        EXPECT_EQ(data.soldierAsset, "");
        // The set exists even when no parameter was read, so looking up a name in the record needs
        // no null check first.
        ASSERT_TRUE(data.contextParameters);
        EXPECT_EQ(data.contextParameters->count(), 0u);
    }
    // Only read visits are bounded: without the file they stay 5 and 5.
    EXPECT_EQ(compile({}).marketVisitsMin, 5);
    // The visits stand outside the loop because its two inputs need not agree on them: once client
    // settings are read, the bounds apply even to the defaults, and the next test expects 5 and 1.
    EXPECT_EQ(compile({}).marketVisitsMax, 5);
}

TEST_F(ClientConfigCompilerTest, MarketVisitsAreBoundedOnceRead)
{
    struct Case {
        const char* keys;
        int min;
        int max;
    };
    // In these rows the minimum is raised to at least 1. A maximum that is not above the minimum
    // comes out as 1: 200 and 100 give 200 and 1, and 5 and 5 give 5 and 1. A larger maximum is
    // held to 255 less the minimum: with 100 and 200 that is 255 - 100 = 155, while 2 and 4 pass
    // unchanged.
    const Case cases[] = {
        {"MarketVisitsMin = 0\nMarketVisitsMax = 0\n", 1, 1},
        {"MarketVisitsMin = 200\nMarketVisitsMax = 100\n", 200, 1},
        {"MarketVisitsMin = 100\nMarketVisitsMax = 200\n", 100, 155},
        {"MarketVisitsMin = 2\nMarketVisitsMax = 4\n", 2, 4},
        {"", 5, 1}, // the defaults 5 and 5, bounded
    };
    for (const Case& c : cases) {
        // The section header is written even when the keys are empty, so the last row is a source
        // that was read but sets neither value.
        const ClientConfigData data = client(std::string("[Citizen]\n") + c.keys);
        EXPECT_EQ(data.marketVisitsMin, c.min) << c.keys;
        EXPECT_EQ(data.marketVisitsMax, c.max) << c.keys;
    }
}

TEST_F(ClientConfigCompilerTest, SharesAboveOneAreScaledDownAndOverallValuesAreMagnitudes)
{
    // Special is negative on purpose. As magnitudes the three shares add up to 0.5 + 0.5 + 0.5 =
    // 1.5 and must be scaled; with the sign kept the sum would be 0.5 and nothing would change.
    const ClientConfigData data = client("[Citizen]\nChildren = 0.5\nSpecial = -0.5\nMarket = 0.5\nBeggars = 0.7\n"
                                         "Speed = -2\nMax = -300\nPoor0 = p\nPoor0Speed = -1.5\nDogQuota = -0.2\n"
                                         "[Roads]\nTownRoadWidthScale = -6\nLandRouteBorderFrac = 0.25\n");
    // The expected value repeats the float steps of a multiplication by the reciprocal of the sum,
    // because EXPECT_EQ needs the same rounding. Writing 0.5f / 1.5f could differ in the last bit.
    const float third = 0.5f * (1.0f / 1.5f);
    EXPECT_EQ(data.childrenShare, third);
    EXPECT_EQ(data.specialShare, third);
    EXPECT_EQ(data.marketShare, third);
    // This compares with the true third, so that the exact checks above cannot pass on a wrong
    // formula used on both sides.
    EXPECT_NEAR(data.childrenShare, 1.0 / 3.0, 1e-6);
    EXPECT_EQ(data.beggarsShare, 0.7f) << "not part of the sum";
    EXPECT_EQ(data.citizenSpeed, 2.0f);
    EXPECT_EQ(data.citizenMax, 300.0f);
    // The sign is dropped for the overall Speed, where -2 becomes 2, but kept for the speed of a
    // single entry. The dog quota below keeps its sign too.
    EXPECT_EQ(data.poorCitizens.at(0).speed, -1.5f) << "per-entry values as read";
    EXPECT_EQ(data.dogQuota, -0.2f);
    EXPECT_EQ(data.townRoadWidthScale, 6.0f);
    EXPECT_EQ(data.landRouteBorderFrac, 0.25f);

    // 0.2 + 0.3 + 0.5 comes to 1, the limit itself. Scaling starts only above it, so the shares
    // must come back exactly as written.
    const ClientConfigData small = client("[Citizen]\nChildren = 0.2\nSpecial = 0.3\nMarket = 0.5\n");
    EXPECT_EQ(small.childrenShare, 0.2f) << "a sum of 1 stays";
    EXPECT_EQ(small.marketShare, 0.5f);
}

TEST_F(ClientConfigCompilerTest, BeggarsMaxIsHeldToAByte)
{
    // The value takes a single byte in the binary file, hence the range 0 to 255: 300 is held to
    // 255 and -5 to 0 instead of wrapping round. Hexadecimal text is accepted, so 0x20 is 32.
    const std::pair<const char*, int> cases[] = {{"300", 255}, {"-5", 0}, {"12", 12}, {"0x20", 32}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(client(std::string("[Citizen]\nBeggarsMax = ") + text + "\n").beggarsMax, expected) << text;
    }
}

TEST_F(ClientConfigCompilerTest, CitizenListsRunUntilTheFirstAbsentEntry)
{
    // The asset key decides whether an entry exists. Poor1 counts although it has no speed or
    // delta, while Poor3 lies behind the gap at Poor2 and is not reached.
    const ClientConfigData data = client("[Citizen]\n"
                                         "Poor0 = poor_a\nPoor0Speed = 0.8\nPoor0Delta = 0.1\nPoor0Offset = 0x10\n"
                                         "Poor1 = poor_b\nPoor1Offset = -3\n"
                                         "Poor3 = poor_d\n"
                                         "Special0 = priest\nChild0 = boy\nChild1 = girl\n"
                                         "Rat = rat\nRatSpeed = 2\nDog = dog\nDogOffset = 4\nPigQuota = 0.2\n");
    ASSERT_EQ(data.poorCitizens.size(), 2u) << "Poor2 is absent";
    EXPECT_EQ(data.poorCitizens[0].asset, "poor_a");
    EXPECT_EQ(data.poorCitizens[0].speed, 0.8f);
    EXPECT_EQ(data.poorCitizens[0].delta, 0.1f);
    // Offsets may be written in hexadecimal, 0x10 being 16, and may be negative, as Poor1 shows
    // with -3.
    EXPECT_EQ(data.poorCitizens[0].offset, 16);
    // Keys that an existing entry leaves out take the defaults: speed 1 and delta 0.
    EXPECT_EQ(data.poorCitizens[1].speed, 1.0f);
    EXPECT_EQ(data.poorCitizens[1].delta, 0.0f);
    EXPECT_EQ(data.poorCitizens[1].offset, -3);
    EXPECT_TRUE(data.wealthyCitizens.empty());
    EXPECT_EQ(data.specialCitizens.size(), 1u);
    EXPECT_EQ(data.childCitizens.size(), 2u);
    EXPECT_EQ(data.rat.asset, "rat");
    EXPECT_EQ(data.rat.speed, 2.0f);
    EXPECT_EQ(data.dog.offset, 4);
    // PigQuota is read even though no Pig asset is given: the quota changes while the pig itself
    // keeps its default values.
    EXPECT_EQ(data.pig.asset, "");
    EXPECT_EQ(data.pig.speed, 1.0f);
    EXPECT_EQ(data.pigQuota, 0.2f);
}

TEST_F(ClientConfigCompilerTest, ProtagonistRoutesEndAtTheFirstInvalidEntry)
{
    // Two special citizens, so a route may refer to index 0 or 1. The routes are appended to this
    // text and are checked against that list.
    const std::string specials = "[Citizen]\nSpecial0 = priest\nSpecial1 = watchman\n";
    struct Case {
        const char* routes;
        // The fields in order are from, to, special citizen and padding: {24, 27, 1, 0} leads from
        // the church, type 24, to the guild, type 27, and uses the second special citizen.
        std::vector<Client::ProtagonistRoute> expected;
    };
    // An entry that fails a check ends the list, and later ones are not looked at. In the second
    // case Prot2 is missing, so Prot3 is dropped although it is complete. An unknown building name
    // ends the list, and so does DECO, which does serve as a section name for animations. In the
    // last case the index is missing and is not taken as 0.
    const Case cases[] = {
        // The special index equals the number of special citizens.
        {"Prot0Asset = 2\nProt0From = BLD_TOWN_CHURCH\nProt0To = BLD_TOWN_GUILD\n", {}},
        {"Prot0Asset = 1\nProt0From = BLD_TOWN_CHURCH\nProt0To = BLD_TOWN_GUILD\n"
         "Prot1Asset = 0\nProt1From = BLD_PROD_WOOD\nProt1To = BLD_DEFENSE_GATE\n"
         "Prot3Asset = 0\nProt3From = BLD_PROD_WOOD\nProt3To = BLD_PROD_WOOD\n",
         {{24, 27, 1, 0}, {0, 41, 0, 0}}},
        {"Prot0Asset = 0\nProt0From = BLD_TOWN_CHURCH\nProt0To = NO_SUCH_BUILDING\n", {}},
        {"Prot0Asset = 0\nProt0From = BLD_TOWN_CHURCH\nProt0To = DECO\n", {}},
        // An absent building name is no name: it does not repeat the one before.
        {"Prot0Asset = 0\nProt0From = BLD_TOWN_CHURCH\nProt0To = BLD_TOWN_GUILD\nProt1Asset = 1\nProt1To = "
         "BLD_TOWN_GUILD\n",
         {{24, 27, 0, 0}}},
        {"Prot0From = BLD_TOWN_CHURCH\nProt0To = BLD_TOWN_GUILD\n", {}},
    };
    for (const Case& c : cases) {
        const ClientConfigData data = client(specials + c.routes);
        // The size is asserted, not just expected, because the loop below indexes the routes by
        // the expected count.
        ASSERT_EQ(data.protagonistRoutes.size(), c.expected.size()) << c.routes;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(data.protagonistRoutes[i].fromBuildingType, c.expected[i].fromBuildingType) << c.routes;
            EXPECT_EQ(data.protagonistRoutes[i].toBuildingType, c.expected[i].toBuildingType) << c.routes;
            EXPECT_EQ(data.protagonistRoutes[i].specialCitizen, c.expected[i].specialCitizen) << c.routes;
            // A route occupies four bytes in the binary file, and the fourth must be zero so that
            // equal routes are stored as equal bytes.
            EXPECT_EQ(data.protagonistRoutes[i].padding, 0);
        }
    }
}

TEST_F(ClientConfigCompilerTest, AssetsEffectsAndVideos)
{
    // The sections mix three rules. Effects are found by the footprint in the key, projectiles,
    // campaigns and tutorials run until the first gap, and the event lists have the length that
    // NumEvents gives.
    const ClientConfigData data = client("[Assets]\nquaywall = quay\nRam = ram\nTrekWm = wm\n"
                                         "ConstructionEffect6x2 = c62\nDestructionEffect2x2 = d22\n"
                                         "PlacementEffect6x10 = p610\nProjectile0 = ball\nProjectile1 = chain\n"
                                         "Projectile3 = fire\n"
                                         "[Videos]\nAdvisor = adv\nIntro = intro\nRival3_1 = r31\nNumEvents = 3\n"
                                         "Event00 = e0\nEvent02 = e2\nEvent03 = e3\nSpecialEvent01 = s1\n"
                                         "Campaign00 = c0\nCampaign01 = c1\nCampaign03 = c3\nTutorial00 = t0\n");
    EXPECT_EQ(data.quaywallAsset, "quay");
    EXPECT_EQ(data.soldierAsset, "") << "an absent key keeps the empty text";
    EXPECT_EQ(data.ramAsset, "ram");
    EXPECT_EQ(data.trekWmAsset, "wm");
    // The footprint in the key picks the slot, and the three kinds of effect have separate arrays:
    // a 2x2 destruction effect leaves the 2x2 construction slot empty.
    EXPECT_EQ(data.constructionEffects[ClientConfigData::Cells6x2], "c62");
    EXPECT_EQ(data.constructionEffects[ClientConfigData::Cells2x2], "");
    EXPECT_EQ(data.destructionEffects[ClientConfigData::Cells2x2], "d22");
    EXPECT_EQ(data.placementEffects[ClientConfigData::Cells6x10], "p610");
    // Projectile2 is missing, so the list ends with two entries and Projectile3 is left out.
    EXPECT_EQ(data.projectileAssets, (std::vector<std::string>{"ball", "chain"}));
    EXPECT_EQ(data.advisorVideo, "adv");
    EXPECT_EQ(data.creditsVideo, "");
    EXPECT_EQ(data.introVideo, "intro");
    // Rival3_1 is rival 3, clip 1. Setting one clip of a rival leaves the other one empty.
    EXPECT_EQ(data.rivalVideos[3][1], "r31");
    EXPECT_EQ(data.rivalVideos[3][0], "");
    // With NumEvents = 3 the indices 0 to 2 exist. The missing Event01 stays as an empty text so
    // that Event02 keeps its index, and Event03 is outside the list.
    EXPECT_EQ(data.eventVideos, (std::vector<std::string>{"e0", "", "e2"})) << "exactly NumEvents entries";
    // NumEvents also sets the length of the special event list, which is filled up with empty
    // texts.
    EXPECT_EQ(data.specialEventVideos, (std::vector<std::string>{"", "s1", ""}));
    // Unlike events, campaign videos stop at the gap: Campaign02 is missing, so Campaign03 is not
    // read.
    EXPECT_EQ(data.campaignVideos, (std::vector<std::string>{"c0", "c1"}));
    EXPECT_EQ(data.tutorialVideos, (std::vector<std::string>{"t0"}));
}

TEST_F(ClientConfigCompilerTest, ColoursTakeOneForAbsentComponents)
{
    const ClientConfigData data =
        client("[Colors]\nSelectionConvoyMap = 0.5, 0.25\nMinimapRival = 1, 0, 0, 0.5\nObjectHighlight = 0,0,0,0\n");
    // Two components are given, so blue and alpha are filled with 1.
    EXPECT_EQ(data.colors[ClientConfigData::SelectionConvoyMap], (Client::ConfigColor{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(data.colors[ClientConfigData::MinimapRival], (Client::ConfigColor{1, 0, 0, 0.5f}));
    // Zeros that are written out stay zero. Absence decides whether 1 is used, not the value.
    EXPECT_EQ(data.colors[ClientConfigData::ObjectHighlight], (Client::ConfigColor{0, 0, 0, 0}));
    EXPECT_EQ(data.colors[ClientConfigData::ConvoyRoute], (Client::ConfigColor{1, 1, 1, 1}));
}

TEST_F(ClientConfigCompilerTest, ContextParametersAreVectorsAndMatricesUntilASectionWithoutName)
{
    // Two entries are passed over for different reasons. The texture type of Parameter2 is skipped
    // and reading goes on, while Parameter3 has no name and ends the list, so g_late is not
    // created.
    const ClientConfigData data =
        compile({{Source::ContextParameters, "[Parameter0]\nName = g_sun\nType = vector\n"
                                             "[Parameter1]\nName = g_bones\nType = matrix\n"
                                             "[Parameter2]\nName = g_tex\nType = texture\n"
                                             "[Parameter3]\nType = vector\n"
                                             "[Parameter4]\nName = g_late\nType = vector\n"}});
    ASSERT_TRUE(data.contextParameters);
    EXPECT_EQ(data.contextParameters->count(), 2u);
    // Look-ups go by the interned name, so a plain literal has to pass through internName first.
    // The cast then shows that the type key chose the right class.
    const auto* sun = dynamic_cast<Client::ViewVectorParameter*>(
        data.contextParameters->find(Render::BaseParameter::internName("g_sun")));
    ASSERT_NE(sun, nullptr);
    // The configuration declares only name and type. Vectors start at zero, matrices at the
    // identity.
    EXPECT_EQ(sun->getValue().x, 0.0f);
    EXPECT_EQ(sun->getValue().w, 0.0f);
    const auto* bones = dynamic_cast<Client::ViewMatrixParameter*>(
        data.contextParameters->find(Render::BaseParameter::internName("g_bones")));
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->getValue(), kit::identity4());
    EXPECT_EQ(data.contextParameters->find(Render::BaseParameter::internName("g_late")), nullptr);
}

TEST_F(ClientConfigCompilerTest, TimeDataTakesItsSamplesFromTheRowLists)
{
    // The rows are the components x, y, z and w, and the position within a row is the sample. The
    // first curve has no Samples key and counts as one sample, so the 9 in its Row0 is surplus.
    const ClientConfigData data =
        compile({{Source::ContextParameters, "[TimeData0]\nName = single\nTime = 0.7\n"
                                             "Row0 = 1, 9\nRow1 = 2\nRow3 = 4\n"
                                             "[TimeData1]\nName = none\nSamples = 0\nRow0 = 5\n"
                                             "[TimeData2]\nName = three\nSamples = 3\n"
                                             "Time = 0, 0.5\nRow0 = 1, 2, 3\nRow2 = 7, 8\n"
                                             "[TimeData4]\nName = late\n"}});
    // TimeData3 is missing, so TimeData4 is not read.
    ASSERT_EQ(data.timeData.size(), 3u);
    const Client::TimeData& single = *data.timeData[0];
    EXPECT_STREQ(single.name, "single");
    // The Time key says 0.7, but a curve with a single sample does not use it.
    EXPECT_EQ(single.times, std::vector<float>{0.0f}) << "one sample has time 0";
    ASSERT_EQ(single.values.size(), 1u);
    EXPECT_EQ(single.values[0].x, 1.0f);
    EXPECT_EQ(single.values[0].y, 2.0f);
    // Row2 is absent, which gives z the value 0 without ending the rows: Row3 still supplies w.
    EXPECT_EQ(single.values[0].z, 0.0f);
    EXPECT_EQ(single.values[0].w, 4.0f);

    const Client::TimeData& none = *data.timeData[1];
    EXPECT_EQ(none.times, std::vector<float>{0.0f}) << "no samples count as one";
    ASSERT_EQ(none.values.size(), 1u);
    EXPECT_EQ(none.values[0].x, 5.0f);

    const Client::TimeData& three = *data.timeData[2];
    // Only two of three times are given, and the missing one becomes 0. The times are therefore
    // not necessarily ascending.
    EXPECT_EQ(three.times, (std::vector<float>{0.0f, 0.5f, 0.0f}));
    ASSERT_EQ(three.values.size(), 3u);
    EXPECT_EQ(three.values[1].x, 2.0f);
    // Row2 = 7, 8 gives z for samples 0 and 1, so sample 1 has 8 and sample 2 falls back to 0.
    EXPECT_EQ(three.values[1].z, 8.0f);
    EXPECT_EQ(three.values[2].z, 0.0f);
}

TEST_F(ClientConfigCompilerTest, ParameterSetsBindKnownParametersToTheFirstCurveOfTheName)
{
    // Gaps do not end the list of a set: Param1 is missing, yet Param2 and even Param999 are
    // taken. Entries whose parameter (g_moon) or curve (night) is unknown are skipped, leaving
    // Param0, Param2 and Param999.
    const ClientConfigData data = compile(
        {{Source::ContextParameters, "[Parameter0]\nName = g_sun\nType = vector\n"
                                     "[Parameter1]\nName = g_water\nType = vector\n"
                                     "[TimeData0]\nName = year\nRow0 = 1\n[TimeData1]\nName = year\nRow0 = 2\n"
                                     "[TimeData2]\nName = day\n"
                                     "[ParameterSet0]\nName = set_sea_map\nParam0 = g_sun, year\n"
                                     "Param2 = g_water,day\nParam3 = g_moon, year\nParam4 = g_sun, night\n"
                                     "Param999 = g_water, year\n"
                                     "[ParameterSet1]\nName = set_empty\n"}});
    ASSERT_EQ(data.parameterSets.size(), 2u);
    const Client::ParameterSet& map = *data.parameterSets[0];
    EXPECT_STREQ(map.name, "set_sea_map");
    ASSERT_EQ(map.settings.size(), 3u);
    Render::BaseParameter* sun = data.contextParameters->find(Render::BaseParameter::internName("g_sun"));
    Render::BaseParameter* water = data.contextParameters->find(Render::BaseParameter::internName("g_water"));
    EXPECT_EQ(map.settings[0]->parameter.get(), sun) << "the context parameter itself";
    // Both TimeData0 and TimeData1 are called year. The pointers are compared because the names
    // could not tell the two apart.
    EXPECT_EQ(map.settings[0]->timeData.get(), data.timeData[0].get()) << "the first curve of the name";
    EXPECT_EQ(map.settings[1]->parameter.get(), water);
    EXPECT_EQ(map.settings[1]->timeData.get(), data.timeData[2].get());
    // The same parameter may be bound more than once in a set: Param2 ties g_water to day and
    // Param999 ties it to year.
    EXPECT_EQ(map.settings[2]->parameter.get(), water);
    // A set without any Param keys is still kept, with no settings.
    EXPECT_TRUE(data.parameterSets[1]->settings.empty());
}

TEST_F(ClientConfigCompilerTest, CrittersTakeOnlyValuesOfThreeParts)
{
    // Critter1 has two parts and Critter3 has four, so both are skipped without ending the list.
    // Critter5 is missing and does end it, so Critter6 is not read.
    const ClientConfigData data = compile({{Source::Critters, "[Critters]\nCritter0 = gull, 1, 3\nCritter1 = rat, 2\n"
                                                              "Critter2 =  cat , 0x10, 2\nCritter3 = a, 1, 2, 3\n"
                                                              "Critter4 = crow,0,0\nCritter6 = late, 1, 1\n"}});
    ASSERT_EQ(data.critters.size(), 3u);
    EXPECT_STREQ(data.critters[0].name, "gull");
    // The two numbers share one value: the first takes the low 16 bits, the second the high 16.
    // For 1 and 3 that is 3 * 65536 + 1 = 0x00030001.
    EXPECT_EQ(data.critters[0].value, 0x00030001u);
    // Blanks around the name are trimmed before it is interned.
    EXPECT_STREQ(data.critters[1].name, "cat");
    // This compares addresses, not characters, which works because interning gives equal names the
    // same pointer.
    EXPECT_EQ(data.critters[1].name, Render::BaseParameter::internName("cat")) << "interned";
    EXPECT_EQ(data.critters[1].value, 0x00020010u);
    EXPECT_STREQ(data.critters[2].name, "crow");
    // Two zeros are a valid entry, so a value of 0 does not mean that the critter is absent.
    EXPECT_EQ(data.critters[2].value, 0u);
}

TEST_F(ClientConfigCompilerTest, AnimationsRunPerBuildingTypeThroughItsVariants)
{
    // A section is named after the building type and the variant number. Variants run from 0 to
    // the first missing one, and so do the Anim entries within a variant.
    const ClientConfigData data =
        compile({{Source::Animations, "[BLD_PROD_WOOD_0]\nAnim0 = DEFAULT_CHAR, man, walk, 7, -1\n"
                                      "Anim1 = WORKER_CARRY, carrier, carry, 0x20, 3\nAnim3 = WORKER_TOOL, x, y, 1, 1\n"
                                      "[BLD_PROD_WOOD_1]\nAnim0 = WORKER_NO_TOOL, w, idle, 1, 0\n"
                                      "[BLD_PROD_WOOD_3]\nAnim0 = WORKER_TOOL, late, late, 0, 0\n"
                                      "[BLD_PROD_BRICKS_0]\nAnim1 = WORKER_TOOL, b, b, 0, 0\n"
                                      "[DECO_0]\nAnim0 = worker_tool, bird, fly, 2, 9\n"}});
    const auto& wood = data.buildingAnimations[0];
    ASSERT_EQ(wood.size(), 2u) << "variant 2 is absent";
    // Anim2 is missing, so Anim3 is not read and two animations remain.
    ASSERT_EQ(wood[0].size(), 2u);
    EXPECT_EQ(wood[0][0].workerKind, Client::WorkerAnimation::DefaultCharacter);
    EXPECT_EQ(wood[0][0].asset, "man");
    EXPECT_EQ(wood[0][0].animation, "walk");
    EXPECT_EQ(wood[0][0].palette, 7);
    EXPECT_EQ(wood[0][0].region, 8) << "negative: every region";
    EXPECT_EQ(wood[0][1].workerKind, Client::WorkerAnimation::CarryingWorker);
    EXPECT_EQ(wood[0][1].palette, 0x20);
    EXPECT_EQ(wood[0][1].region, 3);
    EXPECT_EQ(wood[1][0].workerKind, Client::WorkerAnimation::WorkerWithoutTool);
    EXPECT_TRUE(data.buildingAnimations[1].empty()) << "a variant without Anim0 ends the list";
    // Building type 50 is DECO, the last one: the building names index the array directly.
    const auto& deco = data.buildingAnimations[50];
    ASSERT_EQ(deco.size(), 1u);
    // The unknown kind does not drop the entry. It is stored with kind None, and its other values
    // are kept.
    EXPECT_EQ(deco[0][0].workerKind, Client::WorkerAnimation::None) << "names compare case-sensitively";
    // Only negative regions are replaced by 8. The 9 is kept as read and not held to a limit.
    EXPECT_EQ(deco[0][0].region, 9);
}

TEST_F(ClientConfigCompilerTest, SubtitlesHaveFixedListCounts)
{
    // Within a tutorial the subtitles run until the first gap, so Subtitle03 of Tutorial00 is lost
    // behind the missing Subtitle02. The number of lists, however, does not depend on the text.
    const ClientConfigData data = compile({{Source::Subtitles, "[Tutorial00]\nSubtitle00 = 0.5, 4, ID_A\n"
                                                               "Subtitle01 = 4.5, 8,ID_B\nSubtitle03 = 9, 9, ID_LATE\n"
                                                               "[Tutorial03]\nSubtitle00 = 2\n"
                                                               "[Intro]\nSubtitle00 = 1, 2, ID_INTRO\n"
                                                               "[AdvisorTip]\nSubtitle03 = 0.25, 6, ID_TIP\n"
                                                               "[Rival07]\nSubtitle00 = 1, 3, ID_RIVAL\n"}});
    ASSERT_EQ(data.tutorialSubtitles.size(), 8u);
    ASSERT_EQ(data.tutorialSubtitles[0].size(), 2u);
    EXPECT_EQ(data.tutorialSubtitles[0][1].start, 4.5f);
    EXPECT_EQ(data.tutorialSubtitles[0][1].end, 8.0f);
    EXPECT_EQ(data.tutorialSubtitles[0][1].textId, "ID_B");
    ASSERT_EQ(data.tutorialSubtitles[3].size(), 1u);
    EXPECT_EQ(data.tutorialSubtitles[3][0].start, 2.0f);
    // The line holds only the start time. Here the end, 1, lies before the start, 2, and the
    // record keeps it that way.
    EXPECT_EQ(data.tutorialSubtitles[3][0].end, 1.0f) << "an absent time is 1";
    EXPECT_EQ(data.tutorialSubtitles[3][0].textId, "");
    // A tutorial without a section still has its list, which is empty, so the index of a tutorial
    // stays its number.
    EXPECT_TRUE(data.tutorialSubtitles[7].empty());
    ASSERT_EQ(data.introSubtitles.size(), 1u);
    // Advisor tips are 16 fixed slots, not a run: Subtitle03 keeps slot 3 although 0 to 2 are
    // missing.
    ASSERT_EQ(data.advisorTipSubtitles.size(), 16u);
    EXPECT_EQ(data.advisorTipSubtitles[3].textId, "ID_TIP");
    EXPECT_EQ(data.advisorTipSubtitles[2].textId, "");
    // A wholly absent tip differs from a tip with an absent time, which would get 1 for that time.
    EXPECT_EQ(data.advisorTipSubtitles[2].start, 0.0f) << "an absent tip has times 0";
    EXPECT_EQ(data.advisorTipSubtitles[2].end, 0.0f);
    ASSERT_EQ(data.rivalSubtitles.size(), 8u);
    ASSERT_EQ(data.rivalSubtitles[7].size(), 1u);
    EXPECT_EQ(data.rivalSubtitles[7][0].textId, "ID_RIVAL");
}

} // namespace
