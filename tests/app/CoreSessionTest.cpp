/*
 * Starts a core session from a parsed command line in a temporary working folder and checks the
 * settings the switches leave on the registry's application page, the services that come up even
 * without a string table, and that the singletons are gone once the session is destroyed. The
 * fixture has to make the folder and change into it before the session is built, because the user
 * folder is found from there.
 */
#include "app/CommandLine.h"
#include "app/CoreSession.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/FsRoot.h"
#include "l10n/L10n.h"
#include "services/serialization/TypeLibrary.h"
#include "database/DatasetFactory.h"
#include "shared/Names/NameMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A working folder with a user folder and a one-entry table, for the test's run.
class CoreSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps the folders of different tests apart, and the removal below clears
        // what an interrupted run left behind.
        m_folder = fs::temp_directory_path() /
                   ("merchant-session-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / ".user");
        std::ofstream(m_folder / ".user" / "options.cfg") << "[Game]\nTooltips = 1\n";
        m_previous = fs::current_path();
        fs::current_path(m_folder);
    }
    void TearDown() override
    {
        // The process leaves the folder before it is deleted, since some systems refuse to remove
        // a current directory.
        fs::current_path(m_previous);
        fs::remove_all(m_folder);
    }
    // Gives -1 for a key that was not written. It can be called only while a session lives, since
    // it goes through that session's singletons.
    std::int32_t key(const char* name) const
    {
        return Core::Registry::instance()
            ->findPage(Core::Registry::kApplicationPage)
            ->getInt(Core::StringDatabase::instance()->intern(name), -1);
    }

    fs::path m_folder;
    fs::path m_previous;
};

TEST_F(CoreSessionTest, PutsTheCommandLineIntoTheApplicationPageAndMountsTheUserFolder)
{
    const App::CommandLine line = App::CommandLine::parse({"-d", "-safe", "-sound20", "-archiver", "-webfrontend"});
    {
        // The inner block ends the session's life before the null checks that follow it.
        App::CoreSession session(line);
        ASSERT_TRUE(session.started());
        EXPECT_EQ(key(Core::Registry::kMemoryMode), 1);
        EXPECT_EQ(key(Core::Registry::kNettrack), 0);
        EXPECT_EQ(key(Core::Registry::kSafeMode), 1);
        EXPECT_EQ(key(Core::Registry::kMaxSoundCfg), 2);
        EXPECT_EQ(key(Core::Registry::kShaderCompiler), -1); // set only with "-app compiler"
        EXPECT_EQ(key(Core::Registry::kBuildArchives), 1);
        EXPECT_EQ(key(Core::Registry::kHttpActive), 0);

        EXPECT_TRUE(session.userFolderMounted());
        EXPECT_NE(Core::FsRoot::instance()->findNode("/user/options.cfg"), nullptr);
        EXPECT_NE(Serialization::TypeLibrary::instance(), nullptr);
        EXPECT_NE(Database::DatasetFactory::instance(), nullptr);
        EXPECT_NE(Core::TaskScheduler::instance(), nullptr);
        // No string table in this folder: texts are empty, start-up went on.
        EXPECT_TRUE(Core::fromTextId("ID_TEST").isEmpty());
        // The names were counted in the (missing) table: every family is empty and names no one.
        const Shared::NameMgr* names = Shared::NameMgr::instance();
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->firstNameKey({0, 0, 0}), "");
        EXPECT_EQ(names->pirateNameKey(3), "");
    }
    EXPECT_EQ(Shared::NameMgr::instance(), nullptr);
    EXPECT_EQ(Core::FsRoot::instance(), nullptr);
    EXPECT_EQ(Core::Registry::instance(), nullptr);
    EXPECT_EQ(Core::TaskScheduler::instance(), nullptr);
    EXPECT_EQ(Serialization::TypeLibrary::instance(), nullptr);
}

} // namespace
