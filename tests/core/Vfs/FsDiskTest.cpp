/*
 * Exercises the disk-backed provider of the virtual file system against a real temporary folder,
 * on a file system that keeps names differing only in case apart. Most tests prepare files, mount
 * the folder, change the disk and then run frames until the node tree shows the change, because
 * disk changes reach the tree only while frames run. Lookups and change announcements use the
 * lower-case path with a leading slash, while disk access keeps the real spelling. Changes collect
 * in the fixture's m_changes, so a test takes the old ones out before it waits for a path that was
 * announced before. Report texts and the watch's time pass through file-level variables, which the
 * tests that need them reset.
 */
#include "VfsFixture.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/Messaging/Method.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandleWin32.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRelativePath.h"
#include "core/Vfs/FsWriterHandle.h"
#include "core/Vfs/Win32HddLock.h"
#include "platform/os/DirectoryWatch.h"
#include "platform/os/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Core::FsHandle;

// Filled by recordReport, which has no context argument to carry a target. The collision test
// clears it before each of its cases.
std::vector<std::string> g_reports;

// Milliseconds as the watch sees them while a WatchClock lives. Atomic, so the time may be read on
// another thread than the one that advances it.
std::atomic<std::uint32_t> g_watchNow{0};
std::uint32_t watchClock() { return g_watchNow.load(); }

// The disk watch's quiet time follows g_watchNow for the scope.
class WatchClock {
public:
    // Sets the time to 100000 again for each scope, whatever an earlier test added to it.
    WatchClock() : m_previous(os::DirectoryWatch::replaceClock(&watchClock)) { g_watchNow = 100000; }
    ~WatchClock() { os::DirectoryWatch::replaceClock(m_previous); }
    // A copy would put the previous clock back a second time, possibly in the middle of another
    // scope.
    WatchClock(const WatchClock&) = delete;
    WatchClock& operator=(const WatchClock&) = delete;

private:
    os::DirectoryWatch::Clock m_previous;
};

// Keeps only texts of the one level the collision test looks for. The text is copied by its given
// length, so it need not end in a NUL.
void recordReport(std::uint32_t, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport) {
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}
using Core::FsNode;
using Core::FsProviderWin32;
using Core::RefPtr;

// Adds a temporary folder and disk helpers to the shared fixture. GoogleTest builds a new fixture
// object for each test, so no test sees another's files.
class FsDisk : public VfsTest::VfsFixture {
protected:
    // Mounts the temporary folder at the root.
    RefPtr<FsProviderWin32> mountFolder(FsNode* directory = nullptr)
    {
        auto provider = Core::makeRef<FsProviderWin32>(core());
        // EXPECT rather than ASSERT, because the fatal macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(provider->mount(folder.string().c_str(), directory));
        return provider;
    }
    static std::string contentOf(FsNode* node)
    {
        if (node == nullptr) {
            return "<no node>";
        }
        auto handle = node->open();
        const RefPtr<Core::Buffer> all = handle ? handle->readAll() : RefPtr<Core::Buffer>();
        return all ? std::string(all->data(), all->size()) : "<none>";
    }
    // Gives the value under which a change of this path is announced. The path must be spelled as
    // in the tree, lower case from the root: Kept.txt on disk is "/kept.txt" here.
    static std::uint32_t hashOf(const char* path) { return Core::hashString(0, path); }
    // Runs frames until the hash is among the collected changes. It does not remove the hash, so
    // an older announcement of the same path satisfies it at once; call takeChanges first when
    // that can happen.
    bool changeArrives(std::uint32_t hash)
    {
        return tickUntil([&] { return std::find(m_changes.begin(), m_changes.end(), hash) != m_changes.end(); });
    }

    VfsTest::TempFolder folder;
};

// Covers the naming rule at mount: nodes get lower-case names, reads still reach the file under
// its real spelling, and a leading dot hides a file or a whole folder with its contents.
TEST_F(FsDisk, MountsLowerCaseNamesOverTheRealOnesAndHidesDotNames)
{
    folder.write("Ini/Sound.INI", "[Sound]\n");
    folder.write("readme.txt", "hello");
    folder.write(".hidden", "secret");
    folder.write(".user/settings.ini", "mine");
    folder.write("Data/Deeper/Map.BIN", std::string(100, 'm'));
    auto provider = mountFolder();

    EXPECT_EQ(contentOf(root().findNode("/ini/sound.ini")), "[Sound]\n");
    // Lookup does not fold case itself, so the spelling used on disk finds nothing.
    EXPECT_EQ(root().findNode("/Ini/Sound.INI"), nullptr);
    EXPECT_EQ(contentOf(root().findNode("/data/deeper/map.bin")), std::string(100, 'm'));
    EXPECT_EQ(root().findNode("/.hidden"), nullptr);
    EXPECT_EQ(root().findNode("/.user"), nullptr);
    EXPECT_EQ(root().findNode("/.user/settings.ini"), nullptr);

    FsNode* readme = root().findNode("/readme.txt");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->getAttribute("size"), 5u);
    // The file clock has an epoch of its own, so the time is converted to the system clock and cut
    // to whole seconds before the provider's offset is taken off.
    const auto written = fs::last_write_time(folder.path() / "readme.txt");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::to_sys(written).time_since_epoch())
            .count();
    EXPECT_EQ(readme->getAttribute("time"), static_cast<std::uint32_t>(seconds - 946681200));
    EXPECT_FALSE(readme->getAttribute("colour"));
}

