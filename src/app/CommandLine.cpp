#include "app/CommandLine.h"

#include "core/Core.h"
#include "platform/os/Socket.h"

#include <charconv>

namespace App {

CommandLine CommandLine::parse(const std::vector<std::string_view>& arguments)
{
    CommandLine line;
    bool webFrontend = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == kDebugMemory) {
            line.memoryMode = Core::Core::kMemoryModeChecking;
        } else if (argument == kNettrack) {
            line.nettrack = true;
        } else if (argument == kSafe) {
            line.safeMode = true;
        } else if (argument == kSound51) {
            line.maxSoundCfg = 5;
        } else if (argument == kSound20) {
            line.maxSoundCfg = 2;
        } else if (argument == kApp && i + 1 < arguments.size() && arguments[i + 1] == kCompiler) {
            line.shaderCompiler = true;
            ++i;
        } else if (argument == kArchiver) {
            line.buildArchives = true;
        } else if (argument == kWebFrontend) {
            webFrontend = true;
        } else if (argument == kVersion) {
            line.version = true;
        } else if (argument == kHttpAddress || argument == kHttpPort) {
            if (i + 1 >= arguments.size()) {
                line.error = std::string(argument) + " needs a value";
                continue;
            }
            const std::string_view value = arguments[++i];
            if (argument == kHttpAddress) {
                line.httpAddress = os::parseIpv4(value);
                if (!line.httpAddress) {
                    line.error = std::string(argument) + " takes an IPv4 address such as 127.0.0.1";
                }
                continue;
            }
            std::int32_t port = -1;
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (failure != std::errc() || end != value.data() + value.size() || port < 0 || port > 0xFFFF) {
                line.error = std::string(argument) + " takes a port number from 0 to 65535";
                continue;
            }
            line.httpPort = port;
        }
    }
    // Building archives leaves the web server off.
    line.httpActive = webFrontend && !line.buildArchives;
    return line;
}

} // namespace App
