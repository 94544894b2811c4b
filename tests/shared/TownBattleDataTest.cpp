// Town-battle rules: the defaults of an empty file, rates turned into whole steps (a rate of 0
// reported and held at the longest wait), the walking speed and its percentages per troop, the
// start formation, the key with the Latin-1 letter and the cache form.
#include "SharedFixture.h"

#include "core/Report.h"
#include "shared/Data/Files/TownBattleData.h"

#include <cmath>
#include <string>

namespace {

using Shared::TownBattleData;

// Feeds short ini texts to TownBattleData and compares the resulting fields, along with the
// reports made while reading. The fixture puts recordReport in place of the current report sink
// for the length of a test, and what it receives gathers in this file-wide list. Since the list
// outlives a single test, SetUp empties it before the sink is installed. Each test gets its data
// from the fixture's read, and the last one also takes it through the cache form and back.
std::vector<std::string> g_reports;

// Keeps messages of the report level and drops the others. The text is copied by its given length,
// so the list does not depend on the caller's buffer afterwards.
void recordReport(std::uint32_t, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport) {
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

class TownBattleDataTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        g_reports.clear();
        m_previousSink = Core::replaceReportSink(recordReport);
    }
    void TearDown() override
    {
        // The earlier sink goes back before the base fixture is torn down, the reverse of the
        // order in SetUp.
        Core::replaceReportSink(m_previousSink);
        SharedFixture::TearDown();
    }

    TownBattleData read(const std::string& text)
    {
        TownBattleData data;
        // Cleared first, so that the 20 expected for an empty file must come from reading and not
        // from the member's initial value.
        data.gateHp = 0;
        data.read(ini(text));
        return data;
    }

private:
    Core::ReportSink m_previousSink = nullptr;
};

