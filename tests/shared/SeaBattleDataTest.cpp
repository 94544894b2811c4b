// The sea-battle data: values stored per step, reloading, the ammunition with its reach, the
// damage stages of hull and sail, the protection radius, and the record's cache form. Reals are
// compared bit for bit with what the reading computes in 32-bit reals.
#include "SharedFixture.h"

#include "core/IniDocument.h"
#include "shared/Data/Files/SeaBattleData.h"
#include "support/Bytes.h"

#include <string>
#include <vector>

namespace {

using Shared::AmmoData;
using Shared::DamageStage;
using Shared::SeaBattleData;

class SeaBattleTest : public SharedTest::SharedFixture {
protected:
    // Each call starts from a fresh object, so a key missing from the text keeps its constructor
    // value and nothing carries over between texts.
    SeaBattleData read(const std::string& text)
    {
        SeaBattleData data;
        data.read(ini(text));
        return data;
    }
};

TEST_F(SeaBattleTest, RatesAreStoredPerStep)
{
    const SeaBattleData twenty = read("[Battleship]\nMaxAccel = 2\n[AmmoTrajectory]\nGravity = 10\n");
    EXPECT_EQ(twenty.stepsPerSec, 20);
    EXPECT_EQ(bits(twenty.stepSeconds), bits(0x1.99999ap-5f)); // 1/20
    // The nearest float to 0.005 ends in 14, not 16. Squaring the already rounded 1/20 lands one
    // unit higher, so another order of multiplication would fail here.
    EXPECT_EQ(bits(twenty.maxAccel), bits(0x1.47ae16p-8f)) << "(1/20)^2 x 2: 0.005 in 32-bit steps";
    EXPECT_EQ(bits(twenty.gravity), bits(0x1.99999cp-6f)) << "(1/20)^2 x 10: 0.025 in 32-bit steps";
    EXPECT_EQ(bits(twenty.maxTurn), bits(4.5f));
    EXPECT_EQ(bits(twenty.firingDelay), bits(0x1.eb851ep-4f)) << "6 thousandths of a second in steps";
    // 1/20 divided by 5 is 0.01, so an empty gun is loaded after 100 steps.
    EXPECT_EQ(bits(twenty.reloadPerStep), bits(0x1.47ae14p-7f)) << "a fifth of a second's steps per 5 s";
    // The limits are kept as sine and cosine besides the angle: 0.5 and 0.866 belong to 30
    // degrees, and the correction's pair below to 5 degrees.
    EXPECT_EQ(bits(twenty.maxElevationSin), bits(0.5f));
    EXPECT_EQ(bits(twenty.maxElevationCos), bits(0x1.bb67aep-1f));
    EXPECT_EQ(bits(twenty.maxCorrectionSin), bits(0x1.64fd6cp-4f));
    EXPECT_EQ(bits(twenty.maxCorrectionCos), bits(0x1.fe0d3cp-1f));

    // At one step a second the values per second and per step are equal, so 45 stays 45.
    const SeaBattleData one = read("[Time]\nStepsPerSec = 0\n[Battleship]\nReloadTime = 0\nMaxTurn = 45\n");
    EXPECT_EQ(one.stepsPerSec, 1) << "0 steps a second would stop the battle";
    EXPECT_EQ(bits(one.stepSeconds), bits(1.0f));
    EXPECT_EQ(bits(one.maxTurn), bits(45.0f));
    EXPECT_EQ(bits(one.reloadPerStep), bits(1.0f)) << "no reload time reloads in one step";
    EXPECT_EQ(bits(read("[Battleship]\nReloadTime = -3\n").reloadPerStep), bits(1.0f));
    // 0x114 is 276, and its low byte is 276 - 256 = 20.
    EXPECT_EQ(read("[Time]\nStepsPerSec = 0x114\n").stepsPerSec, 20) << "cut to a byte";
}

TEST_F(SeaBattleTest, AmmunitionEndsAtTheFirstTypeWithoutSpeedAndRepeatsAMissingAsset)
{
    // Type 2 has speed 0 and ends the list, so type 3 with its asset is never taken although its
    // speed is valid.
    const SeaBattleData data = read("[AmmoData]\nVmax_0 = 200\nDmgHull_0 = 7\nAsset_0 = ball\n"
                                    "Vmax_1 = 100\nDmgSail_1 = 9\nDmgCrew_1 = 3\n"
                                    "Vmax_2 = 0\nVmax_3 = 300\nAsset_3 = chain\n");
    ASSERT_EQ(data.ammunition.size(), 2u);
    const AmmoData& ball = data.ammunition[0];
    EXPECT_EQ(bits(ball.velocity), bits(10.0f));
    // The 60 degrees are twice the greatest elevation of 30, and the range comes to about 3464.
    EXPECT_EQ(bits(ball.range), bits(0x1.b1034p+11f)) << "sin(60 degrees) x 10^2 / 0.025";
    EXPECT_EQ(ball.damageHull, 7u);
    // A damage figure missing from the text counts as 1, not 0.
    EXPECT_EQ(ball.damageSail, 1u);
    EXPECT_EQ(ball.asset, "ball");
    const AmmoData& second = data.ammunition[1];
    EXPECT_EQ(second.damageSail, 9u);
    EXPECT_EQ(second.damageCrew, 3u);
    EXPECT_EQ(second.asset, "ball") << "the asset of the type before";
    EXPECT_EQ(bits(data.protectionRadiusSq), bits(ball.range * ball.range)) << "the longest range, squared";

    // A negative speed ends the list just as 0 does. Here that happens at the first type, so no
    // range is left to set the radius.
    const SeaBattleData none = read("[AmmoData]\nVmax_0 = -1\nVmax_1 = 100\n");
    EXPECT_TRUE(none.ammunition.empty());
    EXPECT_EQ(bits(none.protectionRadiusSq), bits(0.0f));
}

TEST_F(SeaBattleTest, WithoutGravityAShotHasNoReach)
{
    const SeaBattleData data = read("[AmmoTrajectory]\nGravity = 0\n[AmmoData]\nVmax_0 = 200\n");
    ASSERT_EQ(data.ammunition.size(), 1u);
    // The range formula divides by gravity, so 0 needs its own case; the result is 0 rather than
    // infinity.
    EXPECT_EQ(bits(data.ammunition[0].range), bits(0.0f));
    EXPECT_EQ(bits(data.protectionRadiusSq), bits(0.0f));
}

TEST_F(SeaBattleTest, TheProtectionRadiusIsAtLeastTheLongestRange)
{
    const std::string ammo = "[AmmoData]\nVmax_0 = 20\n"; // a range of sin(60) x 1 / 0.025
    // A speed of 20 is 1 per step, which gives a range of about 34.6. A configured radius of 10 is
    // therefore raised to it, while 500 stays.
    const float range = read(ammo).ammunition.at(0).range;
    struct Case {
        const char* tactic;
        float radius;
    };
    for (const Case& c :
         {Case{"", range}, Case{"ProtectionRadius = 10\n", range}, Case{"ProtectionRadius = 500\n", 500.0f}}) {
        SCOPED_TRACE(c.tactic);
        EXPECT_EQ(bits(read(ammo + "[Tactic]\n" + c.tactic).protectionRadiusSq), bits(c.radius * c.radius));
    }
    // Without ammunition there is no range to raise the radius, so even 3 is kept and stored as 9.
    EXPECT_EQ(bits(read("[Tactic]\nProtectionRadius = 3\n").protectionRadiusSq), bits(9.0f));
}

TEST_F(SeaBattleTest, ASailStageOfCondition0EntersItsListAndAHullStageOf0EndsIt)
{
    // The state 0x101 is 257 and is cut to its low byte, 1. A missing factor reads as 1 and a
    // missing state as 0.
    const std::string stages = "Condition_0 = 0.75\nSpeedFactor_0 = 0.9\nDmgState_0 = 0x101\nCondition_1 = 0\n"
                               "DmgState_1 = 2\nCondition_2 = 0.25\n";
    // The extra lines belong to the sails, whose section comes last. There the negative condition
    // ends the list, so 0.1 is not read.
    const SeaBattleData data = read("[HullDamage]\n" + stages + "[SailDamage]\n" + stages +
                                    "Condition_3 = -0.5\n"
                                    "Condition_4 = 0.1\n");
    EXPECT_EQ(data.hullDamage, (std::vector<DamageStage>{{0.75f, 0.9f, 1}}));
    EXPECT_EQ(data.sailDamage, (std::vector<DamageStage>{{0.75f, 0.9f, 1}, {0.0f, 1.0f, 2}, {0.25f, 1.0f, 0}}));
}

TEST_F(SeaBattleTest, AnEmptyFileGivesTheConstructorsValuesAndTheLaterSections)
{
    const SeaBattleData constructed;
    // Comparing the cache bytes checks all cached fields at once against an untouched object.
    EXPECT_EQ(cacheBytes(read("")), cacheBytes(constructed));
    EXPECT_EQ(bits(constructed.formationOffset), bits(75.0f));
    EXPECT_EQ(constructed.attraction, (std::array<float, 9>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.5f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(bits(constructed.maxFleeDist), bits(1000.0f));
    EXPECT_EQ(constructed.cloudLayer, "");

    const SeaBattleData set = read("[Initial]\nOffset = 60\nFormationZ = 5\n[Attraction]\nA1 = 3\nE0 = 2\nD1 = 4\n"
                                   "[Tactic]\nMaxFleeDist = 800\n[Weather]\nCloudLayer = clouds_b\n");
    EXPECT_EQ(bits(set.formationOffset), bits(60.0f));
    EXPECT_EQ(bits(set.formationX), bits(25.0f));
    EXPECT_EQ(bits(set.formationZ), bits(5.0f));
    // E0, A1 and D1 land at indices 4, 5 and 8; the entries not named keep their defaults.
    EXPECT_EQ(set.attraction, (std::array<float, 9>{1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 4.0f}));
    EXPECT_EQ(bits(set.maxFleeDist), bits(800.0f));
    EXPECT_EQ(set.cloudLayer, "clouds_b");
}

TEST_F(SeaBattleTest, TheCacheHoldsTheRealsInRecordOrderAndTheListsBehindTheirBytes)
{
    SeaBattleData data = read("[AmmoData]\nVmax_0 = 20\nAsset_0 = ball\n[HullDamage]\nCondition_0 = 0.5\n"
                              "[Weather]\nCloudLayer = sky\n");
    // The text does not set this value, so it is given by hand to make its byte recognizable in
    // the cache.
    data.maxGunPositions = 6;
    // The order is part of the cache form: moving one of these reals would make existing bytes
    // load into the wrong fields.
    const std::vector<float> head = {
        data.stepSeconds,      data.maxTurn,         data.maxAccel,      data.reloadTime,       data.reloadPerStep,
        data.navigationFactor, data.turnSpeedFactor, data.sinkSpeed,     data.gravity,          data.maxElevation,
        data.maxElevationSin,  data.maxElevationCos, data.maxCorrection, data.maxCorrectionSin, data.maxCorrectionCos,
        data.firingDelay,      data.scatterMin,      data.scatterMax};
    TestSupport::Bytes expected;
    expected.u8(0).u8(20);
    for (const float value : head) {
        expected.u32(bits(value));
    }
    const AmmoData& ball = data.ammunition.at(0);
    expected.u8(0).u32(1).u8(0).u32(bits(ball.velocity)).u32(bits(ball.range)).u32(1).u32(1).u32(1);
    // A string's length includes its closing zero byte, so "ball" is written as 5.
    expected.u32(5).text("ball").u8(0);
    expected.u8(0).u32(1).u8(0).u32(bits(0.5f)).u32(bits(1.0f)).u8(0);
    // An empty list still writes its leading byte and a count of 0, so the reader finds the next
    // field.
    expected.u8(0).u32(0);
    for (const float value : {75.0f, 25.0f, 20.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.5f, 1.0f, 1.0f, 1.0f, 1000.0f,
                              data.protectionRadiusSq}) {
        expected.u32(bits(value));
    }
    expected.u8(6).u32(4).text("sky").u8(0);
    EXPECT_EQ(cacheBytes(data), expected.get()) << TestSupport::hex(cacheBytes(data));

    // Loading into a fresh object and writing it again must give the same bytes, which shows that
    // reading and writing agree on every field's place.
    SeaBattleData loaded;
    ASSERT_TRUE(fromCacheBytes(expected.get(), loaded));
    EXPECT_EQ(cacheBytes(loaded), expected.get());
    EXPECT_EQ(loaded.maxGunPositions, 6);
}

} // namespace
