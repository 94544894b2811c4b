#pragma once
// The world as committed to a data folder: its rule-table files parsed as the program parses them,
// and the navigation image's bytes. The checks read the world through this and nothing else, so a
// hand edit of a committed file is seen as the program would see it.
#include "core/IniDocument.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace WorldCheck {

class WorldFiles {
public:
    // Reads every "*.ini" file and "map.bmp" of data/ini.
    explicit WorldFiles(const std::filesystem::path& dataFolder);

    // Whether the file was found (by its name below ini/, such as "townlist.ini").
    bool has(const std::string& file) const;
    // The text of a key, or nothing for a missing file, section or key.
    std::optional<std::string> text(const std::string& file, const std::string& section, const std::string& key) const;
    // The comma-separated numbers of a key; nothing when the key is missing or any element is
    // not a number.
    std::optional<std::vector<double>> numbers(const std::string& file, const std::string& section,
                                               const std::string& key) const;
    // One number; nothing when the key is missing or is not exactly one number.
    std::optional<double> number(const std::string& file, const std::string& section, const std::string& key) const;
    // The sections of a file in text order (empty for a missing file).
    std::vector<std::string> sections(const std::string& file) const;
    // The keys of a section in text order (empty when missing).
    std::vector<std::string> keys(const std::string& file, const std::string& section) const;

    // The parsed file, for the program's own readers; null for a missing file.
    Core::IniDocument* document(const std::string& file) const;

    const std::vector<std::uint8_t>& navigationImage() const { return m_image; }

private:
    const Core::IniSection* section(const std::string& file, const std::string& name) const;

    std::map<std::string, std::unique_ptr<Core::IniDocument>> m_documents;
    std::vector<std::uint8_t> m_image;
};

// printf-style text for keys and problems.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Every check; an empty list when the world is sound. Each problem names its file and what is wrong.
std::vector<std::string> checkWorld(const std::filesystem::path& dataFolder);

// The map: coasts, towns, rivers, land routes, hideouts and sea reachability.
std::vector<std::string> checkGeography(const WorldFiles& files);
// Goods, prices, costs, production and consumption, and the rows the rules look up.
std::vector<std::string> checkEconomy(const WorldFiles& files);

} // namespace WorldCheck
