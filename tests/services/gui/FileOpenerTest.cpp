// The runtime's file opener over a working folder: the movie files below the root preloaded
// through the resource manager and made into definitions one step at a time, the lookup by
// path id, and the files it opens for the runtime (letter case, seeks, files without a handle,
// overlong paths, threads of the runtime's own).
#include "GuiFixture.h"

#include "core/Hash.h"
#include "core/Vfs/FsRoot.h"
#include "platform/kit/MemoryRouter.h"
#include "services/gui/File.h"
#include "services/gui/FileOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

namespace GuiTest {
namespace {

using NGFxGUI::FileOpener;

// Each test gets a started core over a small working folder, a loader and one FileOpener, and
// takes the opener through two phases. The preload step is repeated, one frame at a time, until it
// reports that the loads are over. The finishing step then turns the loaded bytes into definitions
// and lets the bytes go. Between the phases a movie path opens onto the loaded bytes, and after
// the second it opens through the file tree. Tests that need neither phase open files directly.
constexpr const char* kPanel = "<movie width=\"800\" height=\"600\"><clip name=\"panel\" color=\"#405060\"/></movie>";
constexpr const char* kOther = "<movie width=\"640\" height=\"480\"/>";

// Definitions and tree nodes are both looked up by this hash, started at 0. The tests spell the
// paths in lower case even where the folder's files have capitals.
std::uint32_t pathId(const char* path) { return Core::hashString(0, path); }

// A negative length counts as zero, and the text is cut to what Read really delivered. A failed or
// short read therefore gives a shorter string, without padding of zero bytes.
std::string readAll(movie::File& file)
{
    std::string bytes(static_cast<std::size_t>(std::max(file.GetLength(), 0)), '\0');
    const std::int32_t got = file.Read(reinterpret_cast<std::uint8_t*>(bytes.data()), file.GetLength());
    bytes.resize(static_cast<std::size_t>(std::max(got, 0)));
    return bytes;
}

class FileOpenerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(core.started()); }

    // Gives the tree node that setRoot takes, so the core must have started and the path must be
    // the node's full path from the tree's root.
    Core::FsNode* node(const char* path) const { return Core::FsRoot::instance()->findNodeByHash(pathId(path)); }

    // The preload steps, a frame at a time, until every movie file has loaded.
    ::testing::AssertionResult preloaded()
    {
        // This first call must answer false. It also installs the opener in the loader, so tests
        // that look at the loader need this helper first.
        if (opener->preload(&loader)) {
            return ::testing::AssertionFailure() << "the first step only starts the loads";
        }
        // Each try runs a frame before it asks again, so that the loads can move on between two
        // steps. A load that failed must count as over too, or this would run out of time.
        return TestSupport::eventually(
            [&] {
                TestSupport::StartedCore::frame();
                return opener->preload(&loader);
            },
            "the movie files' loads");
    }

    // The finishing steps until done; how many were needed.
    int finished()
    {
        // Counting starts at 1 because the call that answers true is a step as well. With three
        // entries finish() answers false three times and then true, which gives 4.
        int steps = 1;
        while (!opener->finish()) {
            ++steps;
        }
        return steps;
    }

    // Four movie files in the whole tree, three of them below /ui. The sizes 800 and 640 tell the
    // definitions apart, and the broken movie loads as bytes but is refused when it is made into a
    // definition.
    TestSupport::StartedCore core{{{"ui/GuiPanel.swf", kPanel},
                                   {"ui/sub/Other.gfx", kOther},
                                   {"ui/readme.txt", "not a movie"},
                                   {"ui/GuiBroken.swf", "<movie><clip x=\"x\"/></movie>"},
                                   {"outside/Outside.swf", kOther},
                                   {"data/bytes.bin", "0123456789"}}};
    TestSupport::RecordedReports reports;
    movie::Loader loader;
    // Declared after the loader, so the fixture gives up its opener while the loader it is
    // installed in still exists.
    Core::RefPtr<FileOpener> opener = Core::makeRef<FileOpener>();
};

