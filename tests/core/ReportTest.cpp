/*
 * Checks how errors, reports and the kit's error handler become formatted text with a code and a
 * level, and where that text goes. A recording sink swapped in by the fixture keeps what it gets
 * in g_seen, while calls that end the process run in death-test children. The sink and the set of
 * enabled codes are process-wide, so the fixture puts both back after a test.
 */
#include "core/Report.h"
#include "core/SystemClock.h"
#include "core/TsError.h"
#include "platform/os/Fatal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    std::uint32_t code;
    int level;
    std::string text;
};
// A sink is a plain function pointer without a context argument, so what it records has to live in
// a global.
std::vector<Seen> g_seen;

void recordingSink(std::uint32_t code, int level, const char* text, int length)
{
    // Copies exactly length characters, so the record depends neither on a terminator nor on the
    // text outliving the call.
    g_seen.push_back({code, level, std::string(text, static_cast<std::size_t>(length))});
}

class RecordingSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        m_previous = Core::replaceReportSink(&recordingSink);
    }
    void TearDown() override
    {
        Core::replaceReportSink(m_previous);
        // A filter left behind would drop the reports of a later test that uses other codes.
        Core::freeEnabledReportCodes();
    }
    Core::ReportSink m_previous = nullptr;
};

TEST(ErrorReport, FatalErrorPrintsItsTextAndExitsNonZero)
{
    EXPECT_EXIT(CORE_ERROR(8456, "Serialization::TypeLibrary::saveConstruct", "%s", "The type is not registered!"),
                ::testing::ExitedWithCode(os::kFatalExitCode),
                "Internal Error\n.*ReportTest\\.cpp\\([0-9]+\\) : Error in "
                "'Serialization::TypeLibrary::saveConstruct' :\nThe type is not registered!\n");
}

TEST(ErrorReport, KitErrorThroughTsErrorEndsTheProcess)
{
    EXPECT_EXIT(
        {
            Core::TsError handler;
            handler.message(3, 0x1234, "Releasing a dynamic ID that is not registered!", "central.cpp", 5);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode),
        "central\\.cpp\\(5\\): \\[00001234\\] Error : Releasing a dynamic ID that is not registered!");
}

TEST_F(RecordingSink, ErrorTextHasTheExactLayout)
{
    // A sink that returns does not make the error recoverable: run it in a child.
    EXPECT_EXIT(
        {
            Core::raiseError(42, "S", 12, "F", "M");
        },
        ::testing::ExitedWithCode(os::kFatalExitCode), "S\\(12\\) : Error in 'F' :\nM\n");
}

TEST_F(RecordingSink, EnabledReportReachesTheSinkAtLevelOne)
{
    // No filter is set at this point, so code 666 gets through.
    Core::raiseReport(666, "net.cpp", 7, "Network::Access::report", "client %d", 2);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].code, 666u);
    EXPECT_EQ(g_seen[0].level, Core::ReportLevelReport);
    EXPECT_EQ(g_seen[0].text, "net.cpp(7) : Report from 'Network::Access::report' : client 2\n");
}

TEST_F(RecordingSink, FilterSetLimitsReportsToItsCodes)
{
    Core::enableReportCodes({1, 2});
    Core::raiseReport(1, "a", 1, "f", "one");
    Core::raiseReport(3, "a", 1, "f", "three");
    Core::raiseReport(2, "a", 1, "f", "two");
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].code, 1u);
    EXPECT_EQ(g_seen[1].code, 2u);
}

TEST_F(RecordingSink, TsErrorKindsMapToLevelsAndNames)
{
    Core::TsError handler;
    struct Case {
        int kind;
        int level;
        const char* name;
        int result;
    };
    // Kinds and levels are numbered differently: kind 1 is level 3, kind 3 is level 0. The unknown
    // kind 7 is treated as an error. With the recording sink in place even an error returns, so
    // its result of 1 can be checked in this process.
    const Case cases[] = {{0, 1, "Report", 0}, {1, 3, "Warning", 0}, {2, 2, "Assert", 0}, {3, 0, "Error", 1},
                          {7, 0, "Error", 1}};
    for (const Case& c : cases) {
        g_seen.clear();
        EXPECT_EQ(handler.message(c.kind, 0xABCDEF, "desc", "file.cpp", 33), c.result);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].level, c.level);
        EXPECT_EQ(g_seen[0].code, 0xABCDEFu);
        EXPECT_EQ(g_seen[0].text, std::string("file.cpp(33): [00ABCDEF] ") + c.name + " : desc\n");
    }
}

TEST(ErrorReport, InstalledSinkDropsEverythingButErrors)
{
    const Core::ReportSink sink = Core::reportSink();
    // The child ends with 0 only when every call returned, and shows nothing.
    EXPECT_EXIT(
        {
            sink(1, Core::ReportLevelReport, "r", 1);
            sink(1, Core::ReportLevelAssert, "a", 1);
            sink(1, Core::ReportLevelWarning, "w", 1);
            os::exitProcess(0);
        },
        ::testing::ExitedWithCode(0), "^$");
    // The pattern is anchored at both ends, so nothing besides the heading and the text may be
    // printed.
    EXPECT_EXIT(sink(1, Core::ReportLevelError, "e", 1), ::testing::ExitedWithCode(os::kFatalExitCode),
                "^Internal Error\ne\n$");
}

TEST(SystemClock, TicksNeverDecrease)
{
    Core::tsWindowsSystemClock clock;
    EXPECT_GT(clock.ticksPerSecond(), 0u);
    std::uint64_t last = clock.tickCounter();
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t now = clock.tickCounter();
        // Equal readings are allowed, since two calls can fall within one tick.
        ASSERT_GE(now, last);
        last = now;
    }
}

} // namespace
