// Parameter sets: a vector curve blends the samples around the phase (across the wrap from the
// last sample to the first), a matrix curve steps from sample to sample, and the name map.
#include "client/View/ParameterSet.h"
#include "client/View/ParameterSetting.h"
#include "client/View/TimeData.h"
#include "core/RefPtr.h"
#include "platform/kit/Matrix4.h"
#include "render/MatrixParameter.h"
#include "render/VectorParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using Client::ParameterSet;
using Client::ParameterSetting;
using Client::TimeData;

// Applies small hand-made curves at chosen phases and checks what arrives in the parameters. A
// test builds a curve from times and rows, ties it to a parameter with setOf, calls applyAt and
// reads the parameter back. A row is four floats: one row makes a vector sample, four in a run
// make a matrix sample. Where applyAt is tested, the parameters start from a value their curves do
// not hold, which tells a skipped setting from an applied one. The last test leaves the phase
// aside and checks which parameter a name map ends up with.
Core::RefPtr<TimeData> curve(std::vector<float> times, const std::vector<Render::Vector4>& rows)
{
    auto data = Core::makeRef<TimeData>("curve");
    data->times = std::move(times);
    for (const Render::Vector4& row : rows) {
        TimeData::Value value;
        value.x = row.x;
        value.y = row.y;
        value.z = row.z;
        value.w = row.w;
        data->values.push_back(value);
    }
    return data;
}

// Makes a set of one setting; tests that need more push them onto it. Many callers pass a curve
// that dies at the end of their statement, so they rely on the setting to keep its own reference.
Core::RefPtr<ParameterSet> setOf(Render::BaseParameter* parameter, TimeData* data)
{
    auto set = Core::makeRef<ParameterSet>("set_sea_map");
    set->settings.push_back(Core::makeRef<ParameterSetting>(parameter, data));
    return set;
}

void expectVector(const Render::Vector4& actual, const Render::Vector4& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-5f) << what;
}

// The second sample is the first plus 4 in each component, so a blend in the wrong direction
// shows. With f = 0.7, second to first gives x = 5 × 0.3 + 1 × 0.7 = 2.2, and first to second
// gives 3.8.
constexpr Render::Vector4 kFirst{1.0f, 2.0f, 3.0f, 4.0f};
constexpr Render::Vector4 kSecond{5.0f, 6.0f, 7.0f, 8.0f};
// Lies below both samples, so no blend of them with a weight from 0 to 1 can produce it.
constexpr Render::Vector4 kUntouched{-9.0f, -9.0f, -9.0f, -9.0f};

// First × (1 − f) + second × f.
Render::Vector4 mix(const Render::Vector4& first, const Render::Vector4& second, float f)
{
    return {first.x * (1 - f) + second.x * f, first.y * (1 - f) + second.y * f, first.z * (1 - f) + second.z * f,
            first.w * (1 - f) + second.w * f};
}

TEST(ParameterSetTest, AVectorBlendsTheSamplesAroundThePhaseAcrossTheWrap)
{
    // Samples at 0.25 (first) and 0.75 (second).
    struct Case {
        float t;
        Render::Vector4 expected;
    };
    // After the last sample the wrap leads on to the first: at 0.95, f = (0.95 − 0.75) / 0.5 =
    // 0.4. Phase 0 gives (0 − 0.75 + 1) / 0.5 = 0.5 and phase 1 gives (1 − 0.75) / 0.5 = 0.5, so
    // −3 and 7 expect the same vector.
    const Case cases[] = {
        // Before the first sample: from the last across the wrap, f = (0.1 − 0.75 + 1) / (0.25 − 0.75 + 1).
        {0.1f, mix(kSecond, kFirst, 0.7f)},
        {0.25f, kFirst},
        {0.5f, mix(kFirst, kSecond, 0.5f)},
        {0.75f, kSecond},
        {0.95f, mix(kSecond, kFirst, 0.4f)},
        // Outside 0 … 1 the phase is held to its ends.
        {-3.0f, mix(kSecond, kFirst, 0.5f)},
        {7.0f, mix(kSecond, kFirst, 0.5f)},
    };
    auto value = Core::makeRef<Render::VectorParameter>("g_light0Dir", kUntouched);
    const auto set = setOf(value.get(), curve({0.25f, 0.75f}, {kFirst, kSecond}).get());
    for (const Case& c : cases) {
        set->applyAt(c.t);
        expectVector(value->getValue(), c.expected, "t = " + std::to_string(c.t));
    }
}

