/*
 * Checks how the file tree is brought up, taken down and given its user folder, using real files
 * in temporary folders. A test writes its files, enters the folder through a WorkingFolder scope
 * and then initialises a root or mounts the user folder, both of which look at the current
 * directory. Changes made on disk after a mount arrive only while frames are ticked, so those
 * tests wait with tickUntil. The last test runs one hash collision through several orders of
 * insertion and expects the user's entry to give way in each.
 */
#include "VfsFixture.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsResourceProvider.h"
#include "core/Vfs/FsUserFolder.h"
#include "core/Vfs/FsWriterHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Core::FsNode;
using Core::RefPtr;

using VfsTest::WorkingFolder;

// Sets an environment variable for the scope and puts the old value back.
class EnvOverride {
public:
    // Keeps only the pointer to the name, so the name must outlive the object; a string literal
    // does.
    EnvOverride(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            // Copied at once, because the setenv below may invalidate the text that getenv
            // returned.
            m_old = old;
        }
        ::setenv(name, value, 1);
    }
    // A variable that was not set before is removed again, which the optional keeps apart from one
    // that was set to an empty value.
    ~EnvOverride() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class FsStart : public VfsTest::VfsFixture {
protected:
    static std::string contentOf(const FsNode* node)
    {
        if (node == nullptr) {
            return "<no node>";
        }
        auto handle = node->open();
        const RefPtr<Core::Buffer> all = handle ? handle->readAll() : RefPtr<Core::Buffer>();
        return all ? std::string(all->data(), all->size()) : "<none>";
    }

    VfsTest::TempFolder folder;
};

TEST_F(FsStart, TheWorkingFolderComesFirstWithTheResourcesBehindIt)
{
    folder.write("default.vsh", "the disk's shader");
    folder.write("ini/game.ini", "[Game]");
    // A second tree besides the fixture's root(). It is made the current instance before
    // initialize() and replaced by null at the end of the test.
    auto tree = Core::makeRef<Core::FsRoot>();
    Core::FsRoot::replaceInstance(tree.get());
    {
        // The folder is current only during initialize(). The reads after this block show that the
        // disk provider does not rely on the current directory later.
        const WorkingFolder inside(folder.path());
        ASSERT_TRUE(tree->initialize(core()));
    }
    EXPECT_TRUE(takeChanges().empty()); // start-up announces nothing

    ASSERT_NE(tree->diskProvider(), nullptr);
    ASSERT_NE(tree->customHandleProvider(), nullptr);
    ASSERT_NE(tree->memoryProvider(), nullptr);
    ASSERT_NE(tree->conversionProvider(), nullptr);
    std::vector<std::string> order;
    for (const auto& provider : tree->providers()) {
        // Names are cut to 16 characters. The trailing space in the expected "FsProviderWin32 "
        // shows that this name goes on after it.
        order.push_back(std::string(provider->name()).substr(0, 16));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"FsProviderWin32 ", "FsResourceProvid", "FsCustomHandlePr",
                                               "FsMemoryProvider", "FsConversionProv"}));
    EXPECT_EQ(tree->providers()[0].get(), tree->diskProvider());
    EXPECT_EQ(tree->providers()[4].get(), tree->conversionProvider());
    const FsNode* shader = tree->findNode("/default.vsh");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->provider(), tree->diskProvider());
    EXPECT_EQ(contentOf(shader), "the disk's shader");
    // The built-in shader of the same name isn't dropped: it hangs as first child below the disk's
    // node, which is the one the path finds.
    ASSERT_NE(shader->firstChild(), nullptr);
    EXPECT_STREQ(shader->firstChild()->provider()->name(), "FsResourceProvider");
    // rfind with start position 0 can match only at the beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(contentOf(shader->firstChild()).rfind("// Built-in fallback vertex shader", 0), 0u);
    EXPECT_EQ(contentOf(tree->findNode("/ini/game.ini")), "[Game]");
    EXPECT_STREQ(tree->findNode("/default.psh")->provider()->name(), "FsResourceProvider");
    EXPECT_TRUE(tree->diskProvider()->isWatching());

    // The built-in providers make nodes that the tree takes.
    auto bytes = Core::makeRef<Core::Buffer>("abc", 3u);
    auto node = Core::FsMemoryProvider::createNode(bytes.get(), tree->memoryProvider(), "memory.bin");
    EXPECT_TRUE(FsNode::insertInto(node.get(), 1, tree->root()));
    EXPECT_EQ(contentOf(tree->findNode("/memory.bin")), "abc");
    Core::FsRoot::replaceInstance(nullptr);
}

