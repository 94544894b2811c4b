/*
 * Loads the ini folder into memory once, in the constructor, and answers look-ups from that copy
 * from then on. Look-ups are layered: a single number comes from the number list, the list from
 * the key's text, and the text from the section, so a missing file, section or key surfaces at
 * each layer as an empty result instead of an exception. The world check builds one such copy and
 * hands it to both groups of checks, so they judge the same state.
 */
#include "WorldFiles.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace WorldCheck {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, which the image needs. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The whole text must be one number once blanks are trimmed: " 12 " gives 12, while "12x" and ""
// give nothing. std::from_chars skips no leading blanks itself, and it reads a decimal point
// whatever the locale.
std::optional<double> parseNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

WorldFiles::WorldFiles(const fs::path& dataFolder)
{
    std::error_code error;
    // With the error code, a folder that cannot be opened yields an empty range, so the object
    // ends up holding no documents and no image.
    for (const auto& entry : fs::directory_iterator(dataFolder / "ini", error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".ini") {
            const std::string content = readAll(entry.path());
            auto document = std::make_unique<Core::IniDocument>();
            document->parse(content.size(), content.data());
            m_documents[name] = std::move(document);
        } else if (name == "map.bmp") {
            const std::string content = readAll(entry.path());
            m_image.assign(content.begin(), content.end());
        }
    }
}

bool WorldFiles::has(const std::string& file) const { return m_documents.contains(file); }

// The document stays owned by this object, so the pointer must not outlive it.
Core::IniDocument* WorldFiles::document(const std::string& file) const
{
    const auto found = m_documents.find(file);
    return found != m_documents.end() ? found->second.get() : nullptr;
}

const Core::IniSection* WorldFiles::section(const std::string& file, const std::string& name) const
{
    const auto document = m_documents.find(file);
    if (document == m_documents.end()) {
        return nullptr;
    }
    // The last section of a name is the one a look-up finds.
    const Core::IniSection* found = nullptr;
    for (const auto& section : document->second->sections()) {
        if (section->name() == name) {
            found = section;
        }
    }
    return found;
}

std::optional<std::string> WorldFiles::text(const std::string& file, const std::string& section,
                                            const std::string& key) const
{
    const Core::IniSection* found = this->section(file, section);
    const char* value = found != nullptr ? found->getValue(key.c_str()) : nullptr;
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// One bad element discards the whole list: "1, 2" gives 1 and 2, but "1,2," ends in an empty
// element and gives nothing. A returned list therefore has at least one number.
std::optional<std::vector<double>> WorldFiles::numbers(const std::string& file, const std::string& section,
                                                       const std::string& key) const
{
    const std::optional<std::string> value = text(file, section, key);
    if (!value) {
        return std::nullopt;
    }
    std::vector<double> numbers;
    // This view points into value, which has to stay alive and unchanged during the loop.
    std::string_view rest = *value;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a further comma the position is npos, and substr then takes all that is left as
        // the last element.
        const std::optional<double> number = parseNumber(rest.substr(0, comma));
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (comma == std::string_view::npos) {
            return numbers;
        }
        rest.remove_prefix(comma + 1);
    }
}

std::optional<double> WorldFiles::number(const std::string& file, const std::string& section,
                                         const std::string& key) const
{
    const auto values = numbers(file, section, key);
    if (!values || values->size() != 1) {
        return std::nullopt;
    }
    return values->front();
}

// A name that occurs twice is listed twice, though a look-up by that name reaches only the later
// section.
std::vector<std::string> WorldFiles::sections(const std::string& file) const
{
    std::vector<std::string> names;
    const auto document = m_documents.find(file);
    if (document != m_documents.end()) {
        for (const auto& section : document->second->sections()) {
            names.push_back(section->name());
        }
    }
    return names;
}

std::vector<std::string> WorldFiles::keys(const std::string& file, const std::string& section) const
{
    std::vector<std::string> names;
    if (const Core::IniSection* found = this->section(file, section)) {
        for (const auto& pair : found->pairs()) {
            names.push_back(pair.key);
        }
    }
    return names;
}

// Text beyond 511 characters is cut off, since the buffer also holds the terminator.
std::string format(const char* pattern, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

std::vector<std::string> checkWorld(const fs::path& dataFolder)
{
    const WorldFiles files(dataFolder);
    std::vector<std::string> problems = checkGeography(files);
    // The loop keeps the returned list alive, and the non-const reference lets each text be moved
    // out of it. Geography problems come first in the result.
    for (std::string& problem : checkEconomy(files)) {
        problems.push_back(std::move(problem));
    }
    return problems;
}

} // namespace WorldCheck
