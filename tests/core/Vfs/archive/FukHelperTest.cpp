/*
 * Runs the archive builder against real files in a temporary folder and checks what it leaves on
 * disk. A test writes descriptions, sources and sometimes archives with chosen ages, mounts the
 * folder as the global file tree, then steps a builder once per frame until it reports that it is
 * done. The builder sees files through the tree, which learns of disk changes later, so a test
 * that changes a file after the tree has started waits for the tree before building again.
 * Finished archives are read back through a separate in-memory mount, so the checks do not depend
 * on the tree.
 */
#include "ArchiveFixture.h"

#include "core/Hash.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsUserFolder.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/archive/FukHelper.h"
#include "core/Vfs/archive/FukOutputFile.h"
#include "core/Vfs/archive/FukProvider.h"
#include "core/Vfs/archive/FukTextSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Core::FsNode;
using Core::FukHelper;
using Core::RefPtr;
using VfsTest::contentOf;
using VfsTest::RawArchive;

// Makes a folder the working folder for the scope.
class WorkingFolder {
public:
    // The old path is saved in the initializer, before the body changes the folder; the other way
    // round there would be nothing to go back to.
    explicit WorkingFolder(const fs::path& path) : m_previous(fs::current_path()) { fs::current_path(path); }
    // The working folder belongs to the whole process, so it is put back even when a failed ASSERT
    // leaves the scope early.
    ~WorkingFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

// Texts that stay loading until the test lets them load (or fail).
class HeldTexts : public Core::FukTextSource {
public:
    // The members are public so that a test can change the answer between two steps of the
    // builder.
    class Text : public Core::FukText {
    public:
        State state() const override { return state_; }
        std::string_view text() const override { return content; }
        State state_ = State::Loading;
        std::string content;
    };

    // Keeps a reference to the same object it hands out, so a later change to the map's entry is
    // what the builder sees on its next look. A second request for the same hash would replace the
    // entry, and the earlier text could no longer be reached from here.
    RefPtr<Core::FukText> request(std::uint32_t pathHash) override
    {
        auto text = Core::makeRef<Text>();
        texts[pathHash] = text;
        return RefPtr<Core::FukText>(text.get());
    }

    // Keyed by the path hash of the description's node, which a test gets from the tree with
    // pathHash().
    std::map<std::uint32_t, RefPtr<Text>> texts;
};

// Owns the folder on disk and the tree over it. The tree is not started in a SetUp, because most
// tests must first lay out files and their ages.
class FukHelperTest : public VfsTest::VfsFixture {
protected:
    // Lets go of the tree before the base fixture takes down what the tree was initialized with.
    void TearDown() override
    {
        tree.reset();
        VfsFixture::TearDown();
    }

    // The file tree over the test's folder, as the program starts it in its working folder.
    void startTree()
    {
        // The tree is registered as the global instance before it is initialized, and the working
        // folder is changed just for the duration of this call. A failed ASSERT here leaves this
        // function but not the calling test.
        tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        const WorkingFolder inside(folder.path());
        ASSERT_TRUE(tree->initialize(core()));
    }

    // Runs the builder one step per frame until it is done; false when it never ends.
    bool build(FukHelper& builder)
    {
        // The limit turns a builder that never finishes into a failed assertion instead of a
        // hanging test. The frame comes before the step, so each step sees whatever that frame
        // brought in.
        for (int frames = 0; frames < 100000; ++frames) {
            frame();
            if (!builder.step()) {
                return true;
            }
        }
        return false;
    }
    // Runs a fresh builder to its end. Without an errors argument an error fails the test; with
    // one, the list is overwritten, so the same vector can serve several builds.
    bool buildNew(std::vector<std::string>* errors = nullptr)
    {
        const auto builder = Core::makeRef<FukHelper>();
        const bool done = build(*builder);
        if (errors != nullptr) {
            *errors = builder->errors();
        } else {
            // The streamed message is evaluated on failure alone, so front() is not called on an
            // empty list.
            EXPECT_TRUE(builder->errors().empty()) << builder->errors().front();
        }
        return done;
    }

