// The weather of a town: a kind asked for at set-up shows at once, a different kind fades in over
// game days while the old one fades out (the town's own lighting keeping what both leave), the
// fade crosses the turn of the year, the weather meshes follow their kinds, only kinds of the
// table have a set, and the cloud generator's fade follows the player's option.
#include "../Object/ObjectFixture.h"

#include "client/UserOptions.h"
#include "client/View/Helper/WeatherMgr.h"
#include "client/View/ParameterSet.h"
#include "client/View/ParameterSetting.h"
#include "client/View/TimeData.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "render/MatrixParameter.h"
#include "render/TextureShader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using Client::WeatherMgr;

constexpr std::uint32_t kStepsPerDay = 256;
constexpr std::uint32_t kStepsPerYear = 93440;

// The kinds the tests fade between, and one whose row names a mesh.
constexpr std::uint32_t kOld = 3;
constexpr std::uint32_t kNew = 5;

// The town's own values, and those of the old and the new weather (the same all year).
constexpr Render::Vector4 kTown{0.1f, 0.2f, 0.3f, 0.4f};
constexpr Render::Vector4 kOldValue{1.0f, 2.0f, 3.0f, 4.0f};
constexpr Render::Vector4 kNewValue{10.0f, 20.0f, 30.0f, 40.0f};

Render::Vector4 weighted(float town, float old, float fresh)
{
    return {town * kTown.x + old * kOldValue.x + fresh * kNewValue.x,
            town * kTown.y + old * kOldValue.y + fresh * kNewValue.y,
            town * kTown.z + old * kOldValue.z + fresh * kNewValue.z,
            town * kTown.w + old * kOldValue.w + fresh * kNewValue.w};
}

kit::Matrix4 matrixOf(const Render::Vector4& v)
{
    kit::Matrix4 m{};
    for (std::size_t row = 0; row < 4; ++row) {
        m[row * 4 + 0] = v.x * static_cast<float>(row + 1);
        m[row * 4 + 1] = v.y * static_cast<float>(row + 1);
        m[row * 4 + 2] = v.z * static_cast<float>(row + 1);
        m[row * 4 + 3] = v.w * static_cast<float>(row + 1);
    }
    return m;
}

class WeatherMgrTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        world = Core::makeRef<Database::World>();
        parts->simulation.setWorld(world.get());
        client.userOptions = &options;
        shared = Core::makeRef<Render::VectorParameter>("g_fogColor", kTown);
        oldOnly = Core::makeRef<Render::VectorParameter>("g_sunColor", kTown);
        newOnly = Core::makeRef<Render::VectorParameter>("g_ambientColor", kTown);
        sharedMatrix = Core::makeRef<Render::MatrixParameter>("g_weatherMatrix", matrixOf(kTown));
        for (std::uint32_t kind = 0; kind < WeatherMgr::kNoWeather; ++kind) {
            Shared::WeatherKind& row = rules->weatherKinds.kinds[kind];
            row.name = intern("");
            row.set = intern(("weather_" + std::to_string(kind)).c_str());
            row.fadeIn = 1.0f;
            row.fadeOut = 1.0f;
        }
        addSet(kOld, kOldValue, {shared.get(), oldOnly.get(), sharedMatrix.get()});
        addSet(kNew, kNewValue, {shared.get(), newOnly.get(), sharedMatrix.get()});
        weather = Core::makeRef<WeatherMgr>();
    }
    void TearDown() override
    {
        // Counted objects live in the core's memory: gone before it.
        weather.reset();
        shared.reset();
        oldOnly.reset();
        newOnly.reset();
        sharedMatrix.reset();
        world.reset();
        ObjectFixture::TearDown();
    }

    static const char* intern(const char* text) { return ObjectTest::intern(text); }

    // The kind's set drives each parameter to the value (a matrix to its matrix of the value).
    void addSet(std::uint32_t kind, const Render::Vector4& value, const std::vector<Render::BaseParameter*>& targets)
    {
        auto set = Core::makeRef<Client::ParameterSet>(rules->weatherKinds.kinds[kind].set);
        for (Render::BaseParameter* target : targets) {
            auto curve = Core::makeRef<Client::TimeData>("constant");
            curve->times.push_back(0.0f);
            const bool matrix = dynamic_cast<Render::MatrixDataParameter*>(target) != nullptr;
            const std::size_t rows = matrix ? 4 : 1;
            for (std::size_t row = 0; row < rows; ++row) {
                Client::TimeData::Value sample;
                const float scale = static_cast<float>(row + 1);
                sample.x = value.x * scale;
                sample.y = value.y * scale;
                sample.z = value.z * scale;
                sample.w = value.w * scale;
                curve->values.push_back(sample);
            }
            if (matrix) {
                curve->times.assign(4, 0.0f);
            }
            set->settings.push_back(Core::makeRef<Client::ParameterSetting>(target, curve.get()));
        }
        parts->config.parameterSetsByName[set->name] = set;
    }

    // One frame of the town view: the town's own values, then the weather.
    void frame(std::uint32_t step)
    {
        world->setWorldTime(step);
        shared->setValue(kTown);
        oldOnly->setValue(kTown);
        newOnly->setValue(kTown);
        sharedMatrix->setValue(matrixOf(kTown));
        weather->update();
    }

    // Entering a town of the old weather at the step.
    void enterWithOld(std::uint32_t step)
    {
        weather->init(&client);
        weather->setWeather(kOld);
        frame(step);
        ASSERT_EQ(weather->state(), WeatherMgr::kSteady);
        ASSERT_EQ(weather->current().kind, kOld);
    }

    static void expectVector(const Render::Vector4& actual, const Render::Vector4& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
        EXPECT_NEAR(actual.w, expected.w, 1e-3f) << what;
    }

    // The shared parameters hold town × (1 − e − g) + old × g + new × e; a parameter of one set
    // only keeps the town's value for the other's share.
    void expectWeights(float e, float g, const std::string& what)
    {
        const float town = 1.0f - e - g;
        expectVector(shared->getValue(), weighted(town, g, e), what + " (both sets)");
        expectVector(oldOnly->getValue(), weighted(1.0f - g, g, 0.0f), what + " (old set only)");
        expectVector(newOnly->getValue(), weighted(1.0f - e, 0.0f, e), what + " (new set only)");
        const kit::Matrix4 matrix = sharedMatrix->getValue();
        const kit::Matrix4 expected = matrixOf(weighted(town, g, e));
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_NEAR(matrix[i], expected[i], 5e-3f) << what << " (matrix component " << i << ")";
        }
    }

    Core::RefPtr<Database::World> world;
    Client::UserOptions options;
    Core::RefPtr<Render::VectorParameter> shared;
    Core::RefPtr<Render::VectorParameter> oldOnly;
    Core::RefPtr<Render::VectorParameter> newOnly;
    Core::RefPtr<Render::MatrixParameter> sharedMatrix;
    Core::RefPtr<WeatherMgr> weather;
};

TEST_F(WeatherMgrTest, TheKindAskedForAtSetUpShowsAtOnce)
{
    weather->init(&client);
    EXPECT_EQ(weather->state(), WeatherMgr::kSetUp);
    EXPECT_EQ(weather->current().kind, WeatherMgr::kNoWeather);
    EXPECT_EQ(weather->fadeIn(), 1.0f);
    EXPECT_EQ(weather->fadeOut(), 1.0f);
    weather->setWeather(kOld);
    frame(1000);
    EXPECT_EQ(weather->state(), WeatherMgr::kSteady);
    EXPECT_EQ(weather->current().kind, kOld);
    EXPECT_EQ(weather->incoming().kind, WeatherMgr::kNoWeather);
    expectWeights(0.0f, 1.0f, "the old weather whole");
}

TEST_F(WeatherMgrTest, AskingForTheCurrentKindStaysSteady)
{
    enterWithOld(1000);
    weather->setWeather(kOld);
    EXPECT_EQ(weather->incoming().kind, kOld);
    frame(5000);
    EXPECT_EQ(weather->state(), WeatherMgr::kSteady);
    EXPECT_EQ(weather->current().kind, kOld);
    EXPECT_EQ(weather->incoming().kind, WeatherMgr::kNoWeather);
    EXPECT_EQ(weather->start(), 0.0f) << "no transition began";
    expectWeights(0.0f, 1.0f, "still the old weather");
}

