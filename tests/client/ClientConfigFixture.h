/*
 * Supplies the configuration tests with fresh singletons, a filled `ClientConfigData` and a check
 * for fatal reports. GoogleTest builds the fixture object first, so the fresh singletons are in
 * place when `SetUp` registers the types. `fullRecord` then returns a new record on each call,
 * with parameters and time data shared between its sets, so a test can compare links as well as
 * values. `fatalReportOf` stands apart from the fixture: it swaps the report sink for one that
 * throws, runs the call and turns the exception into a string.
 */
#pragma once
// A fresh string database and type library with the configuration's stored types, a record
// that fills every field of the file, and a way to catch the fatal reports of a load.
#include "client/ClientConfig.h"
#include "client/ClientConfigData.h"
#include "client/View/ViewMatrixParameter.h"
#include "client/View/ViewVectorParameter.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "platform/kit/Matrix4.h"
#include "render/BaseParameter.h"
#include "render/DeviceObjects/StateSet.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace ClientTest {

// The report of a fatal error, thrown by the report sink so that the test goes on.
struct FatalReport {
    // An owned copy, because the sink gets only a pointer and a length.
    std::string text;
};

// Only `ReportLevelError` throws; reports of other levels are dropped while this sink is
// installed. The text is built from `length`, so it need not end in a null character.
inline void throwFatalReports(std::uint32_t, int level, const char* text, int length)
{
    if (level == Core::ReportLevelError) {
        throw FatalReport{std::string(text, static_cast<std::size_t>(length))};
    }
}

// The text of the fatal report the call ends in, or none.
template <class F>
std::optional<std::string> fatalReportOf(F&& call)
{
    // The former sink is kept because the swap is the only place that hands it out, and it has to
    // go back after the call.
    const Core::ReportSink previous = Core::replaceReportSink(&throwFatalReports);
    std::optional<std::string> report;
    try {
        // A fatal report leaves `call` at the point of the report, so statements after it do not
        // run. Results that a test needs from the call must be set before that point.
        call();
    } catch (const FatalReport& fatal) {
        report = fatal.text;
    }
    // Reached after a normal return, with `report` still empty, and after a caught report alike.
    Core::replaceReportSink(previous);
    return report;
}

class ClientConfigFixture : public ::testing::Test {
protected:
    // Runs before each test, since every test has its own fixture object and so starts without
    // registered types.
    void SetUp() override { Client::ClientConfig::registerTypes(); }

    // Floats whose bits a careless copy would change: negative zero, a denormal, the largest.
    static kit::Matrix4 oddMatrix()
    {
        kit::Matrix4 matrix{};
        for (std::size_t i = 0; i < matrix.size(); ++i) {
            // Steps from about -0.7 at index 0 to about 0.8 at index 15. Most of these values have
            // no exact binary form, so a trip through rounded text can show.
            matrix[i] = static_cast<float>(i) * 0.1f - 0.7f;
        }
        // Negative zero compares equal to 0.0f, so a lost sign shows only when the bits are
        // compared. These special values go in after the loop, which would overwrite them.
        matrix[0] = -0.0f;
        matrix[5] = std::numeric_limits<float>::denorm_min();
        matrix[10] = std::numeric_limits<float>::max();
        matrix[15] = -std::numeric_limits<float>::infinity();
        return matrix;
    }