// The result is the Unix time minus 946681200, which is 23:00 UTC on 31 December 1999, kept in 32
// unsigned bits. Earlier times wrap: one second before gives 0xFFFFFFFF, and 0 gives 4294967296 -
// 946681200 = 3348286096.
TEST_F(FsDisk, FileTimesCountFromTheLastHourOf1999)
{
    EXPECT_EQ(FsProviderWin32::fileTime(946681200), 0u);
    EXPECT_EQ(FsProviderWin32::fileTime(946681200 + 86400), 86400u);
    EXPECT_EQ(FsProviderWin32::fileTime(946681199), 0xFFFFFFFFu);
    EXPECT_EQ(FsProviderWin32::fileTime(0), 3348286096u); // 1970, wrapped
}

// Two files whose names fold to the same text both stay in the tree, one in front of the other,
// whereas folders with such names merge their contents.
TEST_F(FsDisk, NamesThatDifferOnlyInCaseShadowInByteOrder)
{
    folder.write("README.TXT", "upper");
    folder.write("Readme.txt", "mixed");
    folder.write("DOCS/a.txt", "from DOCS");
    folder.write("docs/b.txt", "from docs");
    auto provider = mountFolder();

    // "Readme.txt" sorts after "README.TXT": scanned later, in front.
    FsNode* visible = root().findNode("/readme.txt");
    EXPECT_EQ(contentOf(visible), "mixed");
    // The shadowed file hangs as a child below the visible file node. That is how it can take over
    // when the front one is deleted.
    ASSERT_NE(visible->firstChild(), nullptr);
    EXPECT_EQ(contentOf(visible->firstChild()), "upper");
    // Both folders are one directory.
    EXPECT_EQ(contentOf(root().findNode("/docs/a.txt")), "from DOCS");
    EXPECT_EQ(contentOf(root().findNode("/docs/b.txt")), "from docs");

    // When the visible one goes, the other comes to light.
    fs::remove(folder.path() / "Readme.txt");
    ASSERT_TRUE(changeArrives(hashOf("/readme.txt")));
    // The deletion is announced under the shared lower-case path, and the path goes on resolving,
    // now to the other file.
    EXPECT_EQ(contentOf(root().findNode("/readme.txt")), "upper");
}

TEST_F(FsDisk, NamesTheProviderAfterItsFolder)
{
    auto provider = mountFolder();
    const std::string path = folder.string();
    // The name keeps the last 16 characters of the path after the dots, so the path must be longer
    // than that for the expected text to hold.
    ASSERT_GT(path.size(), 16u);
    EXPECT_EQ(std::string(provider->name()), "FsProviderWin32 ..." + path.substr(path.size() - 16));
    EXPECT_FALSE(provider->mount(folder.string().c_str(), nullptr)); // mounted already

    // A mount that fails returns false and leaves no watch running.
    auto missing = Core::makeRef<FsProviderWin32>(core());
    EXPECT_FALSE(missing->mount((folder.string() + "/no-such-folder").c_str(), nullptr));
    EXPECT_FALSE(missing->isWatching());
}

