/*
 * Tests opening, reading, writing and moving os::File through os::File::open, which returns the
 * file together with an error. The fixture makes a folder for the running test and removes it
 * afterwards. Files are written in inner blocks where they are read back later, so that they are
 * closed first.
 */
#include "platform/os/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the test, so tests of this fixture do not see each other's
        // files.
        m_dir = std::filesystem::temp_directory_path() /
                (std::string("merchant-file-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string path(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

TEST_F(FileTest, WrittenBytesReadBackWithTheirSize)
{
    {
        os::File::Opened out = os::File::open(path("a.bin"), os::FileMode::Write);
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out.file.write("merchant", 8), 8u);
    }
    os::File::Opened in = os::File::open(path("a.bin"), os::FileMode::Read);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in.file.size(), 8u);
    char buffer[16] = {};
    // Asks for 16 bytes with only 8 in the file; the read after it starts at the end and gets 0.
    EXPECT_EQ(in.file.read(buffer, sizeof buffer), 8u); // fewer at the end of the file
    EXPECT_EQ(std::string(buffer, 8), "merchant");
    EXPECT_EQ(in.file.read(buffer, 1), 0u);
}

TEST_F(FileTest, WriteEmptiesAnExistingFile)
{
    {
        os::File::Opened out = os::File::open(path("b.bin"), os::FileMode::Write);
        out.file.write("0123456789", 10);
    }
    {
        os::File::Opened out = os::File::open(path("b.bin"), os::FileMode::Write);
        out.file.write("ab", 2);
    }
    // If the old content had stayed, the size would still be 10.
    EXPECT_EQ(os::File::open(path("b.bin"), os::FileMode::Read).file.size(), 2u);
}

TEST_F(FileTest, OpenFailuresSayWhy)
{
    EXPECT_EQ(os::File::open(path("missing.bin"), os::FileMode::Read).error, os::FileError::NotFound);
    // Opening for writing creates a file but not the folders above it.
    EXPECT_EQ(os::File::open(path("no/such/dir.bin"), os::FileMode::Write).error, os::FileError::NotFound);
    EXPECT_EQ(os::File::open(m_dir.string(), os::FileMode::Read).error, os::FileError::IsDirectory);
    os::File closed;
    EXPECT_FALSE(closed.isOpen());
    // A file that was never opened answers 0 here instead of failing.
    EXPECT_EQ(closed.size(), 0u);
    char c = 0;
    EXPECT_EQ(closed.read(&c, 1), 0u);
    EXPECT_EQ(closed.write(&c, 1), 0u);
}

TEST_F(FileTest, MovedFileKeepsItsHandle)
{
    os::File::Opened out = os::File::open(path("c.bin"), os::FileMode::Write);
    os::File moved = std::move(out.file);
    // The handle has a single owner: the source gives it up, and the target can go on writing.
    EXPECT_FALSE(out.file.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.write("x", 1), 1u);
}

} // namespace
