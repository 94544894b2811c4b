/*
 * Checks how the service's key pair is kept on disk, using real files in a temporary folder. A
 * single function, loadOrCreateKeyFile, both makes the file and reads it, and its result holds
 * either the keys or an error, with a flag for a new file. The fixture gives each test an empty
 * folder and removes it afterwards.
 */
#include "platform/net/lobby/LobbyKeyFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace net::lobby2;

class LobbyKeyFileTest : public ::testing::Test {
protected:
    LobbyKeyFileTest()
    {
        // The process id and the test's name keep test runs in parallel out of each other's
        // folders; a folder left behind under the same name is cleared first.
        folder = fs::temp_directory_path() / ("lobby-key-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~LobbyKeyFileTest() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(LobbyKeyFileTest, TheFirstStartMakesAPairForTheOwnerOnlyAndLaterStartsReadIt)
{
    const std::string path = (folder / "service.key").string();
    const KeyFileResult made = loadOrCreateKeyFile(path);
    ASSERT_TRUE(made.keys.has_value()) << made.error;
    EXPECT_TRUE(made.created);
    // The mask drops the special mode bits, leaving the nine access bits to compare: reading and
    // writing for the owner, nothing for others.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const KeyFileResult read = loadOrCreateKeyFile(path);
    ASSERT_TRUE(read.keys.has_value()) << read.error;
    EXPECT_FALSE(read.created);
    EXPECT_EQ(read.keys->secretKey, made.keys->secretKey);
    EXPECT_EQ(read.keys->publicKey, made.keys->publicKey);
}

TEST_F(LobbyKeyFileTest, AFileWithoutAKeyOrOpenToOthersIsRefusedAndKept)
{
    // The first four cases have owner-only access and a bad text, the last two a valid key and
    // access that is too wide, so each has just one reason to be refused.
    struct Case {
        const char* name;
        std::string text;
        fs::perms perms;
    };
    const std::string key(64, 'a');
    for (const Case& test : {Case{"empty", "", fs::perms::owner_read | fs::perms::owner_write},
                             Case{"short", key.substr(1) + "\n", fs::perms::owner_read},
                             Case{"long", key + "a\n", fs::perms::owner_read},
                             Case{"not hex", "z" + key.substr(1), fs::perms::owner_read},
                             Case{"readable by the group", key + "\n", fs::perms::owner_read | fs::perms::group_read},
                             Case{"readable by anyone", key, fs::perms::owner_read | fs::perms::others_read}}) {
        SCOPED_TRACE(test.name);
        const fs::path path = folder / "service.key";
        fs::remove(path);
        // The temporary stream closes at the end of this statement, so the text is written before
        // the permissions change and the file is loaded.
        std::ofstream(path) << test.text;
        fs::permissions(path, test.perms);
        const KeyFileResult result = loadOrCreateKeyFile(path.string());
        EXPECT_FALSE(result.keys.has_value());
        EXPECT_FALSE(result.error.empty());
        fs::permissions(path, fs::perms::owner_all);
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), test.text) << "the file stays as it was";
    }
    // The parent folder does not exist, so no file can be created there, and that comes back as an
    // error text.
    EXPECT_TRUE(loadOrCreateKeyFile((folder / "missing" / "service.key").string()).error.size() > 0);
}

} // namespace