TEST_F(FsStart, ShutdownTakesTheTreeAndItsProvidersDown)
{
    folder.write("ini/game.ini", "[Game]");
    auto tree = Core::makeRef<Core::FsRoot>();
    Core::FsRoot::replaceInstance(tree.get());
    {
        const WorkingFolder inside(folder.path());
        ASSERT_TRUE(tree->initialize(core()));
    }
    // These copies keep the providers alive past the shutdown, so that their reference counts can
    // be read afterwards.
    std::vector<RefPtr<Core::FsProvider>> providers(tree->providers().begin(), tree->providers().end());
    const FsNode::Link file(tree->findNode("/ini/game.ini"));
    ASSERT_TRUE(file);

    Core::FsRoot::replaceInstance(nullptr);
    // The instance and this local pointer both held the tree; it goes with the second of them.
    tree.reset();
    // A node held past shutdown is out of the tree and keeps only its own provider.
    EXPECT_EQ(file->parent(), nullptr);
    EXPECT_EQ(contentOf(file.get()), "[Game]");
    // One reference is the vector's, the other belongs to the file node still held. The remaining
    // providers are down to the vector's alone.
    EXPECT_EQ(providers[0]->referenceCount(), 2);
    for (std::size_t i = 1; i < providers.size(); ++i) {
        EXPECT_EQ(providers[i]->referenceCount(), 1) << providers[i]->name();
    }
    // Nothing of the tree answers the main thread's messages any more.
    root().notifyChange(root().root());
    frame();
}

TEST_F(FsStart, TheUserFolderIsTheLocalOneWhenTheWorkingFolderHasIt)
{
    folder.write(".user/options.ini", "local");
    const WorkingFolder inside(folder.path());
    EXPECT_EQ(Core::FsUserFolder::folderPath(), (folder.path() / ".user").string());
    auto user = Core::FsUserFolder::mount(core());
    ASSERT_TRUE(user);
    EXPECT_EQ(contentOf(root().findNode("/user/options.ini")), "local");
    // The provider's mount point and the node found by path are the same object.
    EXPECT_EQ(user->mountDirectory(), root().findNode("/user"));
}

TEST_F(FsStart, OtherwiseTheProgramsFolderInTheUsersDataFolderIsMadeAndWatched)
{
    const WorkingFolder inside(folder.path());
    // Points the data folder into the temporary one, so the test leaves the real user's data
    // alone. The temporary path string may go after this line because setenv copies the value.
    const EnvOverride xdg("XDG_DATA_HOME", (folder.path() / "data-home").c_str());
    const fs::path expected = folder.path() / "data-home" / "merchant";
    EXPECT_EQ(Core::FsUserFolder::folderPath(), expected.string());
    // Nothing above made this directory, so asking for the path is what created it.
    EXPECT_TRUE(fs::is_directory(expected));

    auto user = Core::FsUserFolder::mount(core());
    ASSERT_TRUE(user);
    ASSERT_NE(root().findNode("/user"), nullptr);
    auto writer = user->createWriter("routes/Baltic Run.route");
    ASSERT_TRUE(writer);
    writer->write("stops", 5);
    // The writer is released before the wait begins, so the file is finished when the watch is
    // expected to report it.
    writer.reset();
    // The file is written as "Baltic Run.route", but its node is found under the lower-case path,
    // so the hash is taken from that spelling.
    const std::uint32_t hash = Core::hashString(0, "/user/routes/baltic run.route");
    ASSERT_TRUE(tickUntil([&] { return root().findNodeByHash(hash) != nullptr; }));
    EXPECT_EQ(contentOf(root().findNode("/user/routes/baltic run.route")), "stops");
    EXPECT_FALSE(user->createWriter("../escape.route"));
}

