// The number of town sites is one value for the process and its first publication wins (the
// town-list reader and the load publish the town count): every test of this binary runs with
// the largest, so that town lists of any length keep their neighbours whatever ran first.
#include "database/TownMap/TownSiteSet.h"

#include <gtest/gtest.h>

namespace {

class SiteCountEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Database::TownSiteSet::setSiteCount(Database::TownSiteSet::kMaxSites); }
};

[[maybe_unused]] const ::testing::Environment* const g_siteCount =
    ::testing::AddGlobalTestEnvironment(new SiteCountEnvironment());

} // namespace