    // Sets the write time back from now, so a larger age means an older file. The builder's
    // choices rest on which file is newer, and ages hours apart keep that order clear of clock
    // resolution.
    void setAge(const std::string& relative, std::chrono::seconds age)
    {
        fs::last_write_time(folder.path() / relative, fs::file_time_type::clock::now() - age);
    }
    // The same for a file the disk watch follows: a copy of the age (under a hidden name,
    // which the watch ignores) moved over it, so that the watch reads the new time.
    void ageWatched(const std::string& relative, std::chrono::seconds age)
    {
        const fs::path file = folder.path() / relative;
        // The copy lies in the same folder as the file, so the rename stays on one volume and
        // replaces the file in one go. The content is unchanged; just the time differs.
        const fs::path copy = file.parent_path() / ".aged";
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        fs::last_write_time(copy, fs::file_time_type::clock::now() - age);
        fs::rename(copy, file);
    }
    // Brings the disk time into the form of the node's "time" attribute: from the file clock to
    // the system clock, cut to whole seconds, then through the provider's own conversion.
    // Comparing the raw file clock value would not match.
    std::uint32_t diskTime(const std::string& relative)
    {
        const auto time = fs::last_write_time(folder.path() / relative);
        return Core::FsProviderWin32::fileTime(
            std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::to_sys(time).time_since_epoch())
                .count());
    }
    // Frames until the tree's node of the path shows the disk file's time and size.
    bool treeFollows(const std::string& relative)
    {
        // Tree paths start at the root with a slash, while the helpers take paths relative to the
        // folder: "pack/a.xml" is "/pack/a.xml" in the tree.
        const std::string path = "/" + relative;
        return tickUntil([&] {
            const FsNode* node = tree->findNode(path.c_str());
            // Time and size are both compared, because a rewrite within the same second could
            // leave the time equal while the size has changed.
            return node != nullptr && node->getAttribute("time") == diskTime(relative) &&
                   node->getAttribute("size") == fs::file_size(folder.path() / relative);
        });
    }
    // Waits for a deletion to reach the tree; a builder started earlier would still find the node.
    bool treeLoses(const std::string& relative)
    {
        const std::string path = "/" + relative;
        return tickUntil([&] { return tree->findNode(path.c_str()) == nullptr; });
    }

    // The archive file's files, read through a checked mount outside the tree.
    std::map<std::string, std::string> archiveFiles(const std::string& relative)
    {
        // Works on a copy of the bytes in memory. A file that does not mount gives a single marker
        // entry, so a comparison fails with a readable difference instead of looking like an empty
        // archive.
        std::map<std::string, std::string> files;
        auto memory = Core::makeRef<Core::FsMemoryProvider>();
        const auto archive = VfsTest::memoryFile(memory.get(), "archive.fuk", folder.read(relative));
        auto provider = Core::makeRef<Core::FukProvider>();
        const auto directory = makeNode(nullptr, "", true);
        if (Core::FukProvider::mountChecked(archive.get(), provider.get(), directory.get(), 0) !=
            Core::FukProvider::MountResult::Mounted) {
            files["<not an archive>"] = "";
            return files;
        }
        collect(directory.get(), "", files);
        // The mounted nodes are taken out while their provider is still alive.
        FsNode::removeProviderNodes(directory.get(), provider.get());
        return files;
    }
    // Flattens the tree into full relative paths: the folder "sub" recurses with the prefix
    // "sub/", and its file becomes "sub/c.xml". A folder without files leaves no trace in the map.
    static void collect(const FsNode* directory, const std::string& prefix, std::map<std::string, std::string>& files)
    {
        for (const FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
            const std::string path = prefix + child->name();
            if (child->isDirectory()) {
                collect(child, path + "/", files);
            } else {
                files[path] = contentOf(child);
            }
        }
    }
    bool exists(const std::string& relative) const { return fs::exists(folder.path() / relative); }

    // The example: a description of ".xml" beside a.xml, b.txt and sub/c.xml, an hour old.
    void writeExample(const std::string& description = ".xml\r\n\r\n.dds\r\n")
    {
        // The default description has CRLF line ends, a blank line and an ending that no file here
        // has, so the example also covers those. b.txt is there to be left out.
        folder.write("pack/pack.fukdesc", description);
        folder.write("pack/a.xml", "<a/>");
        folder.write("pack/b.txt", "bee");
        folder.write("pack/sub/c.xml", "<c/>");
        for (const char* file : {"pack/pack.fukdesc", "pack/a.xml", "pack/b.txt", "pack/sub/c.xml"}) {
            // With the inputs an hour old, an archive built now is clearly newer than its
            // description.
            setAge(file, std::chrono::hours(1));
        }
    }

    // Declared before the tree and therefore destroyed after it, so the files outlive whatever
    // still refers to them.
    VfsTest::TempFolder folder;
    RefPtr<Core::FsRoot> tree;
};

// Paths are relative to the description's folder. b.txt is missing because the default description
// does not name ".txt".
const std::map<std::string, std::string> kExampleArchive = {{"a.xml", "<a/>"}, {"sub/c.xml", "<c/>"}};