TEST_F(FsStart, AUserEntryWithTheHashOfAGeneratedFileIsLeftOutWhateverComesFirst)
{
    // The cases rest on these names sharing one hash. If the hash function changes, the test stops
    // here and new colliding names are needed.
    ASSERT_EQ(Core::hashString(0, "/user/saves/elkfvnz.sav"), Core::hashString(0, "/ini/constdata.dat"));
    ASSERT_EQ(Core::hashString(0, "/user/edetodt"), Core::hashString(0, "/ini/constdata.dat"));
    enum class Order { GeneratedFirst, UserFolderFirst, UserEntryThroughTheWatch };
    struct Case {
        const char* name;
        const char* entry;    // below the user folder
        bool folderEntry;     // a folder with a file in it instead of a file
        Order order;
    };
    const Case cases[] = {
        {"a save, generated file first", "saves/elkfvnz.sav", false, Order::GeneratedFirst},
        {"a save, user folder first", "saves/elkfvnz.sav", false, Order::UserFolderFirst},
        {"a save through the watch", "saves/elkfvnz.sav", false, Order::UserEntryThroughTheWatch},
        {"a file at the top, user folder first", "edetodt", false, Order::UserFolderFirst},
        {"a folder at the top, user folder first", "edetodt", true, Order::UserFolderFirst},
        {"a folder at the top, generated file first", "edetodt", true, Order::GeneratedFirst},
    };
    // Static, so that the sink's lambda can reach it without a capture. It is emptied at the start
    // of each case.
    static std::vector<std::string> reports;
    const Core::ReportSink previous =
        Core::replaceReportSink([](std::uint32_t, int level, const char* text, int length) {
            if (level == Core::ReportLevelReport) {
                reports.emplace_back(text, static_cast<std::size_t>(length));
            }
        });
    auto game = Core::makeRef<VfsTest::TestProvider>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        VfsTest::TempFolder work;
        const WorkingFolder inside(work.path());
        // A folder entry gets a file inside, for example "edetodt/inner.sav", which must stay out
        // together with its folder.
        const std::string written = c.folderEntry ? std::string(c.entry) + "/inner.sav" : std::string(c.entry);
        if (c.order != Order::UserEntryThroughTheWatch) {
            work.write(".user/" + written, "");
        } else {
            // The empty .user folder has to exist before the mount, or the working folder would
            // not be chosen as the user folder's place.
            fs::create_directories(work.path() / ".user");
        }
        // An entry without a collision; finding it later shows that only the colliding one was
        // left out.
        work.write(".user/options.ini", "mine");

        auto ini = makeNode(nullptr, "ini", true);
        ASSERT_TRUE(FsNode::insertInto(ini.get(), FsNode::kInsertInFront, top()));
        auto generated = makeNode(game.get(), "constdata.dat");
        if (c.order == Order::GeneratedFirst) {
            ASSERT_TRUE(FsNode::insertInto(generated.get(), FsNode::kInsertInFront, ini.get()));
        }
        auto user = Core::FsUserFolder::mount(core());
        ASSERT_TRUE(user);
        if (c.order != Order::GeneratedFirst) {
            ASSERT_TRUE(FsNode::insertInto(generated.get(), FsNode::kInsertInFront, ini.get()));
        }
        if (c.order == Order::UserEntryThroughTheWatch) {
            work.write(".user/" + written, "");
            // Written after the colliding entry. Once the marker is in the tree and no change is
            // pending, that entry has been dealt with too; without this wait its absence would
            // prove nothing.
            work.write(".user/marker", "");
            ASSERT_TRUE(tickUntil([&] {
                return root().findNode("/user/marker") != nullptr && user->pendingChangeCount() == 0;
            }));
        }

        EXPECT_EQ(root().findNode("/ini/constdata.dat"), generated.get());
        EXPECT_EQ(generated->parent(), ini.get());
        EXPECT_EQ(contentOf(root().findNode("/user/options.ini")), "mine");
        const std::string path = std::string("/user/") + c.entry;
        // Splits at the last slash: "/user/saves/elkfvnz.sav" gives "/user/saves" and
        // "elkfvnz.sav", while "/user/edetodt" gives "/user" and "edetodt".
        const std::string folderPath = path.substr(0, path.find_last_of('/'));
        const std::string name = path.substr(path.find_last_of('/') + 1);
        const FsNode* folder = root().findNode(folderPath.c_str());
        ASSERT_NE(folder, nullptr);
        // Searched by name within its folder, because the full path has the same hash as the
        // generated file.
        EXPECT_EQ(folder->findChild(name), nullptr);
        EXPECT_EQ(root().findNode((path + "/inner.sav").c_str()), nullptr);
        const std::string report = "hash collision " + path + " == /ini/constdata.dat: " + path + " left out";
        // The report only has to contain the expected text, so anything the reporter puts around
        // it doesn't matter.
        EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                                [&](const std::string& r) { return r.find(report) != std::string::npos; }))
            << report;

        // Clears the user's nodes, the ini folder and any mount directory left over, so the next
        // case starts without them in the shared tree.
        FsNode::removeProviderNodes(top(), user.get());
        FsNode::removeChild(top(), ini.get());
        if (FsNode* mount = top()->findChild("user")) {
            FsNode::removeChild(top(), mount);
        }
    }
    Core::replaceReportSink(previous);
}

} // namespace
