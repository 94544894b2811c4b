/*
 * Argument lists are parsed into a CommandLine value, whose fields are then compared with the
 * expected choices. Parsing reports trouble through the error text, which stays empty on success,
 * and the tests for bad input check that it is filled. Several cases also pin down what must not
 * change: defaults after a bad value, options that merely resemble another, and choices that
 * override each other.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Taking the vector by value lets each test write its arguments as a braced list. The views point
// at string literals, so they stay valid after the call.
App::CommandLine parse(std::vector<std::string_view> arguments) { return App::CommandLine::parse(arguments); }

TEST(CommandLine, DefaultsWithoutOptions)
{
    const App::CommandLine line = parse({});
    EXPECT_EQ(line.memoryMode, 0);
    EXPECT_FALSE(line.nettrack);
    EXPECT_FALSE(line.safeMode);
    // 6 stands when no sound option is given; "-sound51" lowers it to 5 and "-sound20" to 2.
    EXPECT_EQ(line.maxSoundCfg, 6);
    EXPECT_FALSE(line.shaderCompiler);
    EXPECT_FALSE(line.buildArchives);
    EXPECT_FALSE(line.httpActive);
    EXPECT_TRUE(line.error.empty());
}

TEST(CommandLine, EachOptionSetsItsChoice)
{
    // "-app", "-httpaddress" and "-httpport" each take the argument after them as their value,
    // while the others stand alone.
    const App::CommandLine line = parse({"-d", "-nettrack", "-safe", "-sound51", "-app", "compiler", "-webfrontend",
                                         "-httpaddress", "127.0.0.1", "-httpport", "8080"});
    EXPECT_EQ(line.memoryMode, 1);
    EXPECT_TRUE(line.nettrack);
    EXPECT_TRUE(line.safeMode);
    EXPECT_EQ(line.maxSoundCfg, 5);
    EXPECT_TRUE(line.shaderCompiler);
    EXPECT_TRUE(line.httpActive);
    EXPECT_EQ(line.httpAddress, 0x7F000001u);
    EXPECT_EQ(line.httpPort, 8080);
    EXPECT_EQ(parse({"-sound20"}).maxSoundCfg, 2);
    EXPECT_FALSE(parse({"-app"}).shaderCompiler); // "-app" alone is not the compiler
}

TEST(CommandLine, BuildingArchivesLeavesTheWebServerOff)
{
    // "-webfrontend" alone would switch the server on; together with "-archiver" it has no effect.
    const App::CommandLine line = parse({"-webfrontend", "-archiver"});
    EXPECT_TRUE(line.buildArchives);
    EXPECT_FALSE(line.httpActive);
}

TEST(CommandLine, ValuesThatCannotBeUsedAreErrors)
{
    // 99999 is above 65535, the highest port number. The other cases are trailing text, a host
    // name where a numeric address is needed, and an option with no value after it.
    EXPECT_FALSE(parse({"-httpport", "99999"}).error.empty());
    EXPECT_FALSE(parse({"-httpport", "80x"}).error.empty());
    EXPECT_FALSE(parse({"-httpaddress", "localhost"}).error.empty());
    EXPECT_FALSE(parse({"-httpport"}).error.empty());
}

TEST(CommandLine, DaysAndSeedOfTheRunWithoutAMode)
{
    const App::CommandLine defaults = parse({});
    EXPECT_EQ(defaults.days, 30u);
    // The seed is optional so that "not given" stays distinct from a seed of 0, which is accepted
    // below.
    EXPECT_FALSE(defaults.seed.has_value());

    // 4294967295 is the largest 32-bit value; one more is refused in the table below.
    const App::CommandLine line = parse({"-days", "7", "-seed", "4294967295"});
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.days, 7u);
    EXPECT_EQ(line.seed, 4294967295u);
    EXPECT_EQ(parse({"-days", "0"}).days, 0u);
    EXPECT_EQ(parse({"-seed", "0"}).seed, 0u);
    // One million days is the last accepted number, since 1000001 is among the bad values.
    EXPECT_EQ(parse({"-days", "1000000"}).days, 1000000u);

    struct Bad {
        std::vector<std::string_view> arguments;
        const char* why;
    };
    const std::vector<Bad> bad = {
        {{"-days", "x"}, "not a number"},
        {{"-days", "12x"}, "trailing text"},
        {{"-days", "-3"}, "negative"},
        {{"-days", "+3"}, "a sign"},
        {{"-days", ""}, "empty"},
        {{"-days", "1000001"}, "more days than a run takes"},
        {{"-seed", "4294967296"}, "beyond 32 bits"},
        {{"-seed", "0x10"}, "not decimal"},
        {{"-days"}, "no value"},
        {{"-seed"}, "no value"},
    };
    // Both fields are checked whichever option was wrong, so a refused value must leave no partial
    // result: "12x" may not set 12 days.
    for (const Bad& c : bad) {
        const App::CommandLine wrong = parse(c.arguments);
        EXPECT_FALSE(wrong.error.empty()) << c.why;
        EXPECT_EQ(wrong.days, 30u) << c.why << ": the default stays";
        EXPECT_FALSE(wrong.seed.has_value()) << c.why;
    }
    EXPECT_NE(parse({"-days", "x"}).error.find("-days"), std::string::npos) << "the error names the option";
}

} // namespace

namespace {

TEST(CommandLine, StereoWinsOverSurroundWhereverItStands)
{
    // Both orders give 2, so the later option does not simply replace the earlier one.
    EXPECT_EQ(parse({"-sound51", "-sound20"}).maxSoundCfg, 2);
    EXPECT_EQ(parse({"-sound20", "-sound51"}).maxSoundCfg, 2);
    EXPECT_EQ(parse({}).maxSoundCfg, 6);
}

TEST(CommandLine, OptionsAreWholeArguments)
{
    // An argument that merely contains "-d" does not select the checking memory system.
    EXPECT_EQ(parse({"-days", "3"}).memoryMode, 0);
    // The path contains "-d" in its middle, just as "x/Commit" below contains "/Commit"; neither
    // may count as the option.
    EXPECT_EQ(parse({"/home/x-dir"}).memoryMode, 0);
    EXPECT_EQ(parse({"-d"}).memoryMode, 1);
    EXPECT_FALSE(parse({"x/Commit"}).commit);
    EXPECT_TRUE(parse({"/Commit"}).commit);
}

TEST(CommandLine, ShaderDefinesAndTheOutFileForTheShaderCompiler)
{
    // "-D" may be repeated and its values are collected in order, with "LEVEL=2" kept whole. It
    // differs from "-d" only in case, yet takes a value.
    const App::CommandLine line = parse({"-app", "compiler", "-D", "FOG", "-D", "LEVEL=2", "-o", "sc_1.fuk"});
    EXPECT_TRUE(line.shaderCompiler);
    EXPECT_EQ(line.defines, (std::vector<std::string>{"FOG", "LEVEL=2"}));
    EXPECT_EQ(line.outFile, "sc_1.fuk");
    EXPECT_FALSE(line.headless);
    EXPECT_FALSE(parse({"-o"}).error.empty());
    EXPECT_FALSE(parse({"-D"}).error.empty());
    // Either of the two options is enough to make the run headless, while the compiler run above
    // is not.
    EXPECT_TRUE(parse({"-seed", "5"}).headless);
    EXPECT_TRUE(parse({"-days", "5"}).headless);
}

// The window test starts the program with "-snapshot" in every build that has the tests, the
// optimised ones too: were the option not read there, the program would run on and never end.
TEST(CommandLine, TheSnapshotFileOfTheWindowTestIsReadInEveryBuildWithTests)
{
    const App::CommandLine line = parse({"-snapshot", "frame.png"});
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.snapshot, "frame.png");
    // A snapshot run keeps its window, unlike one with "-days" or "-seed".
    EXPECT_FALSE(line.headless);
    EXPECT_FALSE(parse({}).snapshot.has_value());

    // Without a file name the option is an error and leaves the snapshot unset, not set to an
    // empty name.
    const App::CommandLine missing = parse({"-snapshot"});
    EXPECT_FALSE(missing.error.empty());
    EXPECT_FALSE(missing.snapshot.has_value());
}

} // namespace
