#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace App {

// The choices of the program's command line.
struct CommandLine {
    static constexpr std::string_view kDebugMemory = "-d";
    static constexpr std::string_view kNettrack = "-nettrack";
    static constexpr std::string_view kSafe = "-safe";
    static constexpr std::string_view kSound51 = "-sound51";
    static constexpr std::string_view kSound20 = "-sound20";
    static constexpr std::string_view kApp = "-app";
    static constexpr std::string_view kCompiler = "compiler";
    static constexpr std::string_view kArchiver = "-archiver";
    static constexpr std::string_view kWebFrontend = "-webfrontend";
    static constexpr std::string_view kHttpAddress = "-httpaddress";
    static constexpr std::string_view kHttpPort = "-httpport";
    static constexpr std::string_view kVersion = "--version";
    static constexpr std::string_view kDays = "-days";
    static constexpr std::string_view kSeed = "-seed";
    static constexpr std::string_view kCommit = "/Commit";
    static constexpr std::string_view kDefine = "-D";
    static constexpr std::string_view kOutFile = "-o";
    static constexpr std::string_view kSnapshot = "-snapshot";
    // Game days a run without a mode simulates unless told, and the most it takes.
    static constexpr std::uint32_t kDefaultDays = 30;
    static constexpr std::uint32_t kMaxDays = 1000000;

    int memoryMode = 0;         // 1 with "-d": the checking memory system
    bool nettrack = false;      // allocation tracking
    bool safeMode = false;
    std::int32_t maxSoundCfg = 6; // 5 with "-sound51", 2 with "-sound20"
    bool shaderCompiler = false;  // "-app compiler"
    bool buildArchives = false;   // "-archiver"
    bool httpActive = false;      // "-webfrontend", unless building archives
    std::optional<std::uint32_t> httpAddress; // IPv4, host order
    std::optional<std::int32_t> httpPort;
    bool version = false;
    std::uint32_t days = kDefaultDays;  // "-days N"
    std::optional<std::uint32_t> seed;  // "-seed N"; from the clock without it
    bool headless = false;              // "-days" or "-seed": the game runs without a window
    bool commit = false;                // "/Commit": run in the executable's folder
    std::vector<std::string> defines;   // "-D NAME" or "-D NAME=VALUE", for the shader compiler
    std::optional<std::string> outFile; // "-o FILE"
    // "-snapshot FILE", in builds with the developer commands or the tests: once the client has
    // reached the main menu, the window's picture is written to FILE as PNG and the program ends.
    std::optional<std::string> snapshot;
    std::string error; // an option whose value cannot be used

    // The arguments without the program's name.
    static CommandLine parse(const std::vector<std::string_view>& arguments);
};

} // namespace App
