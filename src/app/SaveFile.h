#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace App {

// Writes the bytes to the disk path so that the file holds either what it held before or the new
// bytes whole, whatever happens on the way (Core::FsReplacingWriter: a temporary file beside it,
// handed to the disk and then renamed over the path). On a failure the temporary file is removed
// and the old file stays as it was. Empty on success, otherwise what failed. The folder must
// exist.
std::string saveFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace App