// Follows one position through a file of 100 bytes whose values equal their offsets, so a byte
// read tells where it came from.
TEST_F(FsDisk, DiskHandlesReadSeekAndSkipWithinTheFile)
{
    std::string bytes(100, '\0');
    for (int i = 0; i < 100; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    folder.write("data.bin", bytes);
    auto provider = mountFolder();
    auto handle = root().findNode("/data.bin")->open();
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->isDiskFile());
    EXPECT_TRUE(handle->seekTellSupported());
    EXPECT_FALSE(handle->checkpointSupported());

    // Seeking past the end from SeekEnd is cut to the file size and succeeds, but a start-based
    // target outside 0 to 100 fails and leaves the position alone. At the end isOk is false
    // although nothing went wrong.
    EXPECT_EQ(handle->seek64(10, FsHandle::SeekEnd), FsHandle::Success);
    EXPECT_EQ(handle->tell64(), 100);
    EXPECT_FALSE(handle->isOk());
    EXPECT_EQ(handle->seek64(101, FsHandle::SeekStart), FsHandle::Failure);
    EXPECT_EQ(handle->seek64(-1, FsHandle::SeekStart), FsHandle::Failure);
    EXPECT_EQ(handle->tell64(), 100);
    EXPECT_EQ(handle->seek(40, FsHandle::SeekStart), FsHandle::Success);
    char out[8];
    EXPECT_EQ(handle->read(out, 8), 8);
    EXPECT_EQ(out[0], 40);
    // The read moved the position from 40 to 48, so 100 - 48 = 52 bytes are left to skip, and the
    // number really skipped is returned.
    EXPECT_EQ(handle->skip(1000), 52);
    EXPECT_EQ(handle->read(out, 8), 0);

    // readAll starts at the beginning whatever the position is, and puts the position back to 7
    // afterwards.
    handle->seek(7, FsHandle::SeekStart);
    const RefPtr<Core::Buffer> all = handle->readAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(std::string(all->data(), all->size()), bytes);
    EXPECT_EQ(handle->tell(), 7);

    // A file that went away still gives a handle, which has nothing to read.
    fs::remove(folder.path() / "data.bin");
    // No frame has run since the removal, so the node is still in the tree and can be opened.
    auto gone = root().findNode("/data.bin")->open();
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->isOk());
    EXPECT_EQ(gone->read(out, 8), 0);
    EXPECT_EQ(gone->seek64(0, FsHandle::SeekStart), FsHandle::Failure);
    EXPECT_FALSE(gone->readAll());
}

// A null buffer must stand for failure here, since an empty one could not be told from an empty
// file. The sizes are 2147483647, one byte short of two gibibytes, and exactly two gibibytes; both
// are refused, although the handle itself is fine.
TEST_F(FsDisk, AWholeReadOfTwoGibibytesOrMoreFailsInsteadOfLookingEmpty)
{
    folder.write("huge.bin", "");
    folder.write("larger.bin", "");
    fs::resize_file(folder.path() / "huge.bin", 0x7FFFFFFF); // sparse: takes no disk space
    fs::resize_file(folder.path() / "larger.bin", 0x80000000ull);
    auto provider = mountFolder();
    for (const char* path : {"/huge.bin", "/larger.bin"}) {
        auto handle = root().findNode(path)->open();
        ASSERT_TRUE(handle);
        EXPECT_TRUE(handle->isOk());
        EXPECT_FALSE(handle->readAll()) << path;
    }
}

// The writer makes the missing folders on the way and keeps the spelling and the space in the name
// as given.
TEST_F(FsDisk, WritersCreateFilesAndTheirFolders)
{
    auto provider = mountFolder();
    auto writer = provider->createWriter("saves/Slot 1/game.sav");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->isOk());
    EXPECT_EQ(writer->write("0123456789", 10), 10);
    EXPECT_EQ(writer->tell(), 10);
    // Overwrites in place: "ab" at offset 2 replaces "23", which gives "01ab456789" and leaves the
    // length at 10.
    EXPECT_EQ(writer->seek(2, Core::FsWriterHandle::SeekStart), Core::FsWriterHandle::Success);
    EXPECT_EQ(writer->write("ab", 2), 2);
    EXPECT_EQ(writer->seek64(0, Core::FsWriterHandle::SeekEnd), Core::FsWriterHandle::Success);
    EXPECT_EQ(writer->tell64(), 10);
    writer->flush();
    // Releases the writer before the file is read back, so that the check sees the finished file.
    writer.reset();
    EXPECT_EQ(folder.read("saves/Slot 1/game.sav"), "01ab456789");

    // Writing again empties the file first.
    writer = provider->createWriter("saves/Slot 1/game.sav");
    writer->write("x", 1);
    writer.reset();
    EXPECT_EQ(folder.read("saves/Slot 1/game.sav"), "x");
}