TEST_F(FukHelperTest, BuildsTheArchiveThatADescriptionDescribes)
{
    writeExample();
    startTree();
    ASSERT_TRUE(buildNew());
    EXPECT_EQ(archiveFiles("pack/pack.fuk"), kExampleArchive);
    EXPECT_FALSE(exists("pack/pack.fuktmp"));

    // A builder with nothing to do says so at once.
    fs::remove(folder.path() / "pack/pack.fukdesc");
    // Without this wait the idle builder could still find the description in the tree.
    ASSERT_TRUE(treeLoses("pack/pack.fukdesc"));
    const auto idle = Core::makeRef<FukHelper>();
    // False on the very first step: there is no extra round of waiting when the search finds
    // nothing.
    EXPECT_FALSE(idle->step());
}

TEST_F(FukHelperTest, WithAGenericManagerTheDescriptionsAreReadThroughIt)
{
    writeExample();
    startTree();
    auto manager = Core::makeRef<Core::GenericManager>();
    manager->setBudget(1 << 20); // keeps what it read
    // Registered before the builder is made, so that the builder finds it when it comes to read
    // the description.
    Core::GenericManager::replaceInstance(manager.get());
    ASSERT_TRUE(buildNew());
    EXPECT_EQ(archiveFiles("pack/pack.fuk"), kExampleArchive);
    // The description went through the manager.
    EXPECT_NE(manager->findData(Core::hashString(0, "/pack/pack.fukdesc")), nullptr);
    // The instance is global, so it is taken back before the local manager goes and before another
    // test runs.
    Core::GenericManager::replaceInstance(nullptr);
    manager->setBudget(0);
}

TEST_F(FukHelperTest, AnUnchangedTreeDoesNothingAndAnOlderArchiveIsWrittenAnew)
{
    writeExample();
    startTree();
    ASSERT_TRUE(buildNew());
    // The next builder judges ages by the tree, so the tree must have caught up with the archive
    // just written.
    ASSERT_TRUE(treeFollows("pack/pack.fuk")); // newer than the description
    const std::string built = folder.read("pack/pack.fuk");
    // The content alone would not show a needless rewrite, since the same input gives the same
    // bytes; the write time does.
    const auto written = fs::last_write_time(folder.path() / "pack/pack.fuk");

    ASSERT_TRUE(buildNew());
    EXPECT_EQ(fs::last_write_time(folder.path() / "pack/pack.fuk"), written);
    EXPECT_EQ(folder.read("pack/pack.fuk"), built);

    // A description newer than its archive: written anew, the old one gone afterwards.
    ageWatched("pack/pack.fuk", std::chrono::minutes(30));
    // The archive is now half an hour old and the description is about to be written, which puts
    // the description ahead. It also names ".txt" in place of ".xml", so a.xml in the result would
    // mean old content was carried over.
    ASSERT_TRUE(treeFollows("pack/pack.fuk"));
    folder.write("pack/pack.fukdesc", ".txt\n");
    ASSERT_TRUE(treeFollows("pack/pack.fukdesc"));
    ASSERT_TRUE(buildNew());
    EXPECT_EQ(archiveFiles("pack/pack.fuk"), (std::map<std::string, std::string>{{"b.txt", "bee"}}));
    EXPECT_FALSE(exists("pack/pack.fuktmp"));
}

TEST_F(FukHelperTest, ALocalDescriptionIsUsedInsteadOfTheShippedOne)
{
    writeExample();
    // The two descriptions pick different files, so the archive's content tells which one was
    // used: b.txt for the local one, the two XML files for the other.
    folder.write("pack/pack.fukdesclocal", ".txt\n");
    startTree();
    ASSERT_TRUE(buildNew());
    EXPECT_EQ(archiveFiles("pack/pack.fuk"), (std::map<std::string, std::string>{{"b.txt", "bee"}}));
}