TEST(ParameterSetTest, OneSampleIsTheValueWhateverThePhase)
{
    auto value = Core::makeRef<Render::VectorParameter>("g_waterColor", kUntouched);
    const auto set = setOf(value.get(), curve({0.5f}, {kSecond}).get());
    for (const float t : {0.0f, 0.3f, 0.9f, -2.0f, 5.0f}) {
        // Each phase expects the same value, so without this reset a call that wrote nothing would
        // pass on the result of the one before.
        value->setValue(kUntouched);
        set->applyAt(t);
        expectVector(value->getValue(), kSecond, "t = " + std::to_string(t));
    }
}

TEST(ParameterSetTest, SamplesAtZeroAndOneMeetAtTheEndWithoutDividingByZero)
{
    // The wrap from the sample at 1 to the one at 0 spans nothing: at t = 1 the later sample holds.
    auto value = Core::makeRef<Render::VectorParameter>("g_wind", kUntouched);
    const auto set = setOf(value.get(), curve({0.0f, 1.0f}, {kFirst, kSecond}).get());
    // Phase 4 is held to 1, so both meet the empty span 0 − 1 + 1 = 0. The distance from the last
    // sample is 0 as well, and 0 / 0 would be NaN.
    for (const float t : {1.0f, 4.0f}) {
        set->applyAt(t);
        EXPECT_FALSE(std::isnan(value->getValue().x)) << "t = " << t;
        expectVector(value->getValue(), kSecond, "t = " + std::to_string(t));
    }
    set->applyAt(0.5f);
    expectVector(value->getValue(), mix(kFirst, kSecond, 0.5f), "t = 0.5");
    set->applyAt(0.0f);
    expectVector(value->getValue(), kFirst, "t = 0");
}

