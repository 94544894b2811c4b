/*
 * Loads the global string table through a real core start, from files in a temporary working
 * folder. Each test writes tables for some languages, lets load() drive the loader frame by frame,
 * and looks at the text of one id, the number of steps and the collected reports.
 */
#include "TableFixtures.h"

#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/CoreSingletons.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Report.h"
#include "l10n/L10n.h"
#include "l10n/L10nLib.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Clock.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace l10ntest;

// Global because the report sink is a plain function without an object to store into.
std::vector<std::string> g_reports;

void recordingSink(std::uint32_t, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport) {
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

// A working folder with the given tables, the core started over it.
class GlobalTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        m_previousSink = Core::replaceReportSink(&recordingSink);
        // Named after the test, so that tests running side by side do not share files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("merchant-global-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_previousFolder = std::filesystem::current_path();
        // The tables are looked up relative to the working folder.
        std::filesystem::current_path(m_folder);
        // Singletons registered elsewhere are set aside, so that the core starts with its own
        // alone.
        while (kit::SingletonRecord* r = kit::SingletonList::head()) {
            m_others.push_back(r);
            kit::SingletonList::remove(*r);
        }
    }
    void TearDown() override
    {
        NL10nIntern::shutdown();
        while (kit::SingletonRecord* r = kit::SingletonList::head()) {
            kit::SingletonList::remove(*r);
        }
        // Put back last one first, which restores the old order in a list that grows at its head.
        for (auto it = m_others.rbegin(); it != m_others.rend(); ++it) {
            kit::SingletonList::push(**it);
        }
        // The folder has to be left before it is removed: some systems refuse to delete a current
        // folder.
        std::filesystem::current_path(m_previousFolder);
        std::filesystem::remove_all(m_folder);
        Core::replaceReportSink(m_previousSink);
    }

    void writeTable(const std::string& code, const Bytes& bytes)
    {
        const auto dir = m_folder / "ui" / "locale" / code;
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "global.res", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Starts the core, runs the load's steps with the frame tick until done, returns the text
    // of ID_TEST and the number of steps taken.
    std::pair<std::string, int> load(const char* languageCode)
    {
        Core::registerCoreSingletons();
        Core::Core core;
        core.startup(Core::Core::kMemoryModeFreeList, false);
        int steps = 0;
        Core::L10n* pending = Core::L10n::instance();
        // The limit turns a load that does not end into a failed check instead of a hanging test.
        // With 1 ms of sleep per step it is reached after 20 seconds or more.
        while (!Core::L10n::loadGlobalTable(languageCode, pending) && steps < 20000) {
            // The load moves on through the core's frame work and the messages it leaves, so both
            // have to run between two calls.
            Core::CoreInternals::instance()->tick();
            Core::ThreadSystemQueue::get()->dispatchAll();
            os::sleepMs(1);
            ++steps;
        }
        // Copied into a plain string while the table is still loaded; the shutdowns follow.
        std::string text = Core::fromTextId("ID_TEST").toUtf8Buffer();
        NL10nIntern::shutdown();
        core.shutdown();
        return {text, steps};
    }

    Core::ReportSink m_previousSink = nullptr;
    std::filesystem::path m_folder;
    std::filesystem::path m_previousFolder;
    std::vector<kit::SingletonRecord*> m_others;
};

TEST_F(GlobalTableTest, TheLanguagesTableIsLoadedThroughTheGenericManager)
{
    writeTable("enus", buildTable(Layout::Wide, {{"ID_TEST", u"English"}}));
    writeTable("dede", buildTable(Layout::Wide, {{"ID_TEST", u"Deutsch"}}));
    // Upper case finds the lower-case folder. The German table is there too, so English text shows
    // that the language was chosen and not the fallback.
    const auto [text, steps] = load("ENUS");
    EXPECT_EQ(text, "English");
    EXPECT_GT(steps, 0); // loaded asynchronously, over several frames
    EXPECT_LT(steps, 20000);
}

TEST_F(GlobalTableTest, AnUnknownOrEmptyLanguageFallsBackToDede)
{
    writeTable("dede", buildTable(Layout::Classic, {{"ID_TEST", u"Deutsch"}}));
    // Two full starts in one test: load() has to leave nothing behind that disturbs the next.
    EXPECT_EQ(load("frfr").first, "Deutsch");
    EXPECT_EQ(load("").first, "Deutsch");
}

TEST_F(GlobalTableTest, WithoutAnyTableStartUpGoesOnWithEmptyTexts)
{
    const auto [text, steps] = load("enus");
    EXPECT_EQ(text, "");
    // With no file to wait for, the first call already reports the end.
    EXPECT_EQ(steps, 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("no main string table"), std::string::npos);
}

TEST_F(GlobalTableTest, ADamagedTableEndsTheLoadWithAReport)
{
    Bytes damaged = buildTable(Layout::Wide, {{"ID_TEST", u"English"}});
    damaged[8] = 0x40; // an entry count far beyond the bytes
    // Stored under the fallback language, which the empty code below leads to.
    writeTable("dede", damaged);
    const auto [text, steps] = load("");
    EXPECT_EQ(text, "");
    EXPECT_LT(steps, 20000);
    bool refused = false;
    // Other reports may come with it, so the refusal is searched for in all of them.
    for (const std::string& report : g_reports) {
        refused = refused || report.find("is refused") != std::string::npos;
    }
    EXPECT_TRUE(refused);
}

TEST_F(GlobalTableTest, AnEmptyTableFileCannotHangStartUp)
{
    writeTable("dede", Bytes{});
    const auto [text, steps] = load("");
    EXPECT_EQ(text, "");
    // Ending below the limit means that the loader gave up by itself; unlike a missing table, this
    // file is found but has no bytes.
    EXPECT_LT(steps, 20000);
    EXPECT_FALSE(g_reports.empty());
}

} // namespace