TEST_F(FukHelperTest, ANewerSourceRefreshesItsFilesAndKeepsTheRestFromTheOldArchive)
{
    folder.write("mats/mats.fukdesc", ".mat\n.txt\n");
    // Pairs an ending in the archive with the ending of its source: a newer stone.matsource calls
    // for stone.mat to be refreshed.
    folder.write("mats/mats.fukpol", ".mat,.matsource\n");
    folder.write("mats/stone.mat", "old stone");
    folder.write("mats/stone.matsource", "stone source");
    folder.write("mats/notes.txt", "only in the archive later");
    for (const char* file :
         {"mats/mats.fukdesc", "mats/mats.fukpol", "mats/stone.mat", "mats/stone.matsource", "mats/notes.txt"}) {
        setAge(file, std::chrono::hours(2));
    }
    startTree();
    ASSERT_TRUE(buildNew());
    // One hour lies between the inputs, two hours old, and the edits made below, so the archive is
    // up to date now and out of date after them.
    ageWatched("mats/mats.fuk", std::chrono::hours(1));
    ASSERT_TRUE(treeFollows("mats/mats.fuk"));

    // Nothing newer than the archive: nothing to do.
    const std::string first = folder.read("mats/mats.fuk");
    ASSERT_TRUE(buildNew());
    EXPECT_EQ(folder.read("mats/mats.fuk"), first);

    // The material is converted again from a newer source; the notes now live only in the archive.
    folder.write("mats/stone.mat", "new stone");
    folder.write("mats/stone.matsource", "stone source, edited");
    // The description still names ".txt", so writing the archive anew from the folder would lose
    // the notes. Finding them in the result shows that they came from the old archive.
    fs::remove(folder.path() / "mats/notes.txt");
    ASSERT_TRUE(treeFollows("mats/stone.matsource"));
    ASSERT_TRUE(treeFollows("mats/stone.mat"));
    // All three changes must be in the tree before the builder starts, or it would decide on a
    // mixture of old and new.
    ASSERT_TRUE(treeLoses("mats/notes.txt"));

    const auto builder = Core::makeRef<FukHelper>();
    // The old archive keeps its name while the new one is written beside it, hidden from the tree.
    for (int i = 0; i < 10 && !exists("mats/.mats.fuknew"); ++i) {
        // Steps by hand to stop in the middle of the write. The step must return true each time,
        // since a finished builder would already have renamed the file away.
        frame();
        ASSERT_TRUE(builder->step());
    }
    ASSERT_TRUE(exists("mats/.mats.fuknew"));
    EXPECT_EQ(folder.read("mats/mats.fuk"), first);
    // The same builder goes on from where the loop stopped it.
    ASSERT_TRUE(build(*builder));
    EXPECT_TRUE(builder->errors().empty());

    const std::map<std::string, std::string> updated = {{"stone.mat", "new stone"},
                                                        {"notes.txt", "only in the archive later"}};
    EXPECT_EQ(archiveFiles("mats/mats.fuk"), updated);
    EXPECT_FALSE(exists("mats/mats.fuktmp"));
    EXPECT_FALSE(exists("mats/.mats.fuknew"));
    // The old archive's files have left the tree again.
    EXPECT_EQ(tree->findNode("/mats/notes.txt"), nullptr);
    // The tree's file is the one on disk again, not a node left over from the mounted old archive.
    EXPECT_EQ(contentOf(tree->findNode("/mats/stone.mat")), "new stone");
}