TEST_F(TownBattleDataTest, AnEmptyFileGivesTheDefaults)
{
    const TownBattleData data = read("");
    for (const Shared::TownBattleUnit& unit : data.units) {
        EXPECT_EQ(unit.damage, 1.0f);
        EXPECT_EQ(unit.rangeMin, 0.0f);
        EXPECT_EQ(unit.rangeMinSq, 0.0f);
        EXPECT_EQ(unit.rangeMax, 20.0f);
        // The squared ranges are stored beside the plain ones: 20 * 20 = 400 here, and 50 * 50 =
        // 2500 for the ram's distance below.
        EXPECT_EQ(unit.rangeMaxSq, 400.0f);
        EXPECT_EQ(unit.strength, 100);
        EXPECT_EQ(unit.reloadSteps, 10);
        EXPECT_EQ(unit.longReloadSteps, 60);
        EXPECT_EQ(unit.hitpoints, 50);
    }
    for (const Shared::TownBattleTroop& troop : data.troops) {
        EXPECT_EQ(troop.damage, 1.0f);
        EXPECT_EQ(troop.hp, 15);
        EXPECT_EQ(troop.attackSteps, 10);
        EXPECT_EQ(troop.speedPercent, 100);
    }
    EXPECT_EQ(data.gateHp, 20);
    EXPECT_EQ(data.ramProductionDistanceSq, 2500.0f);
    EXPECT_EQ(data.troopSpeed, 2.0f);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(TownBattleDataTest, RatesBecomeWholeStepsAndSpeedsPercent)
{
    const TownBattleData data = read("[Global]\nStepsPerSec = 10\nGeschwindigkeit = 2.0\nAbstandRammeProduktion = 3\n"
                                     "[Wachturm]\nSchussfrequenz = 3\nReichweiteMin = 2\nReichweiteMax = 5\n"
                                     "[Kanone]\nSchussfrequenz = 0.05\n"
                                     "[LF-Truppen]\nSpeedFactor = 0.3\nFrequenz = 4\nHP = -2\n"
                                     "[Rammbock]\nSpeedFactor = 0.5\n");
    // 10 steps per second at a rate of 3 give 3.33, kept as 3. The long wait is six times as long
    // but is worked out before rounding: 60 / 3 = 20, not 6 * 3 = 18.
    EXPECT_EQ(data.units[0].reloadSteps, 3);
    EXPECT_EQ(data.units[0].longReloadSteps, 20);
    EXPECT_EQ(data.units[0].rangeMinSq, 4.0f);
    EXPECT_EQ(data.units[0].rangeMaxSq, 25.0f);
    // 200 and 1200 steps: the low bytes of the whole numbers.
    EXPECT_EQ(data.units[5].reloadSteps, 200);
    // 1200 is 4 * 256 + 176, so 176 remains.
    EXPECT_EQ(data.units[5].longReloadSteps, 1200 & 0xFF);
    EXPECT_EQ(data.troops[0].speedPercent, 30);
    // 10 / 4 = 2.5 loses its fraction.
    EXPECT_EQ(data.troops[0].attackSteps, 2);
    EXPECT_EQ(data.troops[0].hp, -2);
    EXPECT_EQ(data.ramProductionDistanceSq, 9.0f);
    EXPECT_EQ(data.troopSpeed, 2.0f);
    EXPECT_EQ(data.troops[1].speedPercent, 50);

    // Only the low byte of the step count is taken.
    EXPECT_EQ(read("[Global]\nStepsPerSec = 0x10A\n").units[2].reloadSteps, 10);
}

TEST_F(TownBattleDataTest, ARateOfZeroIsReportedAndWaitsTheLongest)
{
    const TownBattleData data = read("[Repetier]\nSchussfrequenz = 0\n[Rammbock]\nFrequenz = 0\n");
    // 255 is the largest value a byte holds, so a zero rate gives the longest wait that can be
    // stored.
    EXPECT_EQ(data.units[1].reloadSteps, 255);
    EXPECT_EQ(data.units[1].longReloadSteps, 255);
    EXPECT_EQ(data.troops[1].attackSteps, 255);
    EXPECT_EQ(data.units[0].reloadSteps, 10);
    // Two zero rates make three reports: the unit's rate feeds both its reload and its long
    // reload, the troop's only its attack steps. Units are reported before troops.
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_NE(g_reports[0].find("Repetier"), std::string::npos);
    EXPECT_NE(g_reports[2].find("Rammbock"), std::string::npos);
}

TEST_F(TownBattleDataTest, TheStrengthKeyIsTheLatin1Byte)
{
    // The key matches only with the single byte E4. The two-byte UTF-8 spelling on the next line
    // is not recognised, so the strength stays at its default of 100.
    EXPECT_EQ(read("[Festung]\nSt\xE4rke = 321\n").units[4].strength, 321);
    EXPECT_EQ(read("[Festung]\nSt\xC3\xA4rke = 321\n").units[4].strength, 100);
}

TEST_F(TownBattleDataTest, TheFormationTurnsAndWidensPerAttacker)
{
    const TownBattleData data = read("");
    const TownBattleData::Offset first = data.formationOffset(0);
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 8.0f);
    const TownBattleData::Offset second = data.formationOffset(1);
    // By default each further attacker turns 35 degrees and stands 0.5 farther out, starting from
    // 0 degrees and 8. Attacker 1 is thus at 35 degrees and 8.5, with x from the sine and y from
    // the cosine.
    const float angle = 35.0f * 3.1415927f / 180.0f;
    EXPECT_FLOAT_EQ(second.x, std::sin(angle) * 8.5f);
    EXPECT_FLOAT_EQ(second.y, std::cos(angle) * 8.5f);

    const TownBattleData turned = read("[Truppenaufstellung]\nStartWinkel = 90\nStartAbstand = 2\nDeltaAbstand = 1\n"
                                       "DeltaAngle = 0\n");
    // The distance is 2 + 3 * 1 = 5 and the angle stays at 90 degrees, so the whole offset lies
    // along x.
    EXPECT_FLOAT_EQ(turned.formationOffset(3).x, 5.0f);
    // The cosine of a rounded 90 degrees is not exactly 0, hence a tolerance instead of a
    // comparison in float steps.
    EXPECT_NEAR(turned.formationOffset(3).y, 0.0f, 1e-5f);
}

TEST_F(TownBattleDataTest, TheCacheFormCountsItsArraysAndKeepsTheSpeeds)
{
    const TownBattleData data = read("[LF-Truppen]\nSpeedFactor = 0.5\n[Wehrturm]\nWaffe = 3\nArea = 4\n");
    const std::vector<std::uint8_t> bytes = cacheBytes(data);
    // Layout byte, 6 units of 1 + 24 + 2 + 5 bytes, 2 troops of 1 + 4 + 2 + 2, 7 reals and a byte.
    EXPECT_EQ(bytes.size(), 1u + 4 + 6 * 32 + 4 + 2 * 9 + 7 * 4 + 1);
    EXPECT_EQ(bytes[1], 6);
    // The troop count follows the layout byte, the unit count and six units of 32 bytes, at offset
    // 197. Counts are stored low byte first, so one byte is enough to check.
    EXPECT_EQ(bytes[5 + 6 * 32], 2);

    TownBattleData copy;
    ASSERT_TRUE(fromCacheBytes(bytes, copy));
    EXPECT_EQ(copy.units[3].weapon, 3);
    EXPECT_EQ(copy.units[3].area, 4);
    EXPECT_EQ(copy.troops[0].speedPercent, 50);
    EXPECT_EQ(copy.troopSpeed, 2.0f);

    std::vector<std::uint8_t> sevenUnits = bytes;
    // Only the count changes, so the refusal shows that a unit count other than the fixed six is
    // not accepted.
    sevenUnits[1] = 7;
    TownBattleData refused;
    EXPECT_FALSE(fromCacheBytes(sevenUnits, refused));
}

} // namespace
