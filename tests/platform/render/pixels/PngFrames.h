#pragma once
// Frames of the pixel tests written as PNG files for people to look at: "pixels/<suite>.<test>.
// <name>.png" in the working folder. The tests themselves probe pixels.

#include <cstdint>
#include <string>
#include <vector>

namespace PixelTest {

// Writes rows of B, G, R, A bytes (top row first); answers the file's path, empty when it could
// not be written.
std::string saveFrame(const std::string& name, const std::vector<std::uint8_t>& bgra, int width, int height);

} // namespace PixelTest