TEST(ParameterSetTest, AMatrixTakesTheSampleAtOrBeforeThePhaseWithoutBlending)
{
    // Two matrices of four rows each, timed 0 and 0.5.
    const std::vector<Render::Vector4> rows = {{1, 0, 0, 0},  {0, 1, 0, 0},  {0, 0, 1, 0},  {3, 4, 5, 1},
                                               {2, 0, 0, 0},  {0, 2, 0, 0},  {0, 0, 2, 0},  {6, 7, 8, 1}};
    const kit::Matrix4 first{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    const kit::Matrix4 second{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 6, 7, 8, 1};
    auto value = Core::makeRef<Render::MatrixParameter>("g_posteffect", kit::Matrix4{});
    // The time of a matrix is repeated on each of its four rows, which keeps times and rows equal
    // in number.
    const auto set = setOf(value.get(), curve({0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f}, rows).get());
    struct Case {
        float t;
        const kit::Matrix4& expected;
    };
    // A sample holds from exactly its own time on: 0.4999 still gives the first and 0.5 the
    // second. Nothing wraps towards the first near the end, and −1 and 2 are held to 0 and 1.
    const Case cases[] = {{0.0f, first}, {0.25f, first}, {0.4999f, first}, {0.5f, second},
                          {0.99f, second}, {1.0f, second}, {-1.0f, first}, {2.0f, second}};
    for (const Case& c : cases) {
        set->applyAt(c.t);
        // Compared exactly, so even a slight blend of the two matrices would fail.
        EXPECT_EQ(value->getValue(), c.expected) << "t = " << c.t;
    }

    // One matrix is the value whatever t.
    auto single = Core::makeRef<Render::MatrixParameter>("g_single", kit::Matrix4{});
    // The last four rows are the second matrix. The phase 0.1 lies before its first time, 0.7, so
    // no sample lies at or before the phase and the only one must still be taken.
    setOf(single.get(), curve({0.7f, 0, 0, 0}, std::vector<Render::Vector4>(rows.begin() + 4, rows.end())).get())->applyAt(0.1f);
    EXPECT_EQ(single->getValue(), second);
}

TEST(ParameterSetTest, EverySettingIsAppliedAndShortCurvesChangeNothing)
{
    auto sun = Core::makeRef<Render::VectorParameter>("g_sun", kUntouched);
    auto fog = Core::makeRef<Render::VectorParameter>("g_fog", kUntouched);
    auto lopsided = Core::makeRef<Render::VectorParameter>("g_lopsided", kUntouched);
    auto partial = Core::makeRef<Render::MatrixParameter>("g_partial", kit::identity4());
    auto set = setOf(sun.get(), curve({0.0f, 0.5f}, {kFirst, kSecond}).get());
    set->settings.push_back(Core::makeRef<ParameterSetting>(fog.get(), curve({0.5f}, {kFirst}).get()));
    // A damaged curve: two rows, one time; three rows of a matrix; a setting without curve.
    set->settings.push_back(
        Core::makeRef<ParameterSetting>(lopsided.get(), curve({0.9f}, {kSecond, kFirst}).get()));
    set->settings.push_back(
        Core::makeRef<ParameterSetting>(partial.get(), curve({0, 0, 0}, {kFirst, kFirst, kFirst}).get()));
    // This second setting for fog comes after the one with a curve and must leave the value
    // written by that one in place.
    set->settings.push_back(Core::makeRef<ParameterSetting>(fog.get(), nullptr));

    // One call runs all five settings. For sun, 0.25 lies half way from 0 to 0.5, so f = 0.5.
    set->applyAt(0.25f);
    expectVector(sun->getValue(), mix(kFirst, kSecond, 0.5f), "first setting");
    expectVector(fog->getValue(), kFirst, "second setting");
    expectVector(lopsided->getValue(), kSecond, "rows without a time are no samples");
    EXPECT_EQ(partial->getValue(), kit::identity4()) << "fewer than four rows make no matrix";
}

TEST(ParameterSetTest, CollectByNameKeepsTheFirstParameterOfAName)
{
    auto wind = Core::makeRef<Render::VectorParameter>("g_wind", kFirst);
    auto otherWind = Core::makeRef<Render::VectorParameter>("g_wind", kSecond);
    auto posteffect = Core::makeRef<Render::MatrixParameter>("g_posteffect", kit::identity4());
    auto kept = Core::makeRef<Render::VectorParameter>("g_waterColor", kFirst);
    const auto data = curve({0.0f}, {kFirst});
    auto set = setOf(wind.get(), data.get());
    set->settings.push_back(Core::makeRef<ParameterSetting>(otherWind.get(), data.get()));
    set->settings.push_back(Core::makeRef<ParameterSetting>(posteffect.get(), data.get()));
    set->settings.push_back(
        Core::makeRef<ParameterSetting>(Core::makeRef<Render::VectorParameter>("g_waterColor", kSecond).get(),
                                        data.get()));

    ParameterSet::ParameterMap map;
    // An entry that is in the map beforehand must win over the set's own parameter of that name,
    // just as the earlier of two settings wins within the set.
    map.emplace("g_waterColor", Core::RefPtr<Render::BaseParameter>(kept.get()));
    set->collectByName(map);
    // Four settings and the entry made beforehand share three names, as g_wind and g_waterColor
    // each occur twice.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("g_wind").get(), wind.get());
    EXPECT_EQ(map.at("g_posteffect").get(), posteffect.get());
    EXPECT_EQ(map.at("g_waterColor").get(), kept.get());
}

} // namespace