// Fading from the old kind to the new over days; fade-in is the new kind's, fade-out the old one's.
TEST_F(WeatherMgrTest, TransitionWeightsByDay)
{
    struct Case {
        float fadeIn;
        float fadeOut;
        std::uint32_t steps; // since the transition began
        float e;
        float g;
        bool ended;
    };
    const Case cases[] = {
        {2, 4, 0, 0.0f, 1.0f, false},                        // the old set applied whole
        {2, 4, kStepsPerDay, 0.4f, 0.6f, false},             // 0.5 and 0.75 normalised: a cross-fade
        {2, 4, 2 * kStepsPerDay, 2.0f / 3.0f, 1.0f / 3.0f, false}, // fully in, not yet out
        {2, 4, 3 * kStepsPerDay, 0.8f, 0.2f, false},
        {2, 4, 4 * kStepsPerDay + 1, 1.0f, 0.0f, true},      // in and out together: done
        {4, 2, kStepsPerDay, 0.25f, 0.5f, false},            // the town keeps a quarter
        {4, 2, 2 * kStepsPerDay, 0.5f, 0.0f, false},         // out, not yet in: the new set half
        {4, 2, 3 * kStepsPerDay, 0.75f, 0.0f, false},
        {4, 2, 4 * kStepsPerDay + 1, 1.0f, 0.0f, true},
        {4, 2, 9 * kStepsPerDay, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        const std::string what = "fade in " + std::to_string(c.fadeIn) + ", out " + std::to_string(c.fadeOut) +
                                 ", step " + std::to_string(c.steps);
        rules->weatherKinds.kinds[kNew].fadeIn = c.fadeIn;
        rules->weatherKinds.kinds[kOld].fadeOut = c.fadeOut;
        constexpr std::uint32_t kStart = 40 * kStepsPerDay;
        enterWithOld(kStart);
        weather->setWeather(kNew);
        frame(kStart);
        ASSERT_EQ(weather->state(), WeatherMgr::kTransition) << what;
        EXPECT_EQ(weather->fadeIn(), c.fadeIn) << what;
        EXPECT_EQ(weather->fadeOut(), c.fadeOut) << what;
        frame(kStart + c.steps);
        expectWeights(c.e, c.g, what);
        if (c.ended) {
            EXPECT_EQ(weather->state(), WeatherMgr::kSteady) << what;
            EXPECT_EQ(weather->current().kind, kNew) << what;
            EXPECT_EQ(weather->incoming().kind, WeatherMgr::kNoWeather) << what;
            frame(kStart + c.steps + kStepsPerDay);
            expectWeights(1.0f, 0.0f, what + ", a day later");
        } else {
            EXPECT_EQ(weather->state(), WeatherMgr::kTransition) << what;
            EXPECT_EQ(weather->current().kind, kOld) << what;
            EXPECT_EQ(weather->incoming().kind, kNew) << what;
        }
    }
}

// The town's share never jumps: just after the start and just before the end the blend is close
// to the whole old and the whole new weather.
TEST_F(WeatherMgrTest, TheTownShareFadesWithoutJumps)
{
    rules->weatherKinds.kinds[kNew].fadeIn = 4.0f;
    rules->weatherKinds.kinds[kOld].fadeOut = 2.0f;
    enterWithOld(0);
    weather->setWeather(kNew);
    frame(0);
    frame(1); // e = 1/1024, g = 1 − 1/512
    expectWeights(1.0f / 1024.0f, 1.0f - 1.0f / 512.0f, "a step in");
    frame(2 * kStepsPerDay - 1); // g almost 0, e almost a half
    expectWeights((2.0f * kStepsPerDay - 1.0f) / (4.0f * kStepsPerDay), 1.0f / 512.0f, "a step before fully out");
}

TEST_F(WeatherMgrTest, ATransitionAcrossTheTurnOfTheYearCountsItsDays)
{
    rules->weatherKinds.kinds[kNew].fadeIn = 2.0f;
    rules->weatherKinds.kinds[kOld].fadeOut = 4.0f;
    constexpr std::uint32_t kStart = 5 * kStepsPerYear - kStepsPerDay / 2; // half a day before new year
    enterWithOld(kStart);
    weather->setWeather(kNew);
    frame(kStart);
    ASSERT_EQ(weather->state(), WeatherMgr::kTransition);
    EXPECT_NEAR(weather->start(), 1.0f - 128.0f / kStepsPerYear, 1e-6f);
    frame(kStart + kStepsPerDay); // half a day into the new year
    expectWeights(0.4f, 0.6f, "a day in, across the turn");
    frame(kStart + 4 * kStepsPerDay + 1);
    EXPECT_EQ(weather->state(), WeatherMgr::kSteady);
    EXPECT_EQ(weather->current().kind, kNew);
}

TEST_F(WeatherMgrTest, FromNoWeatherTheNewKindFadesInOverTheTown)
{
    weather->init(&client);
    frame(0); // a town without weather
    EXPECT_EQ(weather->current().kind, WeatherMgr::kNoWeather);
    expectWeights(0.0f, 0.0f, "no weather");
    rules->weatherKinds.kinds[kNew].fadeIn = 2.0f;
    weather->setWeather(kNew);
    frame(0);
    ASSERT_EQ(weather->state(), WeatherMgr::kTransition);
    frame(kStepsPerDay);
    expectWeights(0.5f, 0.0f, "half in");
    frame(2 * kStepsPerDay);
    EXPECT_EQ(weather->state(), WeatherMgr::kSteady);
    EXPECT_EQ(weather->current().kind, kNew);
}

// A row without fade days (a missing key reads as 0) changes at once, never into NaN values.
TEST_F(WeatherMgrTest, AFadeOfNoDaysIsOverAtOnce)
{
    rules->weatherKinds.kinds[kNew].fadeIn = 0.0f;
    rules->weatherKinds.kinds[kOld].fadeOut = 0.0f;
    enterWithOld(100);
    weather->setWeather(kNew);
    frame(100);
    frame(100); // no time has passed: the world is paused
    expectWeights(1.0f, 0.0f, "the new weather whole");
    EXPECT_EQ(weather->state(), WeatherMgr::kSteady);
    EXPECT_EQ(weather->current().kind, kNew);
}

TEST_F(WeatherMgrTest, OnlyKindsOfTheTableHaveASetAndAreAskedFor)
{
    weather->init(&client);
    EXPECT_NE(weather->parameterSet(kOld), nullptr);
    EXPECT_EQ(weather->parameterSet(WeatherMgr::kNoWeather), nullptr);
    EXPECT_EQ(weather->parameterSet(200), nullptr);
    rules->weatherKinds.kinds[kNew].set = intern("not_configured");
    EXPECT_EQ(weather->parameterSet(kNew), nullptr);

    weather->setWeather(kOld);
    for (const std::uint32_t kind : {11u, 12u, 255u, 0xFFFFFFFFu}) {
        weather->setWeather(kind);
        EXPECT_EQ(weather->incoming().kind, kOld) << "kind " << kind << " is ignored";
    }
}

// A joined game's town record may carry any byte: only a kind of the table is weather.
TEST_F(WeatherMgrTest, ATownRecordsWeatherKindIsBoundChecked)
{
    auto town = Core::makeRef<Database::Town>();
    const std::pair<std::uint8_t, std::uint32_t> cases[] = {
        {0, 0}, {kOld, kOld}, {10, 10}, {11, WeatherMgr::kNoWeather}, {37, WeatherMgr::kNoWeather},
        {255, WeatherMgr::kNoWeather}};
    for (const auto& [byte, kind] : cases) {
        town->status.statusType = byte;
        EXPECT_EQ(WeatherMgr::townWeather(*town), kind) << "byte " << int(byte);
    }

    town->status.statusType = 37;
    weather->init(&client);
    weather->setWeather(WeatherMgr::townWeather(*town));
    frame(0);
    EXPECT_EQ(weather->state(), WeatherMgr::kSteady);
    EXPECT_EQ(weather->current().kind, WeatherMgr::kNoWeather);
    EXPECT_FALSE(weather->current().mesh);
    expectWeights(0.0f, 0.0f, "no weather for a kind out of range");
}

TEST_F(WeatherMgrTest, EachKindKeepsTheMeshOfItsRow)
{
    addAsset("weather_rain");
    rules->weatherKinds.kinds[kNew].name = intern("weather_rain");
    enterWithOld(0);
    EXPECT_FALSE(weather->current().mesh) << "the old kind's row names no mesh";
    EXPECT_TRUE(assets->asked.empty());

    weather->setWeather(kNew);
    ASSERT_TRUE(weather->incoming().mesh);
    EXPECT_EQ(weather->incoming().mesh->unitCount(), 1u);
    EXPECT_EQ(assets->asked, std::vector<std::string>{"weather_rain"});
    const Components::RenderMeshComponent* rain = weather->incoming().mesh.get();

    frame(0);
    frame(3 * kStepsPerDay);
    EXPECT_EQ(weather->state(), WeatherMgr::kSteady);
    EXPECT_EQ(weather->current().mesh.get(), rain) << "the mesh came with its kind";
    EXPECT_FALSE(weather->incoming().mesh);

    weather->setWeather(kOld);
    EXPECT_FALSE(weather->incoming().mesh) << "asking again drops the mesh the kind had";
}

TEST_F(WeatherMgrTest, TheCloudFadeFollowsTheOption)
{
    auto contextParameters = Core::makeRef<Render::StateSet>();
    contextParameters->add(Core::makeRef<Render::VectorParameter>("g_weatherData", kTown).get());
    parts->config.data.contextParameters = contextParameters;

    weather->init(&client);
    Render::TextureShader* clouds = weather->cloudShader();
    ASSERT_NE(clouds, nullptr);
    EXPECT_EQ(clouds->key(), WeatherMgr::kCloudShaderId);
    EXPECT_NE(clouds->stateSet()->find(intern("g_weatherData")), nullptr) << "the context parameters reach it";
    EXPECT_EQ(clouds->stateSet()->find(intern(WeatherMgr::kCloudFadeName)), nullptr);

    const std::pair<bool, float> cases[] = {{true, 1.0f}, {false, 0.0f}, {true, 1.0f}};
    for (const auto& [cloudsOn, x] : cases) {
        options.current.values.townView.cloudShadow = cloudsOn;
        weather->updateCloudFade();
        const auto* fade = dynamic_cast<const Render::VectorParameter*>(
            clouds->stateSet()->find(intern(WeatherMgr::kCloudFadeName)));
        ASSERT_NE(fade, nullptr);
        const Render::Vector4 value = fade->getValue();
        EXPECT_EQ(value.x, x) << "clouds on " << cloudsOn;
        EXPECT_EQ(value.y, 0.0f);
        EXPECT_EQ(value.z, 0.0f);
        EXPECT_EQ(value.w, 0.0f);
    }

    // The first update, and every frame of a transition, marks the clouds for a redraw.
    options.current.values.townView.cloudShadow = false;
    weather->setWeather(kOld);
    frame(0);
    EXPECT_TRUE(clouds->renderRequested());
    EXPECT_EQ(dynamic_cast<const Render::VectorParameter*>(clouds->stateSet()->find(intern(WeatherMgr::kCloudFadeName)))
                  ->getValue()
                  .x,
              0.0f);

    weather->releaseCloudShader();
    EXPECT_EQ(weather->cloudShader(), nullptr);
    weather->setWeather(kNew);
    frame(0);
    frame(kStepsPerDay / 2); // a transition without clouds goes on
    EXPECT_EQ(weather->state(), WeatherMgr::kTransition);
}

TEST_F(WeatherMgrTest, WithoutStaticDataOrDeviceNothingIsShown)
{
    client.device = nullptr;
    client.simulation = nullptr;
    weather->init(&client);
    EXPECT_EQ(weather->cloudShader(), nullptr);
    weather->setWeather(kOld);
    frame(0);
    EXPECT_EQ(weather->current().kind, kOld);
    EXPECT_FALSE(weather->current().mesh);
    EXPECT_EQ(weather->parameterSet(kOld), nullptr);
    expectWeights(0.0f, 0.0f, "nothing to apply");
}

} // namespace
