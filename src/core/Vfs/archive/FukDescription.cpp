/*
 * Splits description and policy texts into lines, and policy lines into suffix pairs at their
 * comma.
 */
#include "core/Vfs/archive/FukDescription.h"

#include <algorithm>

namespace Core {

std::vector<std::string> FukDescription::lines(std::string_view text)
{
    std::vector<std::string> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Without a CR, find() gives npos and the whole line stays; "a\r\n\nb" yields "a" and "b".
        line = line.substr(0, line.find('\r'));
        if (!line.empty()) {
            result.emplace_back(line);
        }
    }
    return result;
}

std::vector<FukDescription::PolicyRule> FukDescription::policy(std::string_view text)
{
    std::vector<PolicyRule> rules;
    for (const std::string& line : lines(text)) {
        if (std::count(line.begin(), line.end(), ',') != 1) {
            continue;
        }
        const std::size_t comma = line.find(',');
        // Nothing is trimmed: "x, y" gives "x" and " y", and either side may be empty.
        rules.push_back({line.substr(0, comma), line.substr(comma + 1)});
    }
    return rules;
}

} // namespace Core
