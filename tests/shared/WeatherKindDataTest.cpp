// Weather kinds: numbered by their place whatever the file's order, missing kinds without texts,
// and the cache form of eleven entries without a count.
#include "SharedFixture.h"

#include "shared/Data/Files/WeatherKindData.h"
#include "support/Bytes.h"

namespace {

using Shared::WeatherKindData;

class WeatherKindTest : public SharedTest::SharedFixture {};

TEST_F(WeatherKindTest, KindsGoByTheirPlaceAndAMissingSectionLeavesNoTexts)
{
    WeatherKindData data;
    // A leftover value: the input has no Rain section, and read must bring the entry back to 0.
    data.kinds[5].fadeIn = 9.0f;
    data.read(ini("[Snowstorm]\nName = storm of snow\nSet = snowstorm\nFadeIn = 4\nFadeOut = 2.5\n"
                  "[Drought]\nName = drought\nSet = dry\nFadeIn = 1\n"
                  "[Sun1]\nSet = sunny\n"));
    EXPECT_EQ(data.kinds[10].name, intern("storm of snow"));
    EXPECT_EQ(data.kinds[10].set, intern("snowstorm"));
    EXPECT_EQ(data.kinds[10].fadeIn, 4.0f);
    EXPECT_EQ(data.kinds[10].fadeOut, 2.5f);
    EXPECT_EQ(data.kinds[0].name, intern("drought"));
    // A section without a Name leaves the text null just as a missing section does, while its
    // other keys are still taken.
    EXPECT_EQ(data.kinds[2].name, nullptr);
    EXPECT_EQ(data.kinds[2].set, intern("sunny"));
    EXPECT_EQ(data.kinds[5].name, nullptr); // no Rain
    EXPECT_EQ(data.kinds[5].set, nullptr);
    EXPECT_EQ(data.kinds[5].fadeIn, 0.0f);
    EXPECT_EQ(data.kinds[5].fadeOut, 0.0f);
}

TEST_F(WeatherKindTest, TheCacheHoldsElevenEntriesAndAbsentTextsComeBackEmpty)
{
    WeatherKindData data;
    data.read(ini("[Drought]\nName = dr\nSet = s\nFadeIn = 1\nFadeOut = 2\n"));
    TestSupport::Bytes expected;
    // An entry is a zero byte, the name and the set with their lengths in front, then both fade
    // times as float bits. The very first byte stands once before the entries, which is why the
    // loop writes one byte and not two.
    expected.u8(0).u8(0).u32(2).text("dr").u32(1).text("s").u32(bits(1.0f)).u32(bits(2.0f));
    for (int kind = 1; kind < 11; ++kind) {
        expected.u8(0).u32(0).u32(0).u32(0).u32(0);
    }
    EXPECT_EQ(cacheBytes(data), expected.get());

    WeatherKindData loaded;
    ASSERT_TRUE(fromCacheBytes(expected.get(), loaded));
    EXPECT_EQ(loaded.kinds[0].name, intern("dr"));
    EXPECT_EQ(loaded.kinds[0].fadeOut, 2.0f);
    // A null text is written as length 0 and comes back as the interned empty string, which gives
    // the same bytes when written again.
    EXPECT_EQ(loaded.kinds[5].name, intern(""));
    EXPECT_EQ(cacheBytes(loaded), expected.get());
}

} // namespace
