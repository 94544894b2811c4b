/*
 * Checks how the shader cache turns the user's performance setting into a level and mounts the
 * archive of that level into the virtual file tree. Small archives are built in memory and handed
 * to a started core, and the tests then read paths back to see which archive answers. Mounting
 * replaces the archive mounted before it, so the order of the mountLevel calls within a test
 * matters. A refused mount has to leave the earlier level readable.
 */
#include "client/ShaderCache.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/archive/FukProvider.h"
#include "support/FlatArchive.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives distinct marks for a path that is not in the tree and for a node that cannot be opened or
// read, so a failed comparison tells the two apart.
std::string contentAt(const char* path)
{
    const Core::FsNode* node = Core::FsRoot::instance()->findNode(path);
    if (node == nullptr) {
        return "<none>";
    }
    const Core::RefPtr<Core::FsHandle> handle = node->open();
    const Core::RefPtr<Core::Buffer> all = handle ? handle->readAll() : nullptr;
    return all ? std::string(all->data(), all->size()) : "<unreadable>";
}

// Both entries hold the level's name. water.vsh is in the archive of each level and shows which
// source wins; the "only" file tells whether this level is mounted at all.
std::string levelArchive(int level)
{
    const std::string tag = "level" + std::to_string(level);
    return TestSupport::flatArchive({{"water.vsh", tag}, {"only" + std::to_string(level) + ".psh", tag}});
}

TEST(ShaderCacheTest, TheUsersShaderPerformanceChoosesTheLevel)
{
    struct Case {
        std::int32_t performance;
        std::int32_t level; // after the limits of mountLevel
    };
    // From 1 up the level is one less than the performance, while 0 is an exception and gives 1. 9
    // asks for more than 4 and -7 for less than 0, so both are cut to the limits.
    const Case cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 2}, {5, 4}, {9, 4}, {-7, 0}};
    for (const Case& c : cases) {
        const std::int32_t asked = Client::ShaderCache::levelForPerformance(c.performance);
        EXPECT_EQ(std::clamp(asked, 0, 4), c.level) << "performance " << c.performance;
    }
    EXPECT_EQ(Client::ShaderCache::archiveName(3), "sc_3.fuk");
}

TEST(ShaderCacheTest, MountsOneLevelAtATimeAndKeepsTheCurrentOneWhenAnArchiveIsMissing)
{
    TestSupport::StartedCore core({{"shader/sc_1.fuk", levelArchive(1)},
                                   {"shader/sc_4.fuk", levelArchive(4)},
                                   {"shader/water.vsh", "source"}});
    ASSERT_TRUE(core.started());
    auto cache = Core::makeRef<Client::ShaderCache>(Core::FsRoot::instance()->findNode("/shader"));
    EXPECT_EQ(cache->level(), -1);

    // Performance 0 and 2 both ask for level 1.
    EXPECT_TRUE(cache->mountLevel(Client::ShaderCache::levelForPerformance(0)));
    EXPECT_EQ(cache->level(), 1);
    EXPECT_EQ(contentAt("/shader/only1.psh"), "level1");
    EXPECT_EQ(contentAt("/shader/water.vsh"), "source") << "mounted behind the loose file";
    // False means that nothing was mounted, which covers the level already in place as well as a
    // missing archive.
    EXPECT_FALSE(cache->mountLevel(Client::ShaderCache::levelForPerformance(2))) << "the current level again";

    // Performance 9 is level 4: the level-1 files leave the tree.
    EXPECT_TRUE(cache->mountLevel(Client::ShaderCache::levelForPerformance(9)));
    EXPECT_EQ(cache->level(), 4);
    EXPECT_EQ(contentAt("/shader/only4.psh"), "level4");
    EXPECT_EQ(contentAt("/shader/only1.psh"), "<none>");

    // No archive for level 2: level 4 stays mounted.
    Core::FukProvider* mounted = cache->mountedArchive();
    EXPECT_FALSE(cache->mountLevel(2));
    EXPECT_EQ(cache->level(), 4);
    EXPECT_EQ(cache->mountedArchive(), mounted);
    EXPECT_EQ(contentAt("/shader/only4.psh"), "level4");

    // A negative level from the options is level 0, not "sc_-1.fuk".
    EXPECT_FALSE(cache->mountLevel(-5));
    EXPECT_EQ(cache->level(), 4);
}

TEST(ShaderCacheTest, WithoutAShaderFolderTheRootIsSearched)
{
    TestSupport::StartedCore core({{"sc_0.fuk", levelArchive(0)}});
    ASSERT_TRUE(core.started());
    ASSERT_EQ(Core::FsRoot::instance()->findNode("/shader"), nullptr);
    // The folder lookup gives null here, and the cache must accept that and fall back to the root.
    auto cache = Core::makeRef<Client::ShaderCache>(Core::FsRoot::instance()->findNode("/shader"));
    EXPECT_EQ(cache->directory(), Core::FsRoot::instance()->root());
    // -1 is raised to 0 before the archive's name is made, so sc_0.fuk is found.
    EXPECT_TRUE(cache->mountLevel(-1));
    EXPECT_EQ(cache->level(), 0);
    EXPECT_EQ(contentAt("/only0.psh"), "level0");
}

} // namespace
