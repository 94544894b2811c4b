/*
 * Checks that the executable's folder can become the working folder and that an empty or missing
 * one is refused. The working folder belongs to the whole process, so the previous one is put back
 * at the end.
 */
#include "platform/os/ProcessFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProcessFolderTest, TheExecutablesFolderCanBecomeTheWorkingFolder)
{
    const std::string folder = os::executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "test_platform_os"));

    const std::filesystem::path previous = std::filesystem::current_path();
    EXPECT_TRUE(os::setWorkingFolder(folder));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
    EXPECT_FALSE(os::setWorkingFolder(""));
    EXPECT_FALSE(os::setWorkingFolder(folder + "/no-such-folder"));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder)) << "a failed change leaves it";
    std::filesystem::current_path(previous);
}

} // namespace
