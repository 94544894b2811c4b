// The icons the build draws from data/ui/icons/icons.txt: every one is there, 64 x 64 with a
// transparent background, and no two icons of one group have the same pixels.
#include "icongen/IconList.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The picture's RGBA bytes; empty when it cannot be read.
std::vector<std::uint8_t> readRgba(const fs::path& path, png_uint_32& width, png_uint_32& height)
{
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    // Asks for four bytes a pixel whatever the file holds. It must be set before PNG_IMAGE_SIZE,
    // which works from it: 64 x 64 pixels need 16384 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = image.width;
    height = image.height;
    return pixels;
}

// Reads the list from the source tree and the pictures from the build tree.
TEST(IconSet, EveryListedIconIsDrawnAndNoTwoOfAGroupAreAlike)
{
    std::ifstream text(MERCHANT_SOURCE_DIR "/data/ui/icons/icons.txt");
    ASSERT_TRUE(text);
    const auto list = IconGen::readIconList(text);
    ASSERT_FALSE(list.error) << list.error->line << ": " << list.error->message;
    // An empty list would let the loop below pass without checking a single picture.
    ASSERT_FALSE(list.entries.empty());

    const fs::path folder = fs::path(MERCHANT_BINARY_DIR) / "data" / "ui" / "icons";
    std::map<std::string, std::map<std::string, std::string>> seen; // group -> pixels -> id
    for (const auto& entry : list.entries) {
        const std::string name = entry.group + "/" + entry.id;
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        const std::vector<std::uint8_t> pixels = readRgba(folder / entry.group / (entry.id + ".png"), width, height);
        if (pixels.empty()) {
            // Records the failure and goes on, so one run names each missing picture.
            ADD_FAILURE() << name << ".png is missing or unreadable in " << folder;
            continue;
        }
        EXPECT_EQ(width, 64u) << name;
        EXPECT_EQ(height, 64u) << name;
        int opaque = 0;
        // Alpha is the fourth byte of each pixel, hence the start at 3. Only fully opaque pixels
        // count, not soft edges.
        for (std::size_t i = 3; i < pixels.size(); i += 4) {
            opaque += pixels[i] == 0xFF ? 1 : 0;
        }
        EXPECT_EQ(pixels[3], 0) << name << ": the corner is transparent";
        // 4096 / 20 is 204 in whole numbers, so at least 205 opaque pixels are needed.
        EXPECT_GT(opaque, 64 * 64 / 20) << name << " is nearly empty";
        // The pixel bytes are the key. emplace() keeps the first icon when the key exists, so the
        // message can name the earlier one.
        const auto [where, added] = seen[entry.group].emplace(std::string(pixels.begin(), pixels.end()), entry.id);
        EXPECT_TRUE(added) << name << " has the same pixels as " << entry.group << "/" << where->second;
    }
}

} // namespace