TEST_F(FukHelperTest, AWriteThatStopsOnAnUnreadableFileKeepsTheOldArchive)
{
    folder.write("mats/mats.fukdesc", ".mat\n");
    folder.write("mats/mats.fukpol", ".mat,.matsource\n");
    folder.write("mats/stone.mat", "stone");
    folder.write("mats/stone.matsource", "source");
    for (const char* file : {"mats/mats.fukdesc", "mats/mats.fukpol", "mats/stone.mat", "mats/stone.matsource"}) {
        setAge(file, std::chrono::hours(2));
    }
    startTree();
    ASSERT_TRUE(buildNew());
    ageWatched("mats/mats.fuk", std::chrono::hours(1));
    ASSERT_TRUE(treeFollows("mats/mats.fuk"));
    const std::string old = folder.read("mats/mats.fuk");

    // A file of the folder that cannot be opened.
    auto closed = Core::makeRef<VfsTest::TestProvider>();
    // The node exists in the tree alone, without a file on disk. Its name ends in ".mat", so the
    // description picks it and the write runs into it.
    auto bad = makeNode(closed.get(), "broken.mat");
    FsNode::insertInto(bad.get(), FsNode::kInsertInFront, tree->findNode("/mats"));

    // While updating: the new file goes, the old archive comes back.
    folder.write("mats/stone.matsource", "newer source");
    ASSERT_TRUE(treeFollows("mats/stone.matsource"));
    std::vector<std::string> errors;
    // The build still ends normally; the failure shows in the error list and not in the return
    // value.
    ASSERT_TRUE(buildNew(&errors));
    ASSERT_EQ(errors.size(), 1u);
    // The message names both the file that stopped the write and the archive that was given up.
    EXPECT_EQ(errors[0], "cannot open /mats/broken.mat (/mats/mats.fuk not written)");
    EXPECT_EQ(folder.read("mats/mats.fuk"), old);
    EXPECT_FALSE(exists("mats/mats.fuktmp"));

    // While writing anew over an archive older than its description: the same.
    ASSERT_TRUE(treeFollows("mats/mats.fuk"));
    // The extra blank line picks the same files but makes the description newer than the archive.
    // That leads to a complete write instead of an update, and so to the other path a failure can
    // take.
    folder.write("mats/mats.fukdesc", ".mat\n\n");
    ASSERT_TRUE(treeFollows("mats/mats.fukdesc"));
    ageWatched("mats/mats.fuk", std::chrono::hours(1));
    ASSERT_TRUE(treeFollows("mats/mats.fuk"));
    ASSERT_TRUE(buildNew(&errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(folder.read("mats/mats.fuk"), old);
    EXPECT_FALSE(exists("mats/mats.fuktmp"));
    // The tree lives on until TearDown, while the node and its provider are locals of this test,
    // so the node is taken out first.
    FsNode::removeChild(tree->findNode("/mats"), bad.get());
}

TEST_F(FukHelperTest, AnUpdateWithNothingToRefreshOrAnUnreadableOldArchivePutsTheArchiveBack)
{
    folder.write("pack/pack.fukdesc", ".txt\n");
    // The archive will hold a.txt alone: the source's ending is not in the description, and there
    // is no ".mat" file that it could refresh.
    folder.write("pack/pack.fukpol", ".mat,.matsource\n");
    folder.write("pack/a.txt", "a");
    folder.write("pack/s.matsource", "source");
    for (const char* file : {"pack/pack.fukdesc", "pack/pack.fukpol", "pack/a.txt", "pack/s.matsource"}) {
        setAge(file, std::chrono::hours(2));
    }
    startTree();
    ASSERT_TRUE(buildNew());
    ageWatched("pack/pack.fuk", std::chrono::hours(1));
    ASSERT_TRUE(treeFollows("pack/pack.fuk"));
    const std::string built = folder.read("pack/pack.fuk");

    // The source is newer, but the archive holds no ".mat" file to refresh.
    folder.write("pack/s.matsource", "edited");
    // The edited source is newer than the hour-old archive, which is enough to start an update;
    // the builder finds that there is nothing to refresh after that.
    ASSERT_TRUE(treeFollows("pack/s.matsource"));
    ASSERT_TRUE(buildNew());
    EXPECT_EQ(folder.read("pack/pack.fuk"), built);
    EXPECT_FALSE(exists("pack/pack.fuktmp"));

    // An old archive that cannot be read is reported and stays as it was.
    ASSERT_TRUE(treeFollows("pack/pack.fuk"));
    folder.write("pack/.damaged", "not an archive");
    // One hour keeps the damaged file newer than its description, at two hours, and older than the
    // source just edited. So the builder tries to update it, and has to read it, rather than write
    // it anew.
    setAge("pack/.damaged", std::chrono::hours(1));
    // Renamed into place with its age already set, so the watch never sees it with a fresh time.
    fs::rename(folder.path() / "pack/.damaged", folder.path() / "pack/pack.fuk");
    ASSERT_TRUE(treeFollows("pack/pack.fuk"));
    std::vector<std::string> errors;
    ASSERT_TRUE(buildNew(&errors));
    // The text is 14 bytes long, shorter than the 16-byte header, so the mount check refuses it.
    EXPECT_EQ(errors, std::vector<std::string>{"cannot read the old archive /pack/pack.fuk: not an archive (short "
                                               "header, wrong magic or reserved word)"});
    EXPECT_EQ(folder.read("pack/pack.fuk"), "not an archive");
    EXPECT_FALSE(exists("pack/pack.fuktmp"));
}

TEST_F(FukHelperTest, ADescriptionThatMatchesNothingLeavesNoEmptyArchive)
{
    writeExample(".none\n");
    startTree();
    std::vector<std::string> errors;
    ASSERT_TRUE(buildNew(&errors));
    // Finding no match is reported as an error, and no archive with zero files is left behind.
    EXPECT_EQ(errors, std::vector<std::string>{"no file matches the description of /pack/pack.fuk"});
    EXPECT_FALSE(exists("pack/pack.fuk"));
}

TEST_F(FukHelperTest, TheBuilderWaitsForItsTextsAndReportsOnesThatCannotBeRead)
{
    writeExample();
    folder.write("second/second.fukdesc", ".txt\n");
    folder.write("second/x.txt", "x");
    startTree();
    auto texts = std::make_unique<HeldTexts>();
    // The builder takes over the text source, so the raw pointer is kept for changing the texts
    // later. It stays valid as long as the builder keeps the source.
    HeldTexts* held = texts.get();
    const auto builder = Core::makeRef<FukHelper>(std::move(texts));
    ASSERT_TRUE(builder->step()); // the search
    // Both descriptions are requested in the first step, before either one has been answered.
    ASSERT_EQ(held->texts.size(), 2u);
    // While the texts are loading, the builder must neither finish nor write anything.
    for (int i = 0; i < 10; ++i) {
        frame();
        EXPECT_TRUE(builder->step());
    }
    EXPECT_FALSE(exists("pack/pack.fuk"));
    EXPECT_FALSE(exists("second/second.fuk"));

    // The content is filled in before the state changes to Loaded, so no step can see a loaded but
    // empty description.
    held->texts.at(tree->findNode("/pack/pack.fukdesc")->pathHash())->content = ".xml\n";
    held->texts.at(tree->findNode("/pack/pack.fukdesc")->pathHash())->state_ = Core::FukText::State::Loaded;
    held->texts.at(tree->findNode("/second/second.fukdesc")->pathHash())->state_ = Core::FukText::State::Failed;
    ASSERT_TRUE(build(*builder));
    // One failed description does not stop the other: "second" is reported while "pack" is still
    // built.
    EXPECT_EQ(builder->errors(), std::vector<std::string>{"cannot read the description /second/second.fukdesc"});
    EXPECT_EQ(archiveFiles("pack/pack.fuk"), kExampleArchive);
    EXPECT_FALSE(exists("second/second.fuk"));
}

// Archive files as a builder may have left them: the sample, another intact archive, and the
// sample as an earlier builder left it when stopped while copying (the head with every entry
// still zero, then the data).
std::string intactArchive() { return RawArchive::sample().bytes(); }
// "HELLO" is as long as "hello", so the sizes and offsets in the tables still fit. The archive is
// just as intact as the sample, but its bytes tell which of the two survived.
std::string otherIntactArchive()
{
    RawArchive archive = RawArchive::sample();
    archive.data = std::string("HELLO") + archive.data.substr(5);
    return archive.bytes();
}
// Four zeroed entries take the same room as the real ones, so the names and the data stay where
// they were, with the data still starting at byte 160. Just the sizes and offsets are gone, for
// example {5, 5, 160} for a.txt.
std::string partialArchive()
{
    RawArchive archive = RawArchive::sample();
    archive.entries = {{}, {}, {}, {}};
    return archive.bytes();
}

TEST_F(FukHelperTest, LeftoversOfAStoppedBuildAreSortedOutBeforeTheArchiveIsLookedAt)
{
    VfsTest::TempFolder outside;
    // The links below lead to an intact archive, so when one is refused it is for being a link and
    // not for its content.
    outside.write("good.fuk", intactArchive());
    struct Case {
        const char* name;
        std::string archive, setAside, partial; // "N.fuk", "N.fuktmp", ".N.fuknew"; empty: none
        // When set, "N.fuktmp" is made as a link to the file outside, and the text in setAside is
        // not written.
        bool setAsideLinksOut;
        std::string expected; // "N.fuk" afterwards; empty: none
    };
    const std::string none;
    // Each row is one state a stopped build can leave. Whole archives under the three names
    // compete, and the expected column shows which wins: an intact "N.fuk" first, then the
    // complete new one, then the one set aside.
    const Case cases[] = {
        {"partial archive, old one set aside", partialArchive(), intactArchive(), none, false, intactArchive()},
        {"archive written, old one not yet deleted", intactArchive(), otherIntactArchive(), none, false,
         intactArchive()},
        {"archive kept, new one stopped halfway", intactArchive(), none, partialArchive(), false, intactArchive()},
        {"only the old one set aside", none, otherIntactArchive(), none, false, otherIntactArchive()},
        {"a complete new one missed its rename", none, otherIntactArchive(), intactArchive(), false,
         intactArchive()},
        {"nothing intact", partialArchive(), partialArchive(), partialArchive(), false, none},
        {"a partial archive alone", partialArchive(), none, none, false, none},
        {"not an archive at all stays", "text", none, none, false, "text"},
        {"a link out is never restored", none, "link", none, true, none},
        {"a link out beside an archive goes", intactArchive(), "link", none, true, intactArchive()},
    };
    std::size_t index = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder, c0, c1 and so on in table order; the checking loop counts
        // the same way to find them again.
        const std::string dir = "c" + std::to_string(index++) + "/";
        folder.write(dir + "pack.fukdesc", ".txt\n");
        if (!c.archive.empty()) {
            folder.write(dir + "pack.fuk", c.archive);
        }
        if (c.setAsideLinksOut) {
            fs::create_symlink(outside.path() / "good.fuk", folder.path() / dir / "pack.fuktmp");
        } else if (!c.setAside.empty()) {
            folder.write(dir + "pack.fuktmp", c.setAside);
        }
        if (!c.partial.empty()) {
            folder.write(dir + ".pack.fuknew", c.partial);
        }
    }
    startTree();
    // The texts never load: the builder only sorts the leftovers out.
    auto texts = std::make_unique<HeldTexts>();
    HeldTexts* held = texts.get();
    const auto builder = Core::makeRef<FukHelper>(std::move(texts));
    ASSERT_TRUE(builder->step());
    // Failing every text ends the build without a new archive being written, so what lies in
    // "N.fuk" afterwards comes from the sorting alone. The errors this causes are expected and not
    // checked.
    for (auto& [hash, text] : held->texts) {
        text->state_ = Core::FukText::State::Failed;
    }
    ASSERT_TRUE(build(*builder));

    index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = "c" + std::to_string(index++) + "/";
        // A missing archive is compared as the empty string, the same value the table uses for it.
        EXPECT_EQ(exists(dir + "pack.fuk") ? folder.read(dir + "pack.fuk") : none, c.expected);
        // symlink_status looks at the name itself, whereas a plain exists would follow a link and
        // miss one whose target is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder.path() / dir / "pack.fuktmp")));
        EXPECT_FALSE(exists(dir + ".pack.fuknew"));
    }
    // Removing the links must not touch the file they lead to.
    EXPECT_EQ(outside.read("good.fuk"), intactArchive());
}