// Each bad path is tried with every operation that takes a name, and as both source and target of
// a move. Refused means the path itself was turned down; Failed means an acceptable path for which
// the disk operation did not succeed.
TEST_F(FsDisk, NamesFromOutsideCannotLeaveTheFolder)
{
    folder.write("inside/keep.txt", "keep");
    folder.write("outside.txt", "outside");
    auto provider = mountFolder(nullptr);
    // The length of 13 is given because building the string from the literal alone would stop at
    // the NUL and yield the harmless "saves/a".
    const std::string nul("saves/a\0b.sav", 13);
    struct Case {
        std::string path;
        Core::FsRelativePath::Check check;
    };
    const Case cases[] = {
        {"../outside.txt", Core::FsRelativePath::Check::ParentStep},
        {"saves/../../outside.txt", Core::FsRelativePath::Check::ParentStep},
        {"saves\\..\\..\\x", Core::FsRelativePath::Check::ParentStep},
        {"..", Core::FsRelativePath::Check::ParentStep},
        {"/tmp/evil.txt", Core::FsRelativePath::Check::Absolute},
        {nul, Core::FsRelativePath::Check::NulByte},
        {"", Core::FsRelativePath::Check::Empty},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Core::FsRelativePath::check(c.path), c.check) << c.path;
        EXPECT_FALSE(provider->createWriter(c.path)) << c.path;
        EXPECT_EQ(provider->deleteFile(c.path), FsProviderWin32::DiskResult::Refused) << c.path;
        EXPECT_EQ(provider->moveFile("inside/keep.txt", c.path), FsProviderWin32::DiskResult::Refused) << c.path;
        EXPECT_EQ(provider->moveFile(c.path, "inside/new.txt"), FsProviderWin32::DiskResult::Refused) << c.path;
    }
    // Only a step that is exactly two dots leads upwards; dots within a longer name are allowed.
    EXPECT_EQ(Core::FsRelativePath::check("saves/..hidden/a..b.sav"), Core::FsRelativePath::Check::Ok);
    EXPECT_EQ(folder.read("inside/keep.txt"), "keep");
    // Several refused paths begin with "saves", so this shows that a writer is turned down before
    // any folder is made for it.
    EXPECT_FALSE(fs::exists(folder.path() / "saves"));

    // Paths that stay inside work.
    EXPECT_EQ(provider->moveFile("inside/keep.txt", "inside/moved.txt"), FsProviderWin32::DiskResult::Done);
    EXPECT_EQ(folder.read("inside/moved.txt"), "keep");
    EXPECT_EQ(provider->deleteFile("inside/moved.txt"), FsProviderWin32::DiskResult::Done);
    EXPECT_EQ(provider->deleteFile("inside/moved.txt"), FsProviderWin32::DiskResult::Failed);
}

TEST_F(FsDisk, DeletingANodeDeletesItsFileAndTheWatchTakesItOut)
{
    folder.write("old.sav", "old");
    auto provider = mountFolder();
    // A node of another provider is refused, since its path means nothing in this folder.
    auto other = Core::makeRef<VfsTest::TestProvider>();
    auto foreign = makeNode(other.get(), "foreign");
    EXPECT_FALSE(provider->deleteFile(*foreign));

    FsNode* node = root().findNode("/old.sav");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(provider->deleteFile(*node));
    EXPECT_FALSE(fs::exists(folder.path() / "old.sav"));
    // The deletion reaches the tree the same way as one made by another program, so the node's
    // absence is checked only after frames have run.
    ASSERT_TRUE(changeArrives(hashOf("/old.sav")));
    EXPECT_EQ(root().findNode("/old.sav"), nullptr);
}

TEST_F(FsDisk, APathWhoseHashAnotherPathHoldsIsReportedAndLeftOut)
{
    // Names of one length whose letters weigh the same share the hash below any folder.
    ASSERT_EQ(hashOf("/saves/envclrynj.sav"), hashOf("/saves/oteodpmcp.sav"));
    // The first path mounted keeps the hash and the later one is left out, file or folder, at
    // mount or through the watch. The third case shows that arrival counts and not name order:
    // "oteodpmcp.sav" was there first and stays.
    struct Case {
        const char* name;
        const char* atMount; // written before the mount, in this order
        const char* later;   // written while the watch runs
        const char* kept;
        const char* leftOut;
    };
    const Case cases[] = {
        {"two files at mount", "saves/envclrynj.sav saves/oteodpmcp.sav", "", "envclrynj.sav", "oteodpmcp.sav"},
        {"a folder after a file", "saves/envclrynj.sav saves/oteodpmcp.sav/x", "", "envclrynj.sav", "oteodpmcp.sav"},
        {"a file through the watch", "saves/oteodpmcp.sav", "saves/envclrynj.sav", "oteodpmcp.sav", "envclrynj.sav"},
        {"a folder through the watch", "saves/envclrynj.sav", "saves/oteodpmcp.sav/x", "envclrynj.sav",
         "oteodpmcp.sav"},
    };
    const Core::ReportSink previous = Core::replaceReportSink(&recordReport);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VfsTest::TempFolder disk;
        g_reports.clear();
        // Cuts the list at spaces. Without a further space, find returns npos and min turns it
        // into the text's end, which also ends the loop. An empty list gives no files.
        auto split = [](const char* list) {
            std::vector<std::string> files;
            std::string text(list);
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = std::min(text.find(' ', at), text.size());
                files.push_back(text.substr(at, end - at));
                at = end + 1;
            }
            return files;
        };
        for (const std::string& file : split(c.atMount)) {
            disk.write(file, "");
        }
        auto directory = makeNode(nullptr, "mount", true);
        FsNode::insertInto(directory.get(), 0, top());
        auto provider = Core::makeRef<FsProviderWin32>(core());
        ASSERT_TRUE(provider->mount(disk.string().c_str(), directory.get()));
        for (const std::string& file : split(c.later)) {
            disk.write(file, "");
        }
        // The path left out never gets a node to wait for. The marker is written last, so once it
        // is mounted and nothing is pending, the earlier files have been dealt with.
        disk.write("marker", "");
        ASSERT_TRUE(tickUntil([&] {
            return root().findNode("/mount/marker") != nullptr && provider->pendingChangeCount() == 0;
        }));

        FsNode* saves = root().findNode("/mount/saves");
        ASSERT_NE(saves, nullptr);
        ASSERT_NE(saves->findChild(c.kept), nullptr);
        EXPECT_EQ(saves->findChild(c.leftOut), nullptr);
        // Full paths are looked up by hash, so the path left out resolves to the node that was
        // kept. Only findChild, used above, tells the two names apart.
        EXPECT_EQ(root().findNode((std::string("/mount/saves/") + c.leftOut).c_str()), saves->findChild(c.kept));
        const std::string report = std::string("hash collision /mount/saves/") + c.leftOut + " == /mount/saves/" +
                                   c.kept + ": /mount/saves/" + c.leftOut + " left out";
        EXPECT_TRUE(std::any_of(g_reports.begin(), g_reports.end(),
                                [&](const std::string& r) { return r.find(report) != std::string::npos; }))
            << report;
        // Takes this case's nodes out of the shared tree before the next case mounts its own
        // folder there.
        FsNode::removeProviderNodes(top(), provider.get());
    }
    // Puts the former sink back, so later reports no longer land in g_reports.
    Core::replaceReportSink(previous);
}