TEST_F(FileOpenerTest, TheMovieFilesBelowTheRootBecomeDefinitionsOnePerStepOrderedByPathId)
{
    // The root has to be set before the first preload step, which starts the loads for the files
    // below it.
    opener->setRoot(node("/ui"));
    ASSERT_TRUE(preloaded());
    EXPECT_EQ(loader.GetFileOpener(), static_cast<movie::FileOpener*>(opener.get())) << "the first step installs the opener";
    // GuiPanel.swf, sub/Other.gfx and GuiBroken.swf. The broken one counts here because its
    // content is not looked at until the finishing steps.
    ASSERT_EQ(opener->entries().size(), 3u) << ".swf and .gfx below the root only";
    for (const auto& entry : opener->entries()) {
        EXPECT_TRUE(entry.resource && entry.resource->isLoaded());
    }

    // Three entries and the closing step. The refused movie uses up a step like the others.
    EXPECT_EQ(finished(), 4) << "one definition per step, then the last step";
    std::vector<std::uint32_t> ids;
    for (const auto& entry : opener->entries()) {
        EXPECT_FALSE(entry.resource) << "the loaded bytes are gone";
        EXPECT_FALSE(entry.node);
        ids.push_back(entry.pathId);
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    movie::MovieInfo info;
    const auto panel = opener->findMovieDef(pathId("/ui/guipanel.swf"), &info);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width, 800);
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.height, 600);
    const auto other = opener->findMovieDef(pathId("/ui/sub/other.gfx"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->width, 640);
    EXPECT_EQ(opener->findMovieDef(pathId("/ui/guipanel.swf")), panel) << "made once";

    EXPECT_EQ(opener->findMovieDef(pathId("/outside/outside.swf")), nullptr) << "not below the root";
    EXPECT_EQ(opener->findMovieDef(pathId("/ui/readme.txt")), nullptr);
    EXPECT_EQ(opener->findMovieDef(pathId("/ui/guibroken.swf")), nullptr);
    // Checked after the broken movie has been looked up as well, so the single line also shows
    // that a lookup of a refused movie does not report again.
    ASSERT_EQ(reports.lines().size(), 1u) << "the broken movie is reported once";
    EXPECT_NE(reports.lines()[0].find("\"/ui/guibroken.swf\" is refused"), std::string::npos) << reports.lines()[0];

    // Taking the root away drops the entries and with them the definitions the lookup could find.
    opener->setRoot(nullptr);
    EXPECT_TRUE(opener->entries().empty());
    EXPECT_EQ(opener->findMovieDef(pathId("/ui/guipanel.swf")), nullptr);
}

TEST_F(FileOpenerTest, WhilePreloadingAMovieAskedForIsMadeAtOnceAndReadFromItsLoadedBytes)
{
    ASSERT_TRUE(preloaded());
    EXPECT_EQ(opener->entries().size(), 4u) << "without a root the whole tree";

    // The loaded bytes are what the definition is made of, whatever the disk holds now.
    core.write("ui/GuiPanel.swf", kOther);
    const auto panel = opener->findMovieDef(pathId("/ui/guipanel.swf"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width, 800);
    // Four entries would need five steps. The panel was already made by the lookup, so three
    // remain, and with the closing step that is 4.
    EXPECT_EQ(finished(), 4) << "the definition made early is not made again";
    EXPECT_EQ(opener->findMovieDef(pathId("/ui/guipanel.swf")), panel);
}

TEST_F(FileOpenerTest, AMovieFileThatCannotBeLoadedDoesNotHoldUpTheOthers)
{
    opener->setRoot(node("/ui"));
    // The file goes before the first preload step, so its load has nothing to read.
    std::filesystem::remove(core.folder() / "ui/GuiPanel.swf");
    ASSERT_TRUE(preloaded());
    finished();
    EXPECT_EQ(opener->findMovieDef(pathId("/ui/guipanel.swf")), nullptr);
    EXPECT_NE(opener->findMovieDef(pathId("/ui/sub/other.gfx")), nullptr);
}

TEST_F(FileOpenerTest, OnePathInAnyLetterCaseOpensTheSameFile)
{
    ASSERT_TRUE(preloaded());
    for (const char* path : {"/ui/GuiPanel.swf", "/UI/GUIPANEL.SWF"}) {
        const auto file = opener->OpenFile(path, 33, 292);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_NE(dynamic_cast<FileOpener::ResourceFile*>(file.get()), nullptr) << "the preloaded bytes: " << path;
        // The file keeps the path as the caller spelled it, although both spellings lead to the
        // same bytes.
        EXPECT_STREQ(file->GetFilePath(), path);
        EXPECT_EQ(readAll(*file), kPanel);
    }
    // From here on the loaded bytes are freed, so files come through the tree as NGFxGUI::File.
    finished();
    for (const char* path : {"/data/bytes.bin", "/DATA/Bytes.BIN"}) {
        const auto file = opener->OpenFileEx(path, nullptr, 33, 292);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_NE(dynamic_cast<NGFxGUI::File*>(file.get()), nullptr) << "through the tree: " << path;
        EXPECT_TRUE(file->IsValid());
        EXPECT_FALSE(file->IsWritable());
        EXPECT_EQ(file->GetLength(), 10);
        EXPECT_EQ(readAll(*file), "0123456789");
    }
    const auto after = opener->OpenFile("/ui/guipanel.swf", 33, 292);
    EXPECT_NE(dynamic_cast<NGFxGUI::File*>(after.get()), nullptr) << "once the bytes are freed";
    EXPECT_EQ(opener->OpenFile("/data/missing.bin", 33, 292), nullptr);
    EXPECT_EQ(opener->GetFileModifyTime("/data/bytes.bin"), 0);
    EXPECT_EQ(reports.lines().size(), 1u) << "the broken movie's refusal only";
}

TEST_F(FileOpenerTest, ASeekFromAnyOtherOriginThanTheCurrentPositionOrTheEndCountsFromTheStart)
{
    const struct {
        int origin;
        std::int32_t offset;
        // Origin 1 counts from the 4 bytes already read, so offset 2 gives 6 and -3 gives 1.
        // Origin 2 counts from the end, 10 + 0. The others, such as 3, -1 and 7, give the offset
        // itself.
        std::int32_t position; // after reading 4 bytes first
    } cases[] = {
        {0, 2, 2}, {1, 2, 6}, {1, -3, 1}, {2, 0, 10}, {3, 2, 2}, {-1, 5, 5}, {7, 0, 0},
    };
    for (const auto& c : cases) {
        const auto file = opener->OpenFile("/data/bytes.bin", 33, 292);
        ASSERT_NE(file, nullptr);
        std::uint8_t head[4];
        ASSERT_EQ(file->Read(head, 4), 4);
        EXPECT_EQ(file->Seek(c.offset, c.origin), c.position) << "origin " << c.origin << " offset " << c.offset;
        EXPECT_EQ(file->Tell(), c.position);
        EXPECT_EQ(file->LTell(), c.position);
        EXPECT_EQ(file->BytesAvailable(), 10 - c.position);
    }
    const auto file = opener->OpenFile("/data/bytes.bin", 33, 292);
    EXPECT_EQ(file->LSeek(3, 0), 3);
    // From 3 the skip answers the 2 bytes passed and leaves the position at 5, where the digit '5'
    // is.
    EXPECT_EQ(file->SkipBytes(2), 2);
    std::uint8_t byte = 0;
    EXPECT_EQ(file->Read(&byte, 1), 1);
    EXPECT_EQ(byte, '5');
    EXPECT_EQ(file->Write(&byte, 1), -1);
    EXPECT_FALSE(file->Flush());
    EXPECT_FALSE(file->ChangeSize(3));
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->IsValid());
    EXPECT_FALSE(file->Close()) << "closed once";
}

