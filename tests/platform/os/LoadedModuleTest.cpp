#include "platform/os/LoadedModule.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadedModule, FindsAModuleThatIsAlreadyLoadedAndItsExports)
{
    std::optional<os::LoadedModule> libc = os::LoadedModule::find("libc.so.6");
    ASSERT_TRUE(libc);
    EXPECT_NE(libc->symbol("strlen"), nullptr);
    EXPECT_EQ(libc->symbol("no_such_export_here"), nullptr);
}

TEST(LoadedModule, NeverLoadsAModuleThatIsNotLoadedYet)
{
    // Installed with the build's packages, but this test program does not link it.
    EXPECT_FALSE(os::LoadedModule::find("liblzf.so.1"));
    EXPECT_FALSE(os::LoadedModule::find("libno_such_module.so"));
    EXPECT_FALSE(os::LoadedModule::find(nullptr));
}

} // namespace
