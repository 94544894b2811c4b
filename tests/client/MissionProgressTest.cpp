/*
 * Takes the client's mission scores from the bytes of the progress file into memory and back to
 * disk. The expected bytes are put together by hand, so reading and writing are each measured
 * against a fixed form and not against each other. Malformed input is read straight from memory,
 * while loading and saving go through a real folder and the client's platform, with a frame run
 * between load calls. In the last test one progress object passes through all steps, so their
 * order matters.
 */
#include "client/MissionProgress.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "services/integration/Platform_Win32.h"
#include "support/StartedCore.h"

#include "ClientDataDouble.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Client::MissionProgress;
using Scores = std::array<std::int32_t, MissionProgress::kModeCount>;

// -1 stands for no result in each of the eight modes, which is why a score of 0 still counts as an
// improvement.
constexpr Scores kNoScores = {-1, -1, -1, -1, -1, -1, -1, -1};

// Four bytes of version, eight scores of four bytes and a four-byte end mark make 40, all low byte
// first: 0xAFFE is written as FE AF 00 00. The final resize cuts or pads: size 39 loses the last
// byte of the mark, size 44 gains four bytes of 0x7F.
std::string progressFile(std::uint32_t version, const Scores& scores, std::uint32_t mark, std::size_t size = 40)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        }
    };
    put(version);
    for (const std::int32_t score : scores) {
        put(static_cast<std::uint32_t>(score));
    }
    put(mark);
    bytes.resize(size, '\x7F');
    return bytes;
}

Scores readScores(const std::string& file)
{
    MissionProgress progress;
    // Starts from a score that no case expects throughout, so a result of -1 everywhere proves
    // that a rejected file clears the scores and does not just leave them alone.
    progress.bestScores.fill(9);
    progress.read(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    return progress.bestScores;
}

// The client's platform over a working folder of the test's own, with the user folder mounted
// when asked.
struct ClientWithFolder {
    ClientWithFolder(const TestSupport::FolderFiles& files, bool mount) : core(files)
    {
        client.platform = platform.get();
        if (mount) {
            EXPECT_TRUE(platform->mountUserFolder(Integration::Platform_Win32::kClientSaveSignature));
        }
    }
    ~ClientWithFolder() { platform.reset(); }

    // Calls the load each frame until it answers true; how many calls that took.
    int loadCalls(MissionProgress& progress)
    {
        // Counts the call that answers true as well, so an immediate true gives 1. The limit turns
        // a load that never finishes into a failed test instead of a hang.
        int calls = 1;
        for (; !Client::loadMissionProgress(client, progress); ++calls) {
            if (calls > 100000) {
                ADD_FAILURE() << "the load never ends";
                break;
            }
            TestSupport::StartedCore::frame();
        }
        return calls;
    }

    TestSupport::StartedCore core;
    Core::RefPtr<Integration::Platform_Win32> platform =
        Core::makeRef<Integration::Platform_Win32>(core.core(), Integration::Platform_Win32::kClientProductFolder,
                                                   Integration::Platform_Win32::kClientPublisherFolder);
    ClientTest::ClientDataDouble client;
};

TEST(MissionProgressTest, AMalformedFileLeavesNoScore)
{
    const Scores scores = {0, 12, -1, 5, 7, 100, -1, 3};
    const struct {
        const char* name;
        std::string file;
        Scores expected;
    } cases[] = {
        {"a whole file", progressFile(0, scores, 0xAFFE), scores},
        {"more bytes after the end mark", progressFile(0, scores, 0xAFFE, 44), scores},
        {"39 bytes", progressFile(0, scores, 0xAFFE, 39), kNoScores},
        {"nothing", "", kNoScores},
        {"version 1", progressFile(1, scores, 0xAFFE), kNoScores},
        {"another end mark", progressFile(0, scores, 0xAFFF), kNoScores},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readScores(c.file), c.expected) << c.name;
    }
}