TEST_F(FukHelperTest, AnArchiveLeftPartialByAStoppedBuildIsNeverTakenAsUpToDate)
{
    // Both rounds must end with the same archive, whether or not there is an old one to fall back
    // on.
    for (const bool setAside : {true, false}) {
        SCOPED_TRACE(setAside ? "with the old archive set aside" : "alone");
        VfsTest::TempFolder run;
        folder.write("pack/pack.fukdesc", ".xml\n");
        folder.write("pack/a.xml", "<a/>");
        folder.write("pack/sub/c.xml", "<c/>");
        for (const char* file : {"pack/pack.fukdesc", "pack/a.xml", "pack/sub/c.xml"}) {
            setAge(file, std::chrono::hours(2));
        }
        // Newer than its description, as a build stopped a moment ago leaves it.
        folder.write("pack/pack.fuk", partialArchive());
        if (setAside) {
            folder.write("pack/pack.fuktmp", intactArchive());
            // Three hours is older than the description at two, so the archive that was set aside
            // is out of date once restored and is replaced too. Otherwise the sample's a.txt and
            // sub/b.txt would remain in the result.
            setAge("pack/pack.fuktmp", std::chrono::hours(3));
        }
        startTree();
        ASSERT_TRUE(buildNew());
        EXPECT_EQ(archiveFiles("pack/pack.fuk"), kExampleArchive);
        EXPECT_FALSE(exists("pack/pack.fuktmp"));
        // The fixture is torn down by hand between the rounds: first the tree and its global
        // registration, then the folder, so that the second round starts with nothing from the
        // first.
        tree.reset();
        Core::FsRoot::replaceInstance(nullptr);
        fs::remove_all(folder.path() / "pack");
    }
}