    // Every field of the current file filled.
    static Client::ClientConfigData fullRecord()
    {
        // `sun` and `year` each appear in both parameter sets, and both parameters are in
        // `contextParameters` as well. A copy that makes a new object for each reference would
        // have equal values but different links.
        Client::ClientConfigData data;
        data.contextParameters = Core::makeRef<Render::StateSet>();
        auto sun = Core::makeRef<Client::ViewVectorParameter>("g_sun", Render::Vector4{0.25f, -1.0f, 0.5f, 0.0f});
        auto bones = Core::makeRef<Client::ViewMatrixParameter>("g_bones", oddMatrix());
        data.contextParameters->add(sun.get());
        data.contextParameters->add(bones.get());
        auto year = Core::makeRef<Client::TimeData>("year");
        year->times = {0.0f, 0.5f};
        // `values` runs parallel to `times`, so both need the same length: two entries here, one
        // for `day`.
        year->values.resize(2);
        year->values[1].z = 3.0f;
        auto day = Core::makeRef<Client::TimeData>("day");
        day->times = {0.0f};
        day->values.resize(1);
        data.timeData = {year, day};
        auto seaMap = Core::makeRef<Client::ParameterSet>("set_sea_map");
        seaMap->settings.push_back(Core::makeRef<Client::ParameterSetting>(sun.get(), year.get()));
        auto town = Core::makeRef<Client::ParameterSet>("set_default_town");
        town->settings.push_back(Core::makeRef<Client::ParameterSetting>(sun.get(), day.get()));
        town->settings.push_back(Core::makeRef<Client::ParameterSetting>(bones.get(), year.get()));
        data.parameterSets = {seaMap, town};

        data.quaywallAsset = "quay";
        data.projectileAssets = {"ball", "chain"};
        data.soldierAsset = "soldier";
        data.ramAsset = "ram";
        data.trekWmAsset = "wm";
        data.trekAsset = "trek";
        data.trekOxenAsset = "oxen";
        data.poorCitizens = {{"poor", 0.9f, 0.1f, 2}};
        data.wealthyCitizens = {{"wealthy", 1.0f, 0.1f, 0}, {"wealthy2", 1.1f, 0.0f, -4}};
        data.specialCitizens = {{"priest", 0.8f, 0.0f, 0}};
        data.childCitizens = {{"boy", 1.3f, 0.2f, 1}};
        data.rat = {"rat", 1.6f, 0.3f, 0};
        data.ratCatcher = {"ratcatcher", 0.9f, 0.0f, 0};
        data.dog = {"dog", 1.4f, 0.3f, 2};
        data.dogQuota = 0.04f;
        data.pig = {"pig", 0.7f, 0.2f, 1};
        data.pigQuota = 0.03f;
        data.protagonistRoutes = {{24, 28, 0, 0}};
        data.townRoadWidthScale = 8.0f;
        data.townRoadBorderFrac = 0.5f;
        data.landRouteWidthScale = 24.0f;
        data.landRouteBorderFrac = 0.4f;
        data.citizenSpeed = 1.0f;
        data.citizenMax = 400.0f;
        data.citizenFaktor = 0.08f;
        data.childrenShare = 0.15f;
        data.specialShare = 0.05f;
        data.beggarsShare = 0.03f;
        data.marketShare = 0.35f;
        data.marketVisitsMin = 2;
        data.marketVisitsMax = 4;
        data.beggarsMax = 12;
        data.advisorVideo = "advisor";
        data.creditsVideo = "credits";
        data.bootVideo = "boot";
        data.introVideo = "intro";
        data.rivalVideos[7] = {"r7a", "r7b"};
        // Empty names hold a place. Dropping them would shorten this list to one entry and move
        // "s1" from index 1 to index 0 in the next.
        data.eventVideos = {"e0", ""};
        data.specialEventVideos = {"", "s1"};
        data.campaignVideos = {"campaign0"};
        data.tutorialVideos = {"tutorial0", "tutorial1"};
        data.critters = {{Render::BaseParameter::internName("gull"), 0x00030001},
                         {Render::BaseParameter::internName("crow"), 5}};
        for (std::size_t color = 0; color < data.colors.size(); ++color) {
            // Sixteenths are exact in binary, so the colours can be compared with plain equality.
            // Colour 4, for example, becomes {0.25, 0.75, 0.25, 1}.
            const float c = static_cast<float>(color) / 16.0f;
            data.colors[color] = {c, 1.0f - c, 0.25f, 1.0f};
        }
        // Set after the loop, which would otherwise replace it. It has an alpha other than 1.
        data.colors[Client::ClientConfigData::ObjectHighlight] = {0.5f, 0.5f, 0.5f, 0.5f};
        // The loop is bounded by `kFootprints` and not by this list, so the list needs at least
        // that many names, in index order. Index 5 gives "build_6x10", "wreck_6x10" and
        // "place_6x10".
        const char* footprints[] = {"2x2", "3x3", "4x4", "6x2", "6x6", "6x10"};
        for (std::size_t footprint = 0; footprint < Client::ClientConfigData::kFootprints; ++footprint) {
            data.constructionEffects[footprint] = std::string("build_") + footprints[footprint];
            data.destructionEffects[footprint] = std::string("wreck_") + footprints[footprint];
            data.placementEffects[footprint] = std::string("place_") + footprints[footprint];
        }
        Client::WorkerAnimation carrier;
        carrier.workerKind = Client::WorkerAnimation::CarryingWorker;
        carrier.asset = "carrier";
        carrier.animation = "carry";
        carrier.palette = 0x1234;
        carrier.region = 8;
        // Differs from `carrier` in the animation name alone, so mixing up the two shows in that
        // field only.
        Client::WorkerAnimation bird = carrier;
        bird.animation = "fly";
        // Entry 0 has one group of two animations, entry 50 two groups of one. Flattening the
        // groups would make the two shapes look alike.
        data.buildingAnimations[0] = {{carrier, carrier}};
        data.buildingAnimations[50] = {{carrier}, {bird}};
        // Only the first of the eight lists is filled; the empty ones keep their index.
        data.tutorialSubtitles.resize(8);
        data.tutorialSubtitles[0] = {{0.5f, 4.0f, "ID_A"}, {4.5f, 8.0f, "ID_B"}};
        for (std::size_t tip = 0; tip < Client::ClientConfigData::kAdvisorTips; ++tip) {
            data.advisorTipSubtitles.push_back({0.25f, 6.0f, "ID_TIP" + std::to_string(tip)});
        }
        data.introSubtitles = {{1.0f, 2.0f, "ID_INTRO"}};
        data.rivalSubtitles.resize(8);
        data.rivalSubtitles[1] = {{1.0f, 3.5f, "ID_RIVAL"}};
        return data;
    }

    TestSupport::FreshSingletons singletons;
};

} // namespace ClientTest
