#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace App {

// The program with "-webfrontend": starts the core services (the file tree over the working
// folder, the resource managers with their status pages), puts the command-line choices into
// the registry page "Application", serves the file tree over HTTP and runs the frame loop
// until SIGINT or SIGTERM, then takes everything down again.
class WebFrontend {
public:
    static constexpr const char* kOption = "-webfrontend";
    static constexpr const char* kAddressOption = "-httpaddress";
    static constexpr const char* kPortOption = "-httpport";
    static constexpr const char* kArchiverOption = "-archiver";
    static constexpr std::uint32_t kFrameSleepMs = 1;

    // The choices of a command line (the program's name left out).
    struct Options {
        bool httpActive = false;
        std::optional<std::uint32_t> address;
        std::optional<std::int32_t> port;
        std::string error; // an option the server cannot use
    };

    static bool requested(const std::vector<std::string_view>& arguments);
    static Options parse(const std::vector<std::string_view>& arguments);
    // Runs until stopped; the process exit code.
    static int run(const std::vector<std::string_view>& arguments);
};

} // namespace App