TEST_F(FileOpenerTest, AFileWithoutHandleReadsNothingAndCannotSeek)
{
    // A directory has no handle; neither has a closed file.
    const auto directory = opener->OpenFile("/data", 33, 292);
    // Opening a directory does give a file object, so a caller has to ask IsValid() and cannot
    // rely on the null check.
    ASSERT_NE(directory, nullptr);
    const auto closed = opener->OpenFile("/data/bytes.bin", 33, 292);
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(closed->Close());
    for (movie::File* file : {directory.get(), closed.get()}) {
        std::uint8_t buffer[4] = {};
        EXPECT_FALSE(file->IsValid());
        EXPECT_EQ(file->Read(buffer, 4), 0);
        EXPECT_EQ(file->SkipBytes(4), 0);
        EXPECT_EQ(file->Seek(1, 0), -1);
        EXPECT_EQ(file->LSeek(1, 1), -1);
        EXPECT_EQ(file->Tell(), -1);
        EXPECT_EQ(file->BytesAvailable(), 0);
        EXPECT_FALSE(file->Close());
    }
}

TEST_F(FileOpenerTest, APathOfMoreThan259CharactersIsRefusedWithAReport)
{
    // "/data/" has 6 characters and 253 letters follow, 259 in all. This is the longest path that
    // still reaches the lookup, hence no report.
    const std::string longest = "/data/" + std::string(259 - 6, 'a');
    EXPECT_EQ(opener->OpenFile(longest.c_str(), 33, 292), nullptr);
    EXPECT_TRUE(reports.lines().empty()) << "259 characters are looked up (and not found)";

    // The 15 characters of an existing file's path and 245 slashes make 260, one over the limit.
    const std::string tooLong = "/data/bytes.bin" + std::string(260 - 15, '/');
    EXPECT_EQ(opener->OpenFile(tooLong.c_str(), 33, 292), nullptr);
    ASSERT_EQ(reports.lines().size(), 1u);
    EXPECT_NE(reports.lines()[0].find("longer than 259 characters"), std::string::npos) << reports.lines()[0];
}

TEST_F(FileOpenerTest, AThreadOfTheRuntimeHasAThreadContextForEachCallOnly)
{
    std::string bytes;
    // Starts as true so that the expectation below fails unless the thread really got as far as
    // its check.
    bool contextAfter = true;
    std::thread runtime([&] {
        if (auto file = opener->OpenFile("/data/bytes.bin", 33, 292)) {
            bytes = readAll(*file);
            file->Close();
        }
        contextAfter = kit::MemoryRouter::current() != nullptr;
    });
    // The results may be read only after the join, as the thread writes them without a lock.
    runtime.join();
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_FALSE(contextAfter) << "the context is taken down again";
    EXPECT_NE(kit::MemoryRouter::current(), nullptr) << "the main thread keeps its own";
}

TEST_F(FileOpenerTest, TheOpenerLeavesItsLoaderWhenItGoes)
{
    ASSERT_TRUE(preloaded());
    EXPECT_EQ(loader.GetFileOpener(), static_cast<movie::FileOpener*>(opener.get()));
    // The loader is still alive here and must not be left pointing at an opener that is gone.
    opener.reset();
    EXPECT_EQ(loader.GetFileOpener(), nullptr);
}

} // namespace
} // namespace GuiTest
