#include "VfsFixture.h"

#include "core/Hash.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsResourceProvider.h"
#include "core/Vfs/FsUserFolder.h"
#include "core/Vfs/FsWriterHandle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Core::FsNode;
using Core::RefPtr;

using VfsTest::WorkingFolder;

// Sets an environment variable for the scope and puts the old value back.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value, 1);
    }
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
    auto tree = Core::makeRef<Core::FsRoot>();
    Core::FsRoot::replaceInstance(tree.get());
    {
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
    ASSERT_NE(shader->firstChild(), nullptr);
    EXPECT_STREQ(shader->firstChild()->provider()->name(), "FsResourceProvider");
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
    std::vector<RefPtr<Core::FsProvider>> providers(tree->providers().begin(), tree->providers().end());
    const FsNode::Link file(tree->findNode("/ini/game.ini"));
    ASSERT_TRUE(file);

    Core::FsRoot::replaceInstance(nullptr);
    tree.reset();
    // A node held past shutdown is out of the tree and keeps only its own provider.
    EXPECT_EQ(file->parent(), nullptr);
    EXPECT_EQ(contentOf(file.get()), "[Game]");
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
    EXPECT_EQ(user->mountDirectory(), root().findNode("/user"));
}

TEST_F(FsStart, OtherwiseTheProgramsFolderInTheUsersDataFolderIsMadeAndWatched)
{
    const WorkingFolder inside(folder.path());
    const EnvOverride xdg("XDG_DATA_HOME", (folder.path() / "data-home").c_str());
    const fs::path expected = folder.path() / "data-home" / "merchant";
    EXPECT_EQ(Core::FsUserFolder::folderPath(), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));

    auto user = Core::FsUserFolder::mount(core());
    ASSERT_TRUE(user);
    ASSERT_NE(root().findNode("/user"), nullptr);
    auto writer = user->createWriter("routes/Baltic Run.route");
    ASSERT_TRUE(writer);
    writer->write("stops", 5);
    writer.reset();
    const std::uint32_t hash = Core::hashString(0, "/user/routes/baltic run.route");
    ASSERT_TRUE(tickUntil([&] { return root().findNodeByHash(hash) != nullptr; }));
    EXPECT_EQ(contentOf(root().findNode("/user/routes/baltic run.route")), "stops");
    EXPECT_FALSE(user->createWriter("../escape.route"));
}

} // namespace
