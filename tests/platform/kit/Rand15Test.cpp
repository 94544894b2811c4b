// The 15-bit generator that stands in for the C library's rand().
#include "platform/kit/Rand15.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the generator by reference and so moves it on: a second call continues the sequence where
// the first one stopped.
std::vector<int> draw(kit::Rand15& generator, int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(generator.next());
    }
    return numbers;
}

TEST(Rand15, StaysWithinFifteenBitsAndReachesBothEnds)
{
    kit::Rand15 generator(12345);
    // Each bound starts at the opposite end, so the draws themselves have to pull it to where it
    // is expected.
    int lowest = kit::Rand15::kMax;
    int highest = 0;
    long long sum = 0;
    const int draws = 200000;
    for (int i = 0; i < draws; ++i) {
        const int n = generator.next();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, kit::Rand15::kMax);
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
        sum += n;
    }
    // With 32768 possible values, 200000 even draws put about 98 into the lowest 16. The seed is
    // fixed, so the outcome is the same in each run.
    EXPECT_LT(lowest, 16);
    EXPECT_GT(highest, kit::Rand15::kMax - 16);
    EXPECT_NEAR(static_cast<double>(sum) / draws, kit::Rand15::kMax / 2.0, 200.0);
}

TEST(Rand15, EqualSeedsRepeatAndOtherSeedsDiffer)
{
    kit::Rand15 a(7);
    kit::Rand15 b(7);
    kit::Rand15 c(8);
    kit::Rand15 unseeded;
    kit::Rand15 one(kit::Rand15::kDefaultSeed);
    const std::vector<int> first = draw(a, 50);
    EXPECT_EQ(first, draw(b, 50));
    EXPECT_NE(first, draw(c, 50));
    EXPECT_EQ(draw(unseeded, 50), draw(one, 50));
    // By now this generator is 50 draws into its sequence, so only a full reset of its state can
    // repeat the first numbers.
    a.seed(7);
    EXPECT_EQ(draw(a, 50), first) << "seeding again starts the sequence again";
}

TEST(Rand15, ATestCanHandItsOwnNumbersToTheCodeThatDraws)
{
    struct Scripted : kit::Rand15 {
        int next() override { return kMax; }
    } scripted;
    // Drawn through the base type on purpose: this works only as long as next() is virtual.
    kit::Rand15& drawn = scripted;
    EXPECT_EQ(drawn.next(), 32767);
}

} // namespace
