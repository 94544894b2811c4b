#pragma once
// The generator's reading of the data set's ini files: the keys of each section in file order,
// values and keys trimmed, comment lines (";") and blank lines left out.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

using IniSections = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

inline std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// `read` tells whether the file could be opened.
inline IniSections readIniSections(const std::filesystem::path& path, bool& read)
{
    IniSections sections;
    std::ifstream in(path);
    read = static_cast<bool>(in);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            sections[section];
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            sections[section].emplace_back(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
        }
    }
    return sections;
}

} // namespace Assetgen
