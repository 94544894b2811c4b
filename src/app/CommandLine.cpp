/*
 * Turns the program's arguments into one CommandLine record in a single pass from left to right.
 * An option that takes a value consumes the next argument by moving the loop index on, so that
 * text is not read as an option itself. Nothing stops the pass: a missing or unusable value leaves
 * a sentence in error, a later one replacing an earlier one, and the loop goes on. Arguments that
 * match no option are passed over. Choices that depend on two options are settled after the loop,
 * so their order on the command line does not matter.
 */
#include "app/CommandLine.h"

#include "core/Core.h"
#include "platform/os/Socket.h"

#include <charconv>
#include <string>

namespace App {

namespace {

// The decimal number the whole text spells, when it is no greater than the most.
std::optional<std::uint32_t> wholeNumber(std::string_view text, std::uint32_t most)
{
    std::uint32_t number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character that is not a digit, so comparing the end is what
    // refuses "12x". A sign or a leading space fails outright, and a number too large for 32 bits
    // comes back as a failure instead of wrapping. With a most of 1000000, "1000000" passes and
    // "1000001" gives none.
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || number > most) {
        return std::nullopt;
    }
    return number;
}

} // namespace

CommandLine CommandLine::parse(const std::vector<std::string_view>& arguments)
{
    CommandLine line;
    bool webFrontend = false;
    bool sound51 = false;
    bool sound20 = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == kDebugMemory) {
            line.memoryMode = Core::Core::kMemoryModeChecking;
        } else if (argument == kNettrack) {
            line.nettrack = true;
        } else if (argument == kSafe) {
            line.safeMode = true;
        } else if (argument == kSound51) {
            sound51 = true;
        } else if (argument == kSound20) {
            sound20 = true;
        } else if (argument == kApp && i + 1 < arguments.size() && arguments[i + 1] == kCompiler) {
            // Two arguments make up this option, so the second is skipped here. "-app" before any
            // other word matches no branch, and that word is then read as an argument of its own.
            line.shaderCompiler = true;
            ++i;
        } else if (argument == kArchiver) {
            line.buildArchives = true;
        } else if (argument == kWebFrontend) {
            webFrontend = true;
        } else if (argument == kVersion) {
            line.version = true;
        } else if (argument == kCommit) {
            line.commit = true;
        } else if (argument == kDefine || argument == kOutFile) {
            if (i + 1 >= arguments.size()) {
                line.error = std::string(argument) + " needs a value";
                continue;
            }
            const std::string value(arguments[++i]);
            if (argument == kDefine) {
                line.defines.push_back(value);
            } else {
                line.outFile = value;
            }
#ifdef MERCHANT_SNAPSHOT_OPTION
        } else if (argument == kSnapshot) {
            if (i + 1 >= arguments.size()) {
                line.error = std::string(argument) + " needs a value";
                continue;
            }
            line.snapshot = std::string(arguments[++i]);
#endif
        } else if (argument == kDays || argument == kSeed) {
            // Set before the value is looked at: "-days" with a bad or missing number still marks
            // the run as headless, beside the error.
            line.headless = true;
            if (i + 1 >= arguments.size()) {
                line.error = std::string(argument) + " needs a value";
                continue;
            }
            const std::string_view value = arguments[++i];
            const std::uint32_t most = argument == kDays ? kMaxDays : 0xFFFFFFFFu;
            const std::optional<std::uint32_t> number = wholeNumber(value, most);
            if (!number) {
                line.error = std::string(argument) + " takes a whole number from 0 to " + std::to_string(most);
            } else if (argument == kDays) {
                line.days = *number;
            } else {
                line.seed = *number;
            }
        } else if (argument == kHttpAddress || argument == kHttpPort) {
            if (i + 1 >= arguments.size()) {
                line.error = std::string(argument) + " needs a value";
                continue;
            }
            const std::string_view value = arguments[++i];
            if (argument == kHttpAddress) {
                // Stored even when it is none, so a bad second "-httpaddress" also clears the
                // address a first one gave.
                line.httpAddress = os::parseIpv4(value);
                if (!line.httpAddress) {
                    line.error = std::string(argument) + " takes an IPv4 address such as 127.0.0.1";
                }
                continue;
            }
            // Signed, so that "-1" is read as a number and then refused by the range test. Port 0
            // is accepted.
            std::int32_t port = -1;
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (failure != std::errc() || end != value.data() + value.size() || port < 0 || port > 0xFFFF) {
                line.error = std::string(argument) + " takes a port number from 0 to 65535";
                continue;
            }
            line.httpPort = port;
        }
    }
    // Stereo is asked after surround, so it wins when both are given.
    if (sound51) {
        line.maxSoundCfg = 5;
    }
    if (sound20) {
        line.maxSoundCfg = 2;
    }
    // Building archives leaves the web server off.
    line.httpActive = webFrontend && !line.buildArchives;
    return line;
}

} // namespace App