TEST_F(FukHelperTest, AnOldArchiveThatCannotBeSetAsideIsNeverWrittenInPlace)
{
    writeExample();
    folder.write("pack/pack.fuk", "the old archive");
    // Its time alone makes the builder want to replace it; the content is plain text so that any
    // write in place would show.
    setAge("pack/pack.fuk", std::chrono::hours(2)); // older than its description
    // Something that cannot be moved over holds the name an old archive used to be set aside under.
    folder.write("pack/pack.fuktmp/inside", "x");
    startTree();
    // A file of the folder that cannot be opened fails the write.
    auto closed = Core::makeRef<VfsTest::TestProvider>();
    // Ends in ".xml", so the example's description picks it and the write has to open it.
    auto bad = makeNode(closed.get(), "broken.xml");
    FsNode::insertInto(bad.get(), FsNode::kInsertInFront, tree->findNode("/pack"));

    std::vector<std::string> errors;
    ASSERT_TRUE(buildNew(&errors));
    EXPECT_EQ(errors, std::vector<std::string>{"cannot open /pack/broken.xml (/pack/pack.fuk not written)"});
    EXPECT_EQ(folder.read("pack/pack.fuk"), "the old archive");
    // The unfinished new file is cleaned up as well as the old one being kept.
    EXPECT_FALSE(exists("pack/.pack.fuknew"));

    // Nor when the new archive cannot be made beside it: the reason is given.
    FsNode::removeChild(tree->findNode("/pack"), bad.get());
    // A folder that is not empty holds the name of the new file, so it can be neither created nor
    // simply deleted. The unreadable node is gone by now, which leaves this as the sole cause of
    // the failure.
    fs::create_directories(folder.path() / "pack/.pack.fuknew/inside");
    ASSERT_TRUE(buildNew(&errors));
    ASSERT_EQ(errors.size(), 1u);
    // The reason is taken from describe(), so the check follows the wording of the result instead
    // of repeating it.
    EXPECT_EQ(errors[0], std::string("cannot write /pack/pack.fuk: ") +
                             Core::FukOutputFile::describe(Core::FukOutputFile::Result::CannotCreate) +
                             " (the old archive is kept)");
    EXPECT_EQ(folder.read("pack/pack.fuk"), "the old archive");
}

