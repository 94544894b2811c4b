#pragma once
// The generator's block of a string-table source ("global.txt"): the lines between its two
// marker lines are the generator's, everything else stays as it is.
#include <string>
#include <vector>

namespace Worldgen {

// The source with the block replaced by the entries (appended when the source has none).
std::string withGeneratedBlock(const std::string& source, const std::vector<std::string>& entries);

} // namespace Worldgen
