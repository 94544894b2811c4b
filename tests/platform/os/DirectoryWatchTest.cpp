/*
 * Runs os::DirectoryWatch against a real temporary folder and checks which changes it reports. The
 * tests start a watch, change the folder through the file system and then use await, which polls
 * into m_seen until the wanted change turns up. Since m_seen outlives a single await, tests empty
 * it before they assert that something was not reported. One test swaps the clock of the watch for
 * g_now, so that the quiet time can be stepped by hand.
 */
#include "platform/os/Clock.h"
#include "platform/os/DirectoryWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Action = os::DirectoryWatch::Action;
using Change = os::DirectoryWatch::Change;

std::atomic<std::uint32_t> g_now{0};
std::uint32_t testClock() { return g_now.load(); }

class DirectoryWatchTest : public ::testing::Test {
protected:
    // The random number and the clock count keep test runs that share the temporary folder out of
    // each other's way.
    DirectoryWatchTest()
        : m_path(fs::temp_directory_path() /
                 ("merchant-watch-" + std::to_string(std::random_device()()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        fs::create_directories(m_path);
    }
    ~DirectoryWatchTest() override
    {
        // The overload with an error code does not throw, and an exception leaving a destructor
        // would end the whole test program.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    void write(const std::string& relative, const std::string& content = "x")
    {
        fs::create_directories((m_path / relative).parent_path());
        // The stream is a temporary, so the file is written and closed when the statement ends. An
        // existing file is emptied first and not created anew, which is why a second write is
        // awaited as Modified.
        std::ofstream(m_path / relative, std::ios::binary) << content;
    }
    // Polls until a change of the action and path arrives (or five seconds passed).
    bool await(os::DirectoryWatch& watch, Action action, const std::string& path, bool folder = false)
    {
        const std::uint32_t end = os::processClockMs() + 5000;
        while (os::processClockMs() < end) {
            watch.poll(m_seen);
            // The whole list is searched, not just what the last poll brought. A change already
            // collected by an earlier await therefore counts, as when both halves of a rename
            // arrive together.
            for (const Change& c : m_seen) {
                if (c.action == action && c.path == path && c.folder == folder) {
                    return true;
                }
            }
            os::sleepMs(1);
        }
        return false;
    }

    fs::path m_path;
    std::vector<Change> m_seen;
};

TEST_F(DirectoryWatchTest, ReportsFilesOfTheWholeTreeByRelativePath)
{
    write("top.txt");
    write("sub/inner.txt");
    write(".hidden/secret.txt");
    auto watch = os::DirectoryWatch::start(m_path.string());
    ASSERT_TRUE(watch);
    std::vector<Change> none;
    // What was there before the start is no change, so the three files written above must not show
    // up.
    EXPECT_EQ(watch->poll(none), os::DirectoryWatch::PollResult::Idle);

    write("sub/inner.txt", "changed");
    EXPECT_TRUE(await(*watch, Action::Modified, "sub/inner.txt"));
    fs::rename(m_path / "top.txt", m_path / "sub/moved.txt");
    EXPECT_TRUE(await(*watch, Action::RenamedOld, "top.txt"));
    EXPECT_TRUE(await(*watch, Action::RenamedNew, "sub/moved.txt"));
    fs::remove(m_path / "sub/moved.txt");
    EXPECT_TRUE(await(*watch, Action::Removed, "sub/moved.txt"));

    // Hidden folders are not watched.
    m_seen.clear();
    write(".hidden/secret.txt", "changed");
    // That nothing comes cannot be waited for. The marker is written after the hidden file, so
    // once it is reported, an earlier change would have been reported too.
    write("marker.txt");
    EXPECT_TRUE(await(*watch, Action::Added, "marker.txt"));
    EXPECT_TRUE(
        std::none_of(m_seen.begin(), m_seen.end(), [](const Change& c) { return c.path.starts_with(".hidden/"); }));
}

TEST_F(DirectoryWatchTest, ANewFolderIsWatchedAndItsFilesReportedAFolderThatGoesOnce)
{
    auto watch = os::DirectoryWatch::start(m_path.string());
    ASSERT_TRUE(watch);
    // Files made before the watch could see the new folder still arrive.
    write("new/a.txt");
    write("new/deeper/b.txt");
    EXPECT_TRUE(await(*watch, Action::Added, "new/a.txt"));
    EXPECT_TRUE(await(*watch, Action::Added, "new/deeper/b.txt"));
    write("new/deeper/c.txt");
    EXPECT_TRUE(await(*watch, Action::Added, "new/deeper/c.txt"));

    // The target lies beside m_path, in the same parent folder. The watch therefore sees only the
    // old name go, and the fixture's destructor does not reach the folder, so the test deletes it
    // at its end.
    fs::rename(m_path / "new", m_path.parent_path() / (m_path.filename().string() + "-out"));
    EXPECT_TRUE(await(*watch, Action::RenamedOld, "new", true));
    // The folder moved away is not watched any more.
    m_seen.clear();
    std::ofstream(m_path.parent_path() / (m_path.filename().string() + "-out") / "a.txt") << "y";
    write("marker.txt");
    EXPECT_TRUE(await(*watch, Action::Added, "marker.txt"));
    EXPECT_TRUE(std::none_of(m_seen.begin(), m_seen.end(), [](const Change& c) { return c.path.starts_with("new"); }));
    fs::remove_all(m_path.parent_path() / (m_path.filename().string() + "-out"));
}

TEST_F(DirectoryWatchTest, KnowsWhichFilesAreStillBeingWritten)
{
    write("doc.txt");
    auto watch = os::DirectoryWatch::start(m_path.string());
    ASSERT_TRUE(watch);
    std::FILE* writer = std::fopen((m_path / "doc.txt").c_str(), "ab");
    std::fputs("more", writer);
    // The flush hands the bytes to the system while the file stays open, so there is a
    // modification without a close.
    std::fflush(writer);
    EXPECT_TRUE(await(*watch, Action::Modified, "doc.txt"));
    EXPECT_TRUE(watch->isBeingWritten("doc.txt"));
    std::fclose(writer);
    m_seen.clear();
    const std::uint32_t end = os::processClockMs() + 5000;
    // The watch needs polls to learn of the close. The time limit turns a close that is never
    // noticed into a failed expectation instead of an endless loop.
    while (watch->isBeingWritten("doc.txt") && os::processClockMs() < end) {
        watch->poll(m_seen);
        os::sleepMs(1);
    }
    EXPECT_FALSE(watch->isBeingWritten("doc.txt"));
}

TEST_F(DirectoryWatchTest, AWriteWithoutACloseCountsAsDoneOnceTheClockShowsItQuiet)
{
    write("doc.txt", "0123456789");
    auto watch = os::DirectoryWatch::start(m_path.string());
    ASSERT_TRUE(watch);
    const os::DirectoryWatch::Clock previous = os::DirectoryWatch::replaceClock(&testClock);
    g_now = 5000;
    // A truncate by path writes without opening: no close follows.
    fs::resize_file(m_path / "doc.txt", 4);
    EXPECT_TRUE(await(*watch, Action::Modified, "doc.txt"));
    EXPECT_TRUE(watch->isBeingWritten("doc.txt"));
    // With the write seen at 5000, the file still counts as being written one millisecond before
    // the quiet time is over and as done exactly when it is reached.
    g_now += os::DirectoryWatch::kQuietMilliseconds - 1;
    EXPECT_TRUE(watch->isBeingWritten("doc.txt"));
    g_now += 1;
    EXPECT_FALSE(watch->isBeingWritten("doc.txt"));
    // The replacement is not tied to this watch object, so without this later watches would run on
    // the standing g_now.
    os::DirectoryWatch::replaceClock(previous);
}

TEST_F(DirectoryWatchTest, AnOverflowIsReportedAndTheWatchCanBeRearmed)
{
    auto watch = os::DirectoryWatch::start(m_path.string());
    ASSERT_TRUE(watch);
    // Three events per file, more than the system queues by default (16384).
    for (int i = 0; i < 9000; ++i) {
        std::FILE* file = std::fopen((m_path / ("f" + std::to_string(i))).c_str(), "wb");
        std::fputc('x', file);
        std::fclose(file);
    }
    // There was no poll during the loop, so about 27000 events met a queue for 16384. The very
    // first poll has to report the loss.
    std::vector<Change> changes;
    EXPECT_EQ(watch->poll(changes), os::DirectoryWatch::PollResult::Overflowed);
    ASSERT_TRUE(watch->rearm());
    m_seen.clear();
    write("after.txt");
    EXPECT_TRUE(await(*watch, Action::Added, "after.txt"));
    EXPECT_FALSE(os::DirectoryWatch::start((m_path / "none").string()));
}

} // namespace