// Covers relative and absolute links to files and folders, made before the mount and while the
// watch runs. What decides is where the target lies, not how the link is written.
TEST_F(FsDisk, LinksAreFollowedOnlyWhenTheirTargetLiesInsideTheFolder)
{
    VfsTest::TempFolder outside;
    outside.write("tree/deep/far.txt", "far");
    outside.write("lone.txt", "lone");
    folder.write("data/sub/near.txt", "near");
    fs::create_symlink(outside.path() / "tree", folder.path() / "data/outtree");
    fs::create_symlink(outside.path() / "lone.txt", folder.path() / "data/outfile.txt");
    // A relative target counts from the link's own folder, so this leads to data/sub. That folder
    // then shows twice, once as itself and once through the link.
    fs::create_symlink("sub", folder.path() / "data/intree");
    fs::create_symlink(folder.path() / "data/sub/near.txt", folder.path() / "data/infile.txt");
    auto provider = mountFolder();
    // Links made while the watch runs are judged alike.
    fs::create_symlink(outside.path() / "tree", folder.path() / "data/latertree");
    fs::create_symlink(outside.path() / "lone.txt", folder.path() / "data/laterfile.txt");
    // Made last on purpose: once it is mounted and nothing is pending, the two links before it
    // have been judged as well.
    fs::create_symlink(folder.path() / "data/sub/near.txt", folder.path() / "data/laterin.txt");
    ASSERT_TRUE(tickUntil([&] {
        return root().findNode("/data/laterin.txt") != nullptr && provider->pendingChangeCount() == 0;
    }));

    struct Case {
        const char* path;
        const char* content; // nullptr: not mounted
    };
    const Case cases[] = {
        {"/data/sub/near.txt", "near"},
        {"/data/intree/near.txt", "near"},
        {"/data/infile.txt", "near"},
        {"/data/laterin.txt", "near"},
        {"/data/outtree", nullptr},
        {"/data/outtree/deep/far.txt", nullptr},
        {"/data/outfile.txt", nullptr},
        {"/data/latertree/deep/far.txt", nullptr},
        {"/data/laterfile.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FsNode* node = root().findNode(c.path);
        if (c.content == nullptr) {
            EXPECT_EQ(node, nullptr);
        } else {
            EXPECT_EQ(contentOf(node), c.content);
        }
    }
}

// A folder is mounted through the first link that leads to it, whatever number of links do: a
// chain of folders that each hold two links to the next is not entered 2^n times.
TEST_F(FsDisk, EveryFolderIsMountedOnceHoweverManyLinksLeadToIt)
{
    // Folders f0 to f15 each hold a file, and all but the last hold links "a" and "b" to the next
    // one. Entered by every route, f15 alone would be mounted 2^15 = 32768 times.
    constexpr int kDepth = 16;
    for (int i = 0; i < kDepth; ++i) {
        folder.write(".chain/f" + std::to_string(i) + "/file.txt", std::to_string(i));
        if (i + 1 < kDepth) {
            for (const char* link : {"a", "b"}) {
                fs::create_symlink("../f" + std::to_string(i + 1),
                                   folder.path() / (".chain/f" + std::to_string(i)) / link);
            }
        }
    }
    // The chain lies below a dot name, so it is hidden from the direct scan and can be reached
    // only through this link.
    fs::create_symlink(".chain/f0", folder.path() / "start");
    auto provider = mountFolder();

    // Walks the mounted tree with a stack of its own and counts what it finds below "/start".
    int folders = 0;
    int files = 0;
    std::vector<const FsNode*> open{root().findNode("/start")};
    ASSERT_NE(open.front(), nullptr);
    while (!open.empty()) {
        const FsNode* node = open.back();
        open.pop_back();
        for (const FsNode* child = node->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (child->isDirectory()) {
                ++folders;
                open.push_back(child);
            } else {
                ++files;
            }
        }
    }
    // The walk starts at f0 without counting it, so 15 folders remain, but its file is counted,
    // which makes 16 files.
    EXPECT_EQ(folders, kDepth - 1);
    EXPECT_EQ(files, kDepth);
    std::string deepest = "/start";
    for (int i = 1; i < kDepth; ++i) {
        deepest += "/a";
    }
    // The way down uses link "a" 15 times and ends in f15. Link "b" finds its folder already
    // mounted and gets no node.
    EXPECT_EQ(contentOf(root().findNode((deepest + "/file.txt").c_str())), std::to_string(kDepth - 1));
    EXPECT_EQ(root().findNode("/start/b"), nullptr);
    EXPECT_EQ(root().findNode("/.chain"), nullptr);
}

// The path is looked up again after the announcement, and both the stored size (8 bytes for the
// new text) and the content must be fresh.
TEST_F(FsDisk, AFileChangedOnDiskIsAnnouncedAndRefreshed)
{
    folder.write("ini/rules.ini", "a=1");
    auto provider = mountFolder();
    ASSERT_TRUE(provider->isWatching());
    takeChanges();

    folder.write("ini/rules.ini", "a=1\nb=22");
    ASSERT_TRUE(changeArrives(hashOf("/ini/rules.ini")));
    FsNode* node = root().findNode("/ini/rules.ini");
    EXPECT_EQ(node->getAttribute("size"), 8u);
    EXPECT_EQ(contentOf(node), "a=1\nb=22");
}

// Runs one watch through a chain of changes, each step building on the tree the previous one left
// behind.
TEST_F(FsDisk, NewFilesInNewFoldersRenamesAndDeletesReachTheTree)
{
    folder.write("keep.txt", "k");
    auto provider = mountFolder();
    takeChanges();

    // The file and both its folders appear before the next frame, so the file must be found inside
    // folders that were unknown at mount.
    folder.write("Maps/North/Coast.MAP", "coast");
    ASSERT_TRUE(changeArrives(hashOf("/maps/north/coast.map")));
    FsNode* coast = root().findNode("/maps/north/coast.map");
    EXPECT_EQ(contentOf(coast), "coast");
    EXPECT_TRUE(root().findNode("/maps/north")->isDirectory());

    // Renaming: the old name goes at once, the new one follows.
    fs::rename(folder.path() / "keep.txt", folder.path() / "Kept.txt");
    ASSERT_TRUE(changeArrives(hashOf("/kept.txt")));
    EXPECT_EQ(root().findNode("/keep.txt"), nullptr);
    EXPECT_EQ(contentOf(root().findNode("/kept.txt")), "k");

    // A file moved over a known one replaces it instead of piling up behind it.
    folder.write("next.txt", "next");
    ASSERT_TRUE(changeArrives(hashOf("/next.txt")));
    fs::rename(folder.path() / "next.txt", folder.path() / "Kept.txt");
    // Waits for the content instead of the change, because the hash of "/kept.txt" is already
    // among the changes from the first rename.
    ASSERT_TRUE(tickUntil([&] { return contentOf(root().findNode("/kept.txt")) == "next"; }));
    // A child here would be the old file kept as a shadowed entry, as happens with names that
    // differ in case.
    EXPECT_EQ(root().findNode("/kept.txt")->firstChild(), nullptr);
    EXPECT_EQ(root().findNode("/next.txt"), nullptr);

    // A folder that goes takes its files along.
    takeChanges();
    fs::remove_all(folder.path() / "Maps");
    // The files inside are announced under their own paths. The same hash was announced when the
    // file was made, hence the takeChanges before the removal.
    ASSERT_TRUE(changeArrives(hashOf("/maps/north/coast.map")));
    EXPECT_EQ(root().findNode("/maps/north/coast.map"), nullptr);

    // Hidden names stay out while running too.
    folder.write(".cache/x.bin", "x");
    folder.write(".swap", "x");
    // Written after the hidden files, so its arrival shows that the watch has got past them.
    folder.write("late.txt", "late");
    ASSERT_TRUE(changeArrives(hashOf("/late.txt")));
    EXPECT_EQ(root().findNode("/.swap"), nullptr);
    EXPECT_EQ(root().findNode("/.cache/x.bin"), nullptr);
}

// A file open for writing must not be announced half written. Its change stays pending until the
// file is closed or has been quiet for the full quiet time; the clock is held still so that only
// the close can end the wait.
TEST_F(FsDisk, AFileStillBeingWrittenWaitsUntilItsWriterIsDone)
{
    folder.write("ini/sound.ini", "volume=1");
    auto provider = mountFolder();
    takeChanges();
    const WatchClock clock;

    std::FILE* editor = std::fopen((folder.path() / "ini/sound.ini").c_str(), "wb");
    ASSERT_NE(editor, nullptr);
    std::fputs("volume=", editor);
    // Pushes the first 7 bytes to the disk while the file stays open, which gives the watch a
    // change without a close.
    std::fflush(editor);
    ASSERT_TRUE(tickUntil([&] { return provider->pendingChangeCount() >= 1; }));
    // One millisecond short of the quiet time, so the change must still be held back.
    g_watchNow += os::DirectoryWatch::kQuietMilliseconds - 1;
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_TRUE(takeChanges().empty());
    EXPECT_GE(provider->pendingChangeCount(), 1u);

    std::fputs("7", editor);
    std::fclose(editor);
    ASSERT_TRUE(changeArrives(hashOf("/ini/sound.ini")));
    // Further frames give a second announcement the chance to show up; the count below must still
    // be 1.
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(std::count(m_changes.begin(), m_changes.end(), hashOf("/ini/sound.ini")), 1);
    EXPECT_EQ(root().findNode("/ini/sound.ini")->getAttribute("size"), 8u);
}

// The counterpart to the test before: with no close to wait for, the quiet time alone releases the
// change.
TEST_F(FsDisk, AChangeWithoutACloseIsTakenOnceTheFileIsQuiet)
{
    folder.write("ini/towns.ini", "0123456789");
    auto provider = mountFolder();
    takeChanges();
    const WatchClock clock;

    // Truncating by path writes without opening: no close ever follows.
    fs::resize_file(folder.path() / "ini/towns.ini", 4);
    ASSERT_TRUE(tickUntil([&] { return provider->pendingChangeCount() >= 1; }));
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_TRUE(takeChanges().empty());
    // Exactly the quiet time is enough, while one millisecond less was not in the previous test.
    g_watchNow += os::DirectoryWatch::kQuietMilliseconds;
    ASSERT_TRUE(changeArrives(hashOf("/ini/towns.ini")));
    EXPECT_EQ(root().findNode("/ini/towns.ini")->getAttribute("size"), 4u);
    EXPECT_EQ(contentOf(root().findNode("/ini/towns.ini")), "0123");
}

// When the system's event queue overflows, events are lost, so the provider has to compare the
// tree with the disk and go on watching. Additions, a changed file and a deletion must all come
// through.
TEST_F(FsDisk, AWatchThatOverflowsIsRearmedAndCatchesUp)
{
    folder.write("watched.txt", "before");
    folder.write("burst/first", "x");
    auto provider = mountFolder();
    takeChanges();

    // More events than the system queues (16384 by default) while nobody polls.
    constexpr int kFiles = 9000;
    for (int i = 0; i < kFiles; ++i) {
        std::FILE* file = std::fopen((folder.path() / "burst" / ("f" + std::to_string(i))).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputc('x', file);
        std::fclose(file);
    }
    folder.write("watched.txt", "after the burst");
    fs::remove(folder.path() / "burst" / "f0");

    // The comparison with the disk brings everything in, one change per frame.
    for (int i = 0;
         i < 4 * kFiles && (provider->pendingChangeCount() != 0 || root().findNode("/burst/f8999") == nullptr); ++i) {
        // Nothing is pending before the first poll either, so the loop also waits for the last
        // file, f8999. The limit of 36000 frames makes a provider that never catches up fail the
        // test instead of hanging it.
        frame();
    }
    EXPECT_EQ(provider->pendingChangeCount(), 0u);
    EXPECT_NE(root().findNode("/burst/f8999"), nullptr);
    EXPECT_TRUE(provider->isWatching());
    EXPECT_EQ(contentOf(root().findNode("/watched.txt")), "after the burst");
    // Was deleted before the provider polled again, so it must not remain even if the event for
    // its creation was still queued.
    EXPECT_EQ(root().findNode("/burst/f0"), nullptr);
    EXPECT_NE(root().findNode("/burst/f4500"), nullptr);

    // And the watch goes on.
    takeChanges();
    folder.write("watched.txt", "later");
    ASSERT_TRUE(changeArrives(hashOf("/watched.txt")));
    EXPECT_EQ(contentOf(root().findNode("/watched.txt")), "later");
}

// Reads a handle whole where its asynchronous read completes, and posts the result back.
struct Loader {
    static constexpr std::uint32_t kRequestId = 0x00070001;
    static constexpr std::uint32_t kResultId = 0x00070101;
    struct Result : Core::Message {
        // The parameters hide the members of the same name, so each initialiser moves from its
        // parameter into the member.
        Result(RefPtr<Core::Buffer> buffer, std::string thread)
            : Core::Message(kResultId), buffer(std::move(buffer)), thread(std::move(thread))
        {
        }
        RefPtr<Core::Buffer> buffer;
        std::string thread;
    };
    // Runs on the thread that completes the read. It leaves size and thread alone and sends both
    // values in a message, so that only onResult writes them.
    void onRead(const Core::Message&)
    {
        replyTo->post(*Core::makeRef<Result>(handle->readAll(), os::currentThreadName()));
    }
    void onResult(const Core::Message& message)
    {
        // The cast holds because onResult is connected to kResultId alone, and onRead posts that
        // id only with a Result.
        const auto& result = static_cast<const Result&>(message);
        size = result.buffer ? result.buffer->size() : 0;
        thread = result.thread;
    }
    RefPtr<FsHandle> handle;
    // Not owned. It must be set before the read is started, since onRead uses it without a check.
    Core::MessageQueue* replyTo = nullptr;
    // Doubles as the signal the test waits for. A failed read leaves it at 0, just like a missing
    // answer.
    std::uint32_t size = 0;
    std::string thread;
};

TEST_F(FsDisk, AsynchronousReadsCompleteOnTheWorkerAndAnswerTheRequester)
{
    folder.write("big.dat", std::string(70000, 'd'));
    auto provider = mountFolder();
    auto scheduler = Core::makeRef<Core::TaskScheduler>(core());
    Core::TaskScheduler::replaceInstance(scheduler.get());

    Loader loader;
    loader.handle = root().findNode("/big.dat")->open();
    loader.replyTo = &systemQueue();
    // Connected before the read is requested, so the answer cannot arrive without a receiver.
    auto resultConnection = systemQueue().connect(Loader::kResultId, &loader, &Loader::onResult);
    auto request = Core::makeRef<Core::Message>(Loader::kRequestId);
    auto readConnection = loader.handle->readAsync(Core::makeMethod(&loader, &Loader::onRead), *request);
    ASSERT_TRUE(readConnection);
    ASSERT_TRUE(tickUntil([&] { return loader.size != 0; }));
    EXPECT_EQ(loader.size, 70000u);
    EXPECT_EQ(loader.thread, "worker");

    // Drops the read connection and then the scheduler's registration while loader and scheduler
    // still exist; both are locals that end with this function.
    readConnection.reset();
    Core::TaskScheduler::replaceInstance(nullptr);
}

// One lock is shared by all mounted providers, with one reference for each. It appears with the
// first mount, and what counts is the provider's life, not the test's own pointers.
TEST_F(FsDisk, TheDiskLockLivesWithTheMountedProviders)
{
    EXPECT_EQ(Core::Win32HddLock::instance(), nullptr);
    folder.write("file.txt", "f");
    auto first = mountFolder();
    Core::Win32HddLock* lock = Core::Win32HddLock::instance();
    ASSERT_NE(lock, nullptr);
    auto sub = makeNode(nullptr, "second", true);
    FsNode::insertInto(sub.get(), 1, top());
    auto second = mountFolder(sub.get());
    EXPECT_EQ(Core::Win32HddLock::instance(), lock);
    EXPECT_EQ(lock->referenceCount(), 2);
    first.reset();
    second.reset();
    // Taking the second folder out of the tree and dropping the last pointer to it releases its
    // nodes and with them the second provider, so the count goes from 2 to 1.
    FsNode::removeChild(top(), sub.get());
    sub.reset();
    // The root still holds the first provider's nodes, and through them the provider.
    EXPECT_EQ(Core::Win32HddLock::instance(), lock);
    EXPECT_EQ(lock->referenceCount(), 1);
}

// The provider handles the deletion of the one file whose node keeps it alive, so it loses its
// last owner during its own work and must stay valid until that step is over.
TEST_F(FsDisk, AProviderWhoseLastFileGoesEndsSafelyAfterItsStep)
{
    folder.write("only.txt", "x");
    mountFolder(); // nobody keeps the provider but its node
    ASSERT_NE(Core::Win32HddLock::instance(), nullptr);
    std::filesystem::remove(folder.path() / "only.txt");
    ASSERT_TRUE(tickUntil([&] { return root().findNode("/only.txt") == nullptr; }));
    // One more frame lets the provider finish its step and go before the lock is checked.
    frame();
    EXPECT_EQ(Core::Win32HddLock::instance(), nullptr); // the provider and its lock are gone
}

} // namespace
