#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

App::CommandLine parse(std::vector<std::string_view> arguments) { return App::CommandLine::parse(arguments); }

TEST(CommandLine, DefaultsWithoutOptions)
{
    const App::CommandLine line = parse({});
    EXPECT_EQ(line.memoryMode, 0);
    EXPECT_FALSE(line.nettrack);
    EXPECT_FALSE(line.safeMode);
    EXPECT_EQ(line.maxSoundCfg, 6);
    EXPECT_FALSE(line.shaderCompiler);
    EXPECT_FALSE(line.buildArchives);
    EXPECT_FALSE(line.httpActive);
    EXPECT_TRUE(line.error.empty());
}

TEST(CommandLine, EachOptionSetsItsChoice)
{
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
    const App::CommandLine line = parse({"-webfrontend", "-archiver"});
    EXPECT_TRUE(line.buildArchives);
    EXPECT_FALSE(line.httpActive);
}

TEST(CommandLine, ValuesThatCannotBeUsedAreErrors)
{
    EXPECT_FALSE(parse({"-httpport", "99999"}).error.empty());
    EXPECT_FALSE(parse({"-httpport", "80x"}).error.empty());
    EXPECT_FALSE(parse({"-httpaddress", "localhost"}).error.empty());
    EXPECT_FALSE(parse({"-httpport"}).error.empty());
}

} // namespace
