/*
 * Checks that saving over a path either puts the new bytes there whole or leaves what was there as
 * it was, and that the progress line prints the right text for a terminal and for other output.
 * The save tests each work in a temporary folder of their own and read the results back from disk.
 * A save answers with an empty string on success and with some other text on failure. The progress
 * tests write into a temporary file and compare all of its text.
 */
#include "app/HeadlessRun.h"
#include "app/SaveFile.h"
#include "core/Vfs/FsReplacingWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Read in binary, so the bytes compare as they lie on disk. A file that can't be opened gives an
// empty string, just as an empty file does.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name is part of the folder's, so two tests of this fixture never
        // share files. Leftovers of a broken-off run go first.
        m_folder = fs::temp_directory_path() /
                   ("merchant-savefile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string save(const fs::path& path, const std::string& text) const
    {
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        return App::saveFileReplacing(path.string(), bytes);
    }

    // Where the save's bytes wait before they take the path's place.
    static fs::path partOf(const fs::path& path)
    {
        return Core::FsReplacingWriter::temporaryPath(path.string());
    }

    fs::path m_folder;
};

TEST_F(SaveFileTest, ANewFileAndAReplacedOneHoldTheBytesWholeWithNothingLeftBeside)
{
    const fs::path path = m_folder / "5489.world";
    EXPECT_EQ(save(path, "a longer first world"), "");
    EXPECT_EQ(contents(path), "a longer first world");
    EXPECT_EQ(save(path, "second"), "");
    EXPECT_EQ(contents(path), "second") << "nothing of the longer old file remains";
    EXPECT_EQ(save(path, ""), "");
    // The size is asked for because contents() couldn't tell an empty file from a missing one.
    EXPECT_EQ(fs::file_size(path), 0u);
    // The one entry counted is the save itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST_F(SaveFileTest, TheOldFileStaysIntactWhenTheWriteFails)
{
    const fs::path path = m_folder / "7.world";
    std::ofstream(path, std::ios::binary) << "old world";

    // The temporary name is taken by a folder: nothing can be written.
    fs::create_directories(partOf(path));
    EXPECT_NE(save(path, "new world"), "");
    EXPECT_EQ(contents(path), "old world");
    fs::remove_all(partOf(path));

    // A temporary file a broken-off run left behind is no obstacle and is gone afterwards.
    std::ofstream(partOf(path)) << "stale";
    EXPECT_EQ(save(path, "new world"), "");
    EXPECT_EQ(contents(path), "new world");
    EXPECT_FALSE(fs::exists(partOf(path)));

    // The path is a folder: the written temporary file cannot take its place and is removed.
    const fs::path taken = m_folder / "8.world";
    // The inner folder shows afterwards that the failed save left the target's content alone.
    fs::create_directories(taken / "inside");
    EXPECT_NE(save(taken, "new world"), "");
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_FALSE(fs::exists(partOf(taken)));

    // A missing folder.
    EXPECT_NE(save(m_folder / "missing" / "9.world", "new world"), "");
    EXPECT_FALSE(fs::exists(m_folder / "missing"));
}

// What the progress line prints for the days done in turn.
std::string progressOf(bool terminal, const std::vector<std::uint32_t>& days, std::uint32_t total)
{
    std::FILE* file = std::tmpfile();
    {
        // The inner scope destroys the line before the file is read, so anything it writes at its
        // end is captured too.
        App::ProgressLine line(file, terminal);
        for (const std::uint32_t done : days) {
            line.update(done, total);
        }
    }
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return text;
}

TEST(ProgressLine, ATerminalLineIsRewrittenOtherwiseEachTenthHasItsOwn)
{
    // Days 1 and 2 are 3% and 6%, still in the first tenth, and print nothing, as does the second
    // 3. Day 10 is 33%, shown as 30%; the tenths jumped over get no line.
    EXPECT_EQ(progressOf(false, {0, 1, 2, 3, 3, 10, 30}, 30),
              "simulating: 0% (day 0 of 30)\n"
              "simulating: 10% (day 3 of 30)\n"
              "simulating: 30% (day 10 of 30)\n"
              "simulating: 100% (day 30 of 30)\n");
    // The percentage is padded to three places, so each rewrite covers the one before. The
    // repeated day 0 writes nothing, and the line break comes only at the end.
    EXPECT_EQ(progressOf(true, {0, 0, 15, 30}, 30),
              "\rsimulating:   0% (day 0 of 30)\rsimulating:  50% (day 15 of 30)\rsimulating: 100% (day 30 of 30)\n");
    EXPECT_EQ(progressOf(true, {0}, 0), "") << "nothing to do shows nothing";
}

} // namespace
