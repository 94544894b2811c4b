/*
 * Tests the file system helpers, os::File and the resources built into the program. TempDir gives
 * a test its own folder and removes it at the end of the scope; EnvOverride does the same kind of
 * cleanup for an environment variable. Most tests build real files, folders and links with
 * std::filesystem and then compare what the os functions say about them. The check for paths
 * inside a folder is also held against a second route through os::realPath, so that the two cannot
 * drift apart.
 */
#include "platform/os/ExecutableResources.h"
#include "platform/os/File.h"
#include "platform/os/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
        : m_path(fs::temp_directory_path() /
                 ("merchant-os-" + std::to_string(std::random_device()()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        fs::create_directories(m_path);
    }
    ~TempDir()
    {
        // Errors are dropped here because a destructor must not throw.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }
    void write(const std::string& relative, const std::string& content) const
    {
        fs::create_directories((m_path / relative).parent_path());
        std::ofstream(m_path / relative, std::ios::binary) << content;
    }

private:
    fs::path m_path;
};

// Sets an environment variable for the scope (none = unset) and puts the old value back.
class EnvOverride {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // literals.
    EnvOverride(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv runs, since the pointer from getenv may no longer
        // hold it afterwards.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty m_old means the variable was not set, which is different from set to an empty text,
    // so it is unset again.
    ~EnvOverride() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(FileSystem, UserDataFolderFollowsXdgDataHomeWhenItIsAbsolute)
{
    const EnvOverride home("HOME", "/home/player");
    {
        const EnvOverride xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(os::userDataFolder(), "/srv/data");
    }
    // The cast gives the null the same type as the literals, without which the list would have no
    // common element type. Null unsets the variable, while "" sets it to an empty value; both fall
    // back to the folder under HOME.
    for (const char* ignored : {"relative/data", "", static_cast<const char*>(nullptr)}) {
        const EnvOverride xdg("XDG_DATA_HOME", ignored);
        EXPECT_EQ(os::userDataFolder(), "/home/player/.local/share");
    }
}

TEST(FileSystem, CreatesFoldersOnTheWayAndListsFilesAndFolders)
{
    TempDir dir;
    const std::string deep = (dir.path() / "a/b/c").string();
    EXPECT_TRUE(os::createFolders(deep));
    EXPECT_TRUE(os::createFolders(deep)); // there already
    dir.write("a/file.txt", "12345");
    // A file stands where a folder would be needed, so the path cannot be made.
    EXPECT_FALSE(os::createFolders((dir.path() / "a/file.txt/sub").string()));
    fs::create_symlink(dir.path() / "a/file.txt", dir.path() / "a/link.txt");
    fs::create_symlink(dir.path() / "a/missing", dir.path() / "a/dangling");

    auto entries = os::listFolder((dir.path() / "a").string());
    ASSERT_TRUE(entries);
    // The test sorts by name because it does not rely on the order of the listing. The size check
    // after it guards the indexes.
    std::sort(entries->begin(), entries->end(), [](const auto& x, const auto& y) { return x.name < y.name; });
    // Three and not four: the dangling link points to nothing and is left out.
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].name, "b");
    EXPECT_TRUE((*entries)[0].isFolder);
    EXPECT_EQ((*entries)[1].name, "file.txt");
    EXPECT_EQ((*entries)[1].info.size, 5u);
    EXPECT_EQ((*entries)[2].name, "link.txt"); // a link counts as what it points to
    EXPECT_FALSE((*entries)[2].isFolder);
    // The same inode shows that the link was followed and that the entry does not describe the
    // link itself.
    EXPECT_EQ((*entries)[2].inode, (*entries)[1].inode);
    EXPECT_FALSE(os::listFolder((dir.path() / "none").string()));
}

TEST(FileSystem, InsideFolderCheckResolvesLinksAndFoldersLikeTheRealPath)
{
    TempDir outer;
    outer.write("inside/top.txt", "x");
    outer.write("inside/a/file.txt", "x");
    outer.write("inside/a/b/deep.txt", "x");
    outer.write("outside/secret.txt", "x");
    const fs::path inside = outer.path() / "inside";
    fs::create_symlink(inside / "a/file.txt", inside / "a/link-in.txt");
    fs::create_symlink(outer.path() / "outside/secret.txt", inside / "a/link-out.txt");
    fs::create_symlink(outer.path() / "outside", inside / "a/folder-out");
    fs::create_symlink(inside / "a/b", inside / "folder-in");
    fs::create_symlink(inside / "a/missing", inside / "a/dangling");

    // The temporary folder may itself be reached through a link, so the folder is resolved first.
    // The slash at the end marks a whole folder name, so that a neighbour whose name merely begins
    // the same does not fit.
    const std::string realInside = os::realPath(inside.string()).value() + "/";
    os::InsideFolderCheck check(realInside);
    // Joining paths keeps "..", so the checks get it as written. "a/b/../file.txt" ends at
    // a/file.txt, which exists, while "a/../file.txt" ends at a file.txt directly in the folder,
    // which does not. A path that leads to nothing counts as not inside, even if its text begins
    // with the folder.
    const struct {
        const char* path;
        bool inside;
    } cases[] = {
        {"top.txt", true},             {"a/file.txt", true},           {"a/b/deep.txt", true},         {"a/link-in.txt", true},
        {"a/link-out.txt", false},     {"a/folder-out", false},        {"a/folder-out/secret.txt", false},
        {"folder-in/deep.txt", true},  {"a/missing.txt", false},       {"a/dangling", false},
        {"a/b/../file.txt", true},     {"a/../file.txt", false},       {"a/../../outside/secret.txt", false},
    };
    // Twice: the second round is answered from what the first learnt about the folders.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            const std::string path = (inside / c.path).string();
            EXPECT_EQ(check.liesInside(path), c.inside) << c.path << " round " << round;
            const std::optional<std::string> real = os::realPath(path);
            // No real path, as for a missing file or a dangling link, counts as outside, which
            // must agree with liesInside.
            EXPECT_EQ(real && os::isInsideFolder(*real, realInside), c.inside) << c.path;
        }
    }
}

