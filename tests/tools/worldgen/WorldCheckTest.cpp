#include "BrokenWorld.h"

#include <gtest/gtest.h>

namespace {

using WorldCheckTest::BrokenWorld;

TEST(WorldCheck, TheCommittedWorldIsSound)
{
    const std::vector<std::string> problems = WorldCheck::checkWorld(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data");
    for (const std::string& problem : problems) {
        ADD_FAILURE() << problem;
    }
}

} // namespace
