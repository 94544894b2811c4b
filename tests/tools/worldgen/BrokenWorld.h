/*
 * Gives a test its own copy of the ini files, methods to damage it, and calls that run the checks
 * over the result. Nothing but the folder's path is held in memory: each edit reads a file,
 * changes it and writes it back at once. Edits therefore add up, and a check sees those made
 * before it. Text files go through edit(), which works by section and key, while the map image is
 * changed byte by byte. The folder goes when the object does.
 */
#pragma once
// A copy of the committed world in a scratch folder, edited the way a careless hand would edit
// it, for the checks to find.
#include "WorldFiles.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace WorldCheckTest {

class BrokenWorld {
public:
    BrokenWorld()
    {
        // The counter tells objects in one process apart and the random number tells processes
        // apart, so tests can run side by side.
        static std::atomic<unsigned> counter{0};
        m_root = std::filesystem::temp_directory_path() /
                 ("merchant-world-" + std::to_string(std::random_device()()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_root);
        // Copied to a folder also called ini, because the checks are given its parent, just as
        // they are given data for the committed world.
        std::filesystem::copy(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ini", m_root / "ini",
                              std::filesystem::copy_options::recursive);
    }
    ~BrokenWorld()
    {
        // Taking an error code keeps remove_all() from throwing for a file system error inside the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // A copy would share the folder, and the first of the two to be destroyed would delete it
    // under the other.
    BrokenWorld(const BrokenWorld&) = delete;
    BrokenWorld& operator=(const BrokenWorld&) = delete;

    const std::filesystem::path& folder() const { return m_root; }
    std::vector<std::string> problems() const { return WorldCheck::checkWorld(m_root); }
    // Only the economy's checks: goods, prices, costs, production and the rows the rules read.
    std::vector<std::string> economyProblems() const { return WorldCheck::checkEconomy(WorldCheck::WorldFiles(m_root)); }

    // Sets a key's value in the last section of the name (the key is added when missing; the
    // section too).
    void setKey(const std::string& file, const std::string& section, const std::string& key, const std::string& value)
    {
        edit(file, section, key, key + " = " + value);
    }
    // Takes out the first line with that key in the section; a key that is not there is no error.
    void removeKey(const std::string& file, const std::string& section, const std::string& key)
    {
        edit(file, section, key, std::nullopt);
    }
    // Paints one cell of the navigation image (blue, green, red as stored).
    void paint(int x, int y, std::uint8_t blue, std::uint8_t green, std::uint8_t red)
    {
        std::string bytes = read("map.bmp");
        // The two low bytes of the width, low byte first; the height is read the same way from
        // byte 22.
        const int width = static_cast<int>(static_cast<std::uint8_t>(bytes[18]) | static_cast<std::uint8_t>(bytes[19]) << 8);
        const int height = static_cast<int>(static_cast<std::uint8_t>(bytes[22]) | static_cast<std::uint8_t>(bytes[23]) << 8);
        // Pixels start at byte 54, three bytes each, with the bottom row first, so y is flipped.
        // In an image 400 wide and 300 high, the cell 2, 298 is in stored row 1, at 54 + 402 * 3 =
        // 1260. There is no allowance for row padding, so the width must be a multiple of four,
        // and x and y must lie inside the image.
        const std::size_t at = 54 + (static_cast<std::size_t>(height - 1 - y) * width + static_cast<std::size_t>(x)) * 3;
        bytes[at] = static_cast<char>(blue);
        bytes[at + 1] = static_cast<char>(green);
        bytes[at + 2] = static_cast<char>(red);
        write("map.bmp", bytes);
    }
    void land(int x, int y) { paint(x, y, 0x60, 0xA0, 0xC8); }
    // Black, the same value clearSeaPoints() leaves behind.
    void water(int x, int y) { paint(x, y, 0, 0, 0); }
    // The sea points (blue cells) within reach of the cell become plain water.
    void clearSeaPoints(int x, int y, int reach)
    {
        std::string bytes = read("map.bmp");
        const int width = static_cast<int>(static_cast<std::uint8_t>(bytes[18]) | static_cast<std::uint8_t>(bytes[19]) << 8);
        const int height = static_cast<int>(static_cast<std::uint8_t>(bytes[22]) | static_cast<std::uint8_t>(bytes[23]) << 8);
        // Covers a square around the cell, cut off at the image's edges: x = 1 with a reach of 3
        // gives columns 0 to 4.
        for (int cy = std::max(0, y - reach); cy <= std::min(height - 1, y + reach); ++cy) {
            for (int cx = std::max(0, x - reach); cx <= std::min(width - 1, x + reach); ++cx) {
                const std::size_t at = 54 + (static_cast<std::size_t>(height - 1 - cy) * width + static_cast<std::size_t>(cx)) * 3;
                // The length is given because the text holds zero bytes; without it the comparison
                // would end after the first byte. Only pure blue matches.
                if (bytes.compare(at, 3, "\xFF\x00\x00", 3) == 0) {
                    // Three bytes replace three, so the offsets of later cells stay right.
                    bytes.replace(at, 3, 3, '\0');
                }
            }
        }
        write("map.bmp", bytes);
    }

private:
    std::string read(const std::string& file) const
    {
        // Binary, so the image's bytes pass unchanged. A file that cannot be opened reads as empty
        // text.
        std::ifstream in(m_root / "ini" / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::string& file, const std::string& text) const
    {
        std::ofstream(m_root / "ini" / file, std::ios::binary | std::ios::trunc) << text;
    }

    // Replaces, adds or removes one line: a given line is put in place of the key's, and no line
    // means removal. The whole file is split, changed and written back.
    void edit(const std::string& file, const std::string& section, const std::string& key,
              const std::optional<std::string>& line)
    {
        std::vector<std::string> lines;
        {
            std::istringstream in(read(file));
            for (std::string text; std::getline(in, text);) {
                // Carriage returns are dropped here and not put back, so an edited file ends its
                // lines with a plain newline.
                if (!text.empty() && text.back() == '\r') {
                    text.pop_back();
                }
                lines.push_back(text);
            }
        }
        // The list's size stands for "not found". The search does not stop at a match, so the last
        // section of that name wins.
        std::size_t header = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == "[" + section + "]") {
                header = i;
            }
        }
        if (header == lines.size()) {
            // The new header lands at the index that header already holds, so the code below needs
            // no special case.
            lines.push_back("[" + section + "]");
        }
        // The section runs to the next line that starts with a bracket, or to the end of the file.
        std::size_t end = header + 1;
        while (end < lines.size() && (lines[end].empty() || lines[end][0] != '[')) {
            ++end;
        }
        bool found = false;
        for (std::size_t i = header + 1; i < end; ++i) {
            const std::size_t equals = lines[i].find('=');
            // Spaces before the equals sign are cut off, so "key = 1" and "key=1" both match.
            // Leading characters stay, so a key behind a comment sign is not taken for the real
            // one.
            std::string name = lines[i].substr(0, equals);
            while (!name.empty() && name.back() == ' ') {
                name.pop_back();
            }
            if (equals != std::string::npos && name == key) {
                found = true;
                if (line) {
                    lines[i] = *line;
                } else {
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                }
                // Leaving at once matters after an erase, which shifts the lines and makes end one
                // too large.
                break;
            }
        }
        if (!found && line) {
            // A new key goes straight under the header, which keeps it inside the section whatever
            // follows.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header + 1), *line);
        }
        std::string text;
        for (const std::string& each : lines) {
            text += each + "\n";
        }
        write(file, text);
    }

    std::filesystem::path m_root;
};

} // namespace WorldCheckTest