TEST(FileSystem, MovesAndDeletesFiles)
{
    TempDir dir;
    dir.write("from.txt", "x");
    dir.write("to.txt", "old");
    // The target exists already, so this also shows that a move replaces it.
    EXPECT_TRUE(os::moveFile((dir.path() / "from.txt").string(), (dir.path() / "to.txt").string()));
    EXPECT_FALSE(fs::exists(dir.path() / "from.txt"));
    EXPECT_TRUE(os::deleteFile((dir.path() / "to.txt").string()));
    EXPECT_FALSE(os::deleteFile((dir.path() / "to.txt").string()));
    EXPECT_FALSE(os::moveFile((dir.path() / "none").string(), (dir.path() / "x").string()));
}

TEST(File, PositionedReadsAndWrites)
{
    TempDir dir;
    const std::string path = (dir.path() / "f.bin").string();
    {
        os::File out = os::File::createWrite(path);
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(out.write("0123456789", 10), 10);
        EXPECT_EQ(out.tell(), 10u);
        // Four back from the end of ten bytes is position 6.
        EXPECT_EQ(out.seek(-4, os::File::From::End), 6u);
        EXPECT_TRUE(out.flush());
    }
    // Starts as Other, so that None below can only come from the call.
    os::File::OpenError error = os::File::OpenError::Other;
    os::File in = os::File::openRead(path, &error);
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(error, os::File::OpenError::None);
    EXPECT_EQ(in.info()->size, 10u);
    char buffer[16] = {};
    // The arguments are buffer, length and position: three bytes from position 4 of "0123456789"
    // are "456".
    EXPECT_EQ(in.readAt(buffer, 3, 4), 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
    EXPECT_EQ(in.readAt(buffer, 16, 8), 2); // short at the end
    // A position past the end is no error but gives 0 bytes; -1 is kept for a file that is not
    // open, as checked below.
    EXPECT_EQ(in.readAt(buffer, 4, 20), 0);

    os::File::openRead((dir.path() / "none").string(), &error);
    EXPECT_EQ(error, os::File::OpenError::NotFound);
    EXPECT_FALSE(os::File::openRead(dir.path().string(), &error).isOpen());
    EXPECT_EQ(error, os::File::OpenError::NotAFile);
    EXPECT_EQ(os::File().readAt(buffer, 1, 0), -1);

    // Creating again empties the file.
    os::File::createWrite(path);
    EXPECT_EQ(os::File::openRead(path).info()->size, 0u);
}

TEST(File, RealPathIsWhereTheOpenFileLiesWithEveryLinkResolved)
{
    TempDir dir;
    // A long name, so that the path is well past any small buffer.
    const std::string name = std::string(200, 'n') + ".bin";
    dir.write("inner/" + name, "x");
    fs::create_directory_symlink(dir.path() / "inner", dir.path() / "link");
    // The expected path is made canonical too, because the temporary folder may contain links of
    // its own.
    const std::string real = fs::canonical(dir.path() / "inner" / name).string();
    EXPECT_EQ(os::File::openRead((dir.path() / "link" / name).string()).realPath(), real);
    EXPECT_EQ(os::File::openRead(real).realPath(), real);
    EXPECT_EQ(os::File().realPath(), std::nullopt);
}

TEST(ExecutableResources, TheProgramCarriesItsTenResourcesInNameOrder)
{
    const auto resources = os::executableResources();
    // Has to stop the test on a mismatch, since the loop indexes names by the number of resources.
    ASSERT_EQ(resources.size(), 10u);
    const char* const names[] = {
        "BACKDROP.FX",   "BACKDROP.MATSOURCE",  "DEFAULT.BLENDSTATE",   "DEFAULT.DEPTHSTENCILSTATE",
        "DEFAULT.PSH",   "DEFAULT.RASTERSTATE", "DEFAULT.SAMPLERSTATE", "DEFAULT.VSH",
        "INVALID2D.DDS", "STREAMING2D.DDS"};
    for (std::size_t i = 0; i < resources.size(); ++i) {
        EXPECT_STREQ(resources[i].name, names[i]);
        EXPECT_GT(resources[i].size, 0u);
    }
    // Entry 8 is INVALID2D.DDS. The length is given because the data is not a text with an end
    // mark; a DDS file begins with these four characters, the space included.
    const std::string dds(reinterpret_cast<const char*>(resources[8].data), 4);
    EXPECT_EQ(dds, "DDS ");
}

} // namespace
