/*
 * Checks the generator against known draws of the reference MT19937, then checks reseeding, the
 * mapping to float and use from two threads. Expected values are either fixed reference numbers or
 * come from a second generator with the same seed, drawn in step with the first.
 */
#include "core/MT19937.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(MT19937, ReferenceSequenceOfTheDefaultSeed)
{
    Core::MT19937 rng;
    EXPECT_EQ(rng.nextUInt32(), 3499211612u);
    EXPECT_EQ(rng.nextUInt32(), 581869302u);
    EXPECT_EQ(rng.nextUInt32(), 3890346734u);
    // The 10000th draw of the reference generator.
    Core::MT19937 again(5489);
    std::uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) {
        v = again.nextUInt32();
    }
    EXPECT_EQ(v, 4123659995u);
}

TEST(MT19937, ReseedingRestartsTheSequence)
{
    Core::MT19937 a(1234);
    const std::uint32_t first = a.nextUInt32();
    // 700 draws go past the 624-word state of MT19937, so the reseed must also undo a regenerated
    // state block.
    for (int i = 0; i < 700; ++i) {
        a.nextUInt32();
    }
    a.seed(1234);
    EXPECT_EQ(a.nextUInt32(), first);
    a.seed(5489);
    EXPECT_EQ(a.nextUInt32(), 3499211612u);
}

TEST(MT19937, NextFloatIsInTheClosedUnitRange)
{
    // Draw values are fed in by placing a generator at a known draw; check the mapping directly.
    auto toFloat = [](std::uint32_t draw) {
        return static_cast<float>(static_cast<double>(draw) * (1.0 / 4294967296.0));
    };
    EXPECT_EQ(toFloat(0), 0.0f);
    // This draw gives 1 - 2^-25, halfway between 1 - 2^-24 and 1.0; ties round to even, giving
    // 1.0. One less, 0xFFFFFF7F, rounds down.
    EXPECT_EQ(toFloat(0xFFFFFF80u), 1.0f);
    EXPECT_EQ(toFloat(0xFFFFFFFFu), 1.0f);
    EXPECT_LT(toFloat(0xFFFFFF7Fu), 1.0f);

    Core::MT19937 rng(5489);
    Core::MT19937 raw(5489);
    for (int i = 0; i < 5000; ++i) {
        const float f = rng.nextFloat();
        // Both generators must advance one draw per pass; if nextFloat used more, the two would
        // drift apart.
        EXPECT_EQ(f, toFloat(raw.nextUInt32()));
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(MT19937, GeneratorsSeededAlikeAgreeAcrossThreads)
{
    std::vector<std::uint32_t> a(2000);
    std::vector<std::uint32_t> b(2000);
    std::thread ta([&] {
        Core::MT19937 rng(77);
        for (auto& v : a) {
            v = rng.nextUInt32();
        }
    });
    std::thread tb([&] {
        Core::MT19937 rng(77);
        for (auto& v : b) {
            v = rng.nextUInt32();
        }
    });
    ta.join();
    tb.join();
    EXPECT_EQ(a, b);
}

} // namespace
