// The program itself in a window on a virtual X display: started on the bundled data in a
// working folder of its own, with a player's folder of its own there, it shows its boot image,
// reaches the main menu and writes the picture its back buffer held then, and where its window
// stood on the screen.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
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

// The virtual screen the program runs on.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

struct Outcome {
    std::string log;
    std::vector<std::uint8_t> picture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The window's outer frame on the screen when the main menu was reached.
    struct {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    } frame;
    std::string display;
    bool placed = false;
};

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "xvfb-run is missing (scripts/setup installs it)";
        }
        // The bundled data with the built string tables, as the run script lays them out.
        m_folder = fs::temp_directory_path() / ("merchant-window-" + std::to_string(std::random_device()()));
        fs::copy(fs::path(MERCHANT_SOURCE_DIR) / "data", m_folder, fs::copy_options::recursive);
        for (const auto& locale : fs::directory_iterator(fs::path(MERCHANT_BINARY_DIR) / "data" / "ui" / "locale")) {
            const fs::path table = locale.path() / "global.res";
            if (fs::exists(table)) {
                fs::copy_file(table, m_folder / "ui" / "locale" / locale.path().filename() / "global.res",
                              fs::copy_options::overwrite_existing);
            }
        }
        // So are the assets' binaries the build writes.
        for (const char* folder : {"meshes", "vertexbuffers", "indexbuffers"}) {
            const fs::path built = fs::path(MERCHANT_BINARY_DIR) / "data" / folder;
            if (fs::exists(built)) {
                fs::copy(built, m_folder / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            }
        }
        // The player's folder inside the working folder: nothing from an earlier run is found.
        fs::create_directory(m_folder / ".user");
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Runs the program on a screen of kScreenWidth x kScreenHeight until the main menu.
    Outcome run()
    {
        // The bound only keeps a hung program from holding the test run for ever.
        const std::string command =
            "cd '" + m_folder.string() + "' && timeout 600 xvfb-run -a -s '-screen 0 " +
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
            "x24' env LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null SDL_VIDEODRIVER=x11 "
            "LSAN_OPTIONS=suppressions=" MERCHANT_SOURCE_DIR "/tests/app/window/system-leaks.supp '" MERCHANT_PROGRAM
            "' -snapshot frame.png > run.log 2>&1";
        int result = std::system(command.c_str());
        std::string log = readText(m_folder / "run.log");
        // The leak checker's own thread-stopping tracer can fail on a loaded machine ("Tracer
        // caught signal"): that says nothing of the program, so the run is made once more. A leak
        // found is reported otherwise and fails as before.
        if (result != 0 && log.find("LeakSanitizer has encountered a fatal error") != std::string::npos) {
            std::error_code ignored;
            fs::remove(m_folder / "frame.png", ignored);
            result = std::system(command.c_str());
            log = readText(m_folder / "run.log");
        }
        Outcome made;
        made.log = std::move(log);
        EXPECT_EQ(result, 0) << made.log;
        EXPECT_NE(made.log.find("main menu reached, picture written to frame.png"), std::string::npos) << made.log;
        made.picture = readPng(m_folder / "frame.png", made.width, made.height);
        const std::size_t line = made.log.find("merchant: window frame ");
        if (line != std::string::npos) {
            char display[16] = {};
            made.placed = std::sscanf(made.log.c_str() + line, "merchant: window frame %d,%d to %d,%d, %15[a-z ]",
                                      &made.frame.left, &made.frame.top, &made.frame.right, &made.frame.bottom,
                                      display) == 5;
            made.display = display;
        }
        return made;
    }

    fs::path m_folder;
};

TEST_F(Window, ANewPlayerReachesTheMainMenuFullScreenInTheScreensOwnMode)
{
    const Outcome shown = run();
    ASSERT_FALSE(shown.picture.empty()) << shown.log;
    // The player's options ask for full screen in the display's own mode: the screen's size.
    EXPECT_EQ(shown.width, static_cast<std::uint32_t>(kScreenWidth)) << shown.log;
    EXPECT_EQ(shown.height, static_cast<std::uint32_t>(kScreenHeight)) << shown.log;
    ASSERT_TRUE(shown.placed) << shown.log;
    EXPECT_EQ(shown.display, "full screen");
    EXPECT_EQ(shown.frame.left, 0);
    EXPECT_EQ(shown.frame.top, 0);
    EXPECT_EQ(shown.frame.right, kScreenWidth);
    EXPECT_EQ(shown.frame.bottom, kScreenHeight);

    // In the main menu the view without a simulation is current: its pass clears the frame in
    // a new pass's colour (0xFF87CEFA), over which the menu's screen draws.
    const std::size_t centre = (static_cast<std::size_t>(shown.height / 2) * shown.width + shown.width / 2) * 4;
    const std::uint8_t expected[3] = {0x87, 0xCE, 0xFA};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(shown.picture[centre + channel], expected[channel], 2) << "channel " << channel << "\n"
                                                                           << shown.log;
    }
}

TEST_F(Window, APlayerWhoChoseAWindowGetsItsSizeInsideTheScreen)
{
    {
        std::ofstream options(m_folder / ".user" / "options.cfg");
        options << "[Video]\nFullScreen = 0\nWindowedWidth = 1024\nWindowedHeight = 768\n";
    }
    const Outcome shown = run();
    EXPECT_EQ(shown.width, 1024u) << shown.log;
    EXPECT_EQ(shown.height, 768u) << shown.log;
    ASSERT_TRUE(shown.placed) << shown.log;
    EXPECT_EQ(shown.display, "windowed");
    EXPECT_GE(shown.frame.left, 0);
    EXPECT_GE(shown.frame.top, 0);
    EXPECT_LE(shown.frame.right, kScreenWidth);
    EXPECT_LE(shown.frame.bottom, kScreenHeight);
    // The frame holds the whole client area.
    EXPECT_GE(shown.frame.right - shown.frame.left, 1024);
    EXPECT_GE(shown.frame.bottom - shown.frame.top, 768);
}

} // namespace
