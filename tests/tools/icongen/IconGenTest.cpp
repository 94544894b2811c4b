// The icon generator as a program: what it refuses, and that a rerun leaves its files alone.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The installed icon set, whose path the build passes in as a macro.
const fs::path kSet = MERCHANT_ICON_SET;

struct ProgramRun {
    // Stays -1 when the program could not be started through the pipe, a value no test expects.
    int exitCode = -1;
    std::string output;
};

// Runs the program through the shell and collects its output. The single quotes keep paths with
// spaces whole, though a path must not hold a single quote itself; 2>&1 brings error messages into
// the same text.
ProgramRun runIconGen(const fs::path& list, const fs::path& set, const fs::path& out)
{
    const std::string command = std::string("'") + ICONGEN_PROGRAM + "' --list '" + list.string() + "' --set '" +
                                set.string() + "' --out '" + out.string() + "' 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 256> chunk{};
    // Reads until the pipe ends, before pclose() waits for the program. The count is passed to
    // append() because the chunk has no terminating zero.
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe)) {
        run.output.append(chunk.data(), got);
    }
    const int status = pclose(pipe);
    // A program ended by a signal has no exit code and gives -1, so it cannot pass for a refusal
    // with code 1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class IconGenProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named after the test, so tests running side by side do not share files. Leftovers of an
        // interrupted run are removed first.
        m_folder = fs::path(::testing::TempDir()) /
                   ("icongen-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path file(const std::string& name, const std::string& text) const
    {
        const fs::path path = m_folder / name;
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the program starts.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    fs::path folder() const { return m_folder; }

private:
    fs::path m_folder;
};

TEST_F(IconGenProgram, EndsWithAMessageOnABadListAnUnknownIconOrAnUnreadableSet)
{
    struct Case {
        const char* name;
        std::string list;
        std::string set; // empty: the installed set
        const char* message;
    };
    // The messages are fragments searched for in the output. Two of them include the file name and
    // line, so they depend on the list being written as list.txt.
    const Case cases[] = {
        {"bad-line", "goods/holz = wood-pile\n", "", "list.txt:1: expected"},
        {"unknown-icon", "goods/holz = wood-pile #7a4a1e\ngoods/fisch = no-such-icon #3fb8af\n", "",
         "list.txt:2: goods/fisch names \"no-such-icon\""},
        {"unknown-mark", "goods/leer = :nothing #b8b0a0\n", "", "names \":nothing\", which icongen has no icon of"},
        {"set-not-json", "goods/holz = wood-pile #7a4a1e\n", "{ not json", "is not an icon set"},
        {"set-without-icons", "goods/holz = wood-pile #7a4a1e\n", "{\"prefix\": \"x\"}", "is not an icon set"},
    };
    for (const Case& c : cases) {
        const fs::path list = file("list.txt", c.list);
        const fs::path set = c.set.empty() ? kSet : file("set.json", c.set);
        const ProgramRun run = runIconGen(list, set, folder() / "out");
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    }
    // Tested apart from the table, where an empty set already stands for the installed one and an
    // absent file cannot be expressed.
    const ProgramRun missing = runIconGen(file("list.txt", "goods/holz = wood-pile #7a4a1e\n"), folder() / "absent.json",
                                   folder() / "out");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot read the icon set"), std::string::npos) << missing.output;
}

TEST_F(IconGenProgram, DrawsTheListedIconsAndLeavesUnchangedFilesAlone)
{
    // Two groups, one of them with a rotation, show that a folder is made for each group.
    const fs::path list = file("list.txt", "goods/holz = wood-pile #7a4a1e\narrows/up = plain-arrow #e6c97a rotate 180\n");
    const fs::path out = folder() / "out";
    ASSERT_EQ(runIconGen(list, kSet, out).exitCode, 0);
    ASSERT_TRUE(fs::exists(out / "goods" / "holz.png"));
    ASSERT_TRUE(fs::exists(out / "arrows" / "up.png"));
    // An old time on the files shows whether the rerun wrote them.
    const auto old = fs::last_write_time(out / "goods" / "holz.png") - std::chrono::hours(1);
    // Moving the time back an hour makes a rewrite visible even when both runs fall within one
    // tick of the file clock.
    fs::last_write_time(out / "goods" / "holz.png", old);
    ASSERT_EQ(runIconGen(list, kSet, out).exitCode, 0);
    EXPECT_EQ(fs::last_write_time(out / "goods" / "holz.png"), old);
}

} // namespace