TEST_F(FukHelperTest, ArchivesAreMadeWithoutFollowingLinksFromWhatLiesInsideTheWorkingFolder)
{
    VfsTest::TempFolder outside;
    outside.write("victim", "keep me");
    outside.write("secret.xml", "<secret/>");
    outside.write("far/far.fukdesc", ".xml\n");
    outside.write("far/f.xml", "<f/>");
    writeExample();
    folder.write("dangling/dangling.fukdesc", ".xml\n");
    folder.write("dangling/d.xml", "<d/>");
    folder.write("over/over.fukdesc", ".xml\n");
    folder.write("over/o.xml", "<o/>");
    // An archive name linked to a file that is not there, one linked to a file outside, a
    // source linked to a file outside and a folder linked to one outside with a description.
    fs::create_symlink(outside.path() / "created", folder.path() / "dangling/dangling.fuk");
    fs::create_symlink(outside.path() / "victim", folder.path() / "over/over.fuk");
    // Five hours makes the linked file look like an archive older than its description, so the
    // builder has a reason to write over that name.
    fs::last_write_time(outside.path() / "victim", fs::file_time_type::clock::now() - std::chrono::hours(5));
    // The name ends in ".xml" and would be packed if the link were followed; the check on pack.fuk
    // below expects it to be missing.
    fs::create_symlink(outside.path() / "secret.xml", folder.path() / "pack/secret.xml");
    fs::create_directory_symlink(outside.path() / "far", folder.path() / "far");
    startTree();

    std::vector<std::string> errors;
    ASSERT_TRUE(buildNew(&errors));
    // The folder linked outside is not mounted at all: its description is never seen.
    EXPECT_EQ(tree->findNode("/far/far.fukdesc"), nullptr);
    // Links are passed over quietly: neither the skipped source nor the replaced archive names
    // count as errors.
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(archiveFiles("pack/pack.fuk"), kExampleArchive);
    EXPECT_EQ(archiveFiles("dangling/dangling.fuk"), (std::map<std::string, std::string>{{"d.xml", "<d/>"}}));
    EXPECT_EQ(archiveFiles("over/over.fuk"), (std::map<std::string, std::string>{{"o.xml", "<o/>"}}));
    // The link itself gives way to a regular file. Reading the archive back would not show this,
    // as a read follows links.
    EXPECT_FALSE(fs::is_symlink(folder.path() / "dangling/dangling.fuk"));
    EXPECT_FALSE(fs::is_symlink(folder.path() / "over/over.fuk"));
    // Writing through the dangling link would have created this file outside the folder.
    EXPECT_FALSE(fs::exists(outside.path() / "created"));
    EXPECT_EQ(outside.read("victim"), "keep me");
    EXPECT_FALSE(fs::exists(outside.path() / "far/far.fuk"));
}

TEST_F(FukHelperTest, TheUsersFolderIsNeitherSearchedNorPacked)
{
    // The description lies at the root and names ".sav", so nothing but the rule about the user's
    // folder keeps the saved game out of the archive.
    folder.write("all.fukdesc", ".sav\n.txt\n");
    folder.write("notes.txt", "notes");
    folder.write(".user/saves/game.sav", "my game");
    folder.write(".user/mine.fukdesc", ".sav\n");
    startTree();
    RefPtr<Core::FsProviderWin32> user;
    {
        // The user's folder is mounted in the same way as the tree, with the test's folder as the
        // working folder for the duration of the call.
        const VfsTest::WorkingFolder inside(folder.path());
        user = Core::FsUserFolder::mount(core());
    }
    ASSERT_TRUE(user);
    // The saved game has to be visible in the tree first; otherwise its absence from the archive
    // would prove nothing.
    ASSERT_NE(tree->findNode("/user/saves/game.sav"), nullptr);

    ASSERT_TRUE(buildNew());
    EXPECT_EQ(archiveFiles("all.fuk"), (std::map<std::string, std::string>{{"notes.txt", "notes"}}));
    EXPECT_FALSE(exists(".user/mine.fuk"));
    // The folder is ".user" on disk and "/user" in the tree. Writing an archive by its tree path
    // would have made a "user" folder here.
    EXPECT_FALSE(exists("user"));
    // Takes the user's nodes out of the tree while their provider is still held, since the tree
    // itself stays until TearDown.
    FsNode::removeProviderNodes(tree->root(), user.get());
}

} // namespace
