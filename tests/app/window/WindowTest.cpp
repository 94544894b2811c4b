// The program itself in a window on a virtual X display: started on the bundled data in a
// working folder of its own, it shows its boot image, reaches the main menu and writes the
// picture its back buffer held then.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture as RGBA rows, top row first; empty when it cannot be read.
std::vector<std::uint8_t> readPng(const fs::path& path, std::uint32_t& width, std::uint32_t& height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    width = image.width;
    height = image.height;
    return pixels;
}

TEST(Window, TheProgramShowsItsBootImageAndReachesTheMainMenu)
{
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is missing (scripts/setup installs it)";
    }
    // The bundled data with the built string tables, as the run script lays them out.
    const fs::path folder = fs::temp_directory_path() / ("merchant-window-" + std::to_string(std::random_device()()));
    const struct Removal {
        fs::path path;
        ~Removal()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removal{folder};
    fs::copy(fs::path(MERCHANT_SOURCE_DIR) / "data", folder, fs::copy_options::recursive);
    for (const auto& locale : fs::directory_iterator(fs::path(MERCHANT_BINARY_DIR) / "data" / "ui" / "locale")) {
        const fs::path table = locale.path() / "global.res";
        if (fs::exists(table)) {
            fs::copy_file(table, folder / "ui" / "locale" / locale.path().filename() / "global.res",
                          fs::copy_options::overwrite_existing);
        }
    }

    // The bound only keeps a hung program from holding the test run for ever.
    const std::string command = "cd '" + folder.string() +
                                "' && timeout 600 xvfb-run -a -s '-screen 0 1280x1024x24' env LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null "
                                "SDL_VIDEODRIVER=x11 LSAN_OPTIONS=suppressions=" MERCHANT_SOURCE_DIR
                                "/tests/app/window/system-leaks.supp '" MERCHANT_PROGRAM
                                "' -snapshot frame.png > run.log 2>&1";
    const int result = std::system(command.c_str());
    const std::string log = readText(folder / "run.log");
    ASSERT_EQ(result, 0) << log;
    EXPECT_NE(log.find("main menu reached, picture written to frame.png"), std::string::npos) << log;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint8_t> picture = readPng(folder / "frame.png", width, height);
    ASSERT_FALSE(picture.empty()) << log;
    ASSERT_GT(width, 0u);
    ASSERT_GT(height, 0u);
    // The boot image stays on the screen until the menu draws over it; the bundled image's
    // middle band has one colour.
    const std::size_t centre = (static_cast<std::size_t>(height / 2) * width + width / 2) * 4;
    const std::uint8_t expected[3] = {0xE8, 0xDC, 0xC0};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(picture[centre + channel], expected[channel], 2) << "channel " << channel << "\n" << log;
    }
}

} // namespace
