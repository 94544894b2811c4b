/*
 * Checks randomBelow against a second generator with the same seed. Both must advance by one
 * output per call, even for n = 0, or later comparisons fail.
 */
#include "core/MT19937.h"
#include "shared/RandomBelow.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomBelowTest, TheNextOutputModuloNAndZeroForAnEmptyRange)
{
    Core::MT19937 reference(77);
    Core::MT19937 generator(77);
    for (const std::uint32_t n : {1u, 6u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Shared::randomBelow(generator, n), reference.nextUInt32() % n) << n;
    }
    EXPECT_EQ(Shared::randomBelow(generator, 0), 0u);
    reference.nextUInt32(); // the draw is taken all the same
    EXPECT_EQ(Shared::randomBelow(generator, 50), reference.nextUInt32() % 50);
}

} // namespace