TEST(MissionProgressTest, TheFileIsReadOnceTheUserFolderIsThereAndTrueComesOneCallLater)
{
    const Scores scores = {4, -1, 250, -1, -1, 0, -1, 17};
    {
        ClientWithFolder withFile({{".user/missions.cfg", progressFile(0, scores, 0xAFFE)}}, true);
        MissionProgress progress;
        EXPECT_FALSE(Client::loadMissionProgress(withFile.client, progress)) << "the file is requested";
        EXPECT_TRUE(progress.resource);
        // The first call above only asked for the file. The call that takes in the scores still
        // answers false and the one after it answers true, so at least two more are needed.
        EXPECT_GE(withFile.loadCalls(progress), 2);
        EXPECT_TRUE(progress.done);
        EXPECT_FALSE(progress.resource);
        EXPECT_EQ(progress.bestScores, scores);
    }

    // In both cases there is nothing to wait for: the first call marks the load as done but
    // answers false, the second answers true. In the first case the file does exist on disk, but
    // the folder is not mounted.
    const struct {
        const char* name;
        TestSupport::FolderFiles files;
        bool mount;
    } skipped[] = {
        {"no user folder", {{".user/missions.cfg", progressFile(0, scores, 0xAFFE)}}, false},
        {"no file", {{".user/keep", "x"}}, true},
    };
    for (const auto& c : skipped) {
        SCOPED_TRACE(c.name);
        ClientWithFolder without(c.files, c.mount);
        MissionProgress untouched;
        EXPECT_FALSE(Client::loadMissionProgress(without.client, untouched));
        EXPECT_TRUE(untouched.done);
        EXPECT_TRUE(Client::loadMissionProgress(without.client, untouched));
        EXPECT_EQ(untouched.bestScores, kNoScores);
    }
}

TEST(MissionProgressTest, OnlyABetterScenarioScoreIsStoredAndWritten)
{
    // The old file has 100 bytes, more than the 40 of a new one, so writing over it without
    // replacing it would leave a tail and fail the comparison.
    ClientWithFolder folder({{".user/missions.cfg", std::string(100, 'x')}}, true);
    const fs::path file = folder.core.folder() / ".user" / "missions.cfg";
    MissionProgress progress;

    ASSERT_TRUE(progress.recordScenarioScore(5, 0)) << "0 beats no result";
    ASSERT_TRUE(Client::saveMissionProgress(folder.client, progress));
    Scores expected = kNoScores;
    expected[5] = 0;
    EXPECT_EQ(folder.core.read(".user/missions.cfg"), progressFile(0, expected, 0xAFFE))
        << "the whole old file is replaced";
    EXPECT_FALSE(fs::exists(Core::FsReplacingWriter::temporaryPath(file.string())));
    EXPECT_FALSE(progress.recordScenarioScore(5, 0)) << "an equal score changes nothing";

    // The cases share one progress and build on each other. For mode 2 the best goes from -1 to 7,
    // refuses 7 and 6, then takes 8. The int limits show that scores are compared over their whole
    // range.
    const struct {
        std::int32_t mode;
        std::int32_t score;
        bool stored;
    } cases[] = {
        {1, 50, false},      // the campaign
        {0, 50, false},      // the free game
        {8, 50, false},      // no such mode
        {-1, 50, false},
        {2, -2, false},      // below no result
        {2, 7, true},
        {2, 7, false},
        {2, 6, false},
        {2, 8, true},
        {7, INT_MIN, false},
        {7, INT_MAX, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progress.recordScenarioScore(c.mode, c.score), c.stored)
            << "mode " << c.mode << ", score " << c.score;
    }
    expected[2] = 8;
    expected[7] = INT_MAX;
    EXPECT_EQ(progress.bestScores, expected);

    folder.platform->unmountUserFolder();
    EXPECT_FALSE(Client::saveMissionProgress(folder.client, progress)) << "no user folder: kept in memory only";
    folder.client.platform = nullptr;
    EXPECT_FALSE(Client::saveMissionProgress(folder.client, progress));
    // The cases above changed memory only and both later saves failed, so the file still holds the
    // single score of the first save.
    Scores written = kNoScores;
    written[5] = 0;
    EXPECT_EQ(folder.core.read(".user/missions.cfg"), progressFile(0, written, 0xAFFE));
}

} // namespace
