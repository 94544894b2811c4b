/*
 * Saves test pictures as PNG files through libpng. saveFrame checks the size, builds a file name
 * from the running test and the frame's name, and makes the folder; writePng then encodes the
 * rows. Failures come back as an empty path and do not fail the test.
 */
#include "PngFrames.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace PixelTest {

namespace {

bool writePng(const std::string& path, const std::vector<std::uint8_t>& bgra, int width, int height)
{
    // The file closes itself on each return below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // With no error handler given, libpng reports an error by jumping back here, so this must be
    // armed before the first call that writes.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows hold blue first, while PNG stores red first; libpng swaps them as it writes.
    png_set_bgr(png);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, bgra.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The folder the program started in: tests that move into a working folder of their own still
// write their frames beside the others.
const std::filesystem::path kStartFolder = std::filesystem::current_path();

} // namespace

std::string saveFrame(const std::string& name, const std::vector<std::uint8_t>& bgra, int width, int height)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The sign checks come first: a negative width would have wrapped to a huge value in bytes.
    if (width <= 0 || height <= 0 || bgra.size() < bytes) {
        return {};
    }
    // Null when no test is running; the file then carries the frame's name alone.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = name + ".png";
    if (test != nullptr) {
        file = std::string(test->test_suite_name()) + "." + test->name() + "." + file;
    }
    // The error is not looked at, because a missing folder shows up as a failed open in writePng.
    std::error_code error;
    std::filesystem::create_directories(kStartFolder / "pixels", error);
    const std::string path = (kStartFolder / "pixels" / file).string();
    if (!writePng(path, bgra, width, height)) {
        return {};
    }
    std::printf("frame written: %s\n", path.c_str());
    return path;
}

} // namespace PixelTest
