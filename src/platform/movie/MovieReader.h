#pragma once
// The movie file reader. Movies are the game's data, yet a broken one must fail only its own
// load: the root, every element and attribute, every number, the nesting depth, the lengths of
// names and texts and the counts are checked, and the whole file is refused with a text saying
// why. Nothing here ends the process.

#include "platform/movie/MovieDefinition.h"

#include <cstddef>
#include <memory>
#include <string>

namespace movie {

struct MovieReadResult {
    std::shared_ptr<const MovieDefinition> movie; // none when refused
    std::string error;                            // why it was refused
};

MovieReadResult readMovie(const void* bytes, std::size_t size);

// Clip, text and array names: 1 to 64 letters, digits and '_'.
bool isNodeName(std::string_view name);
// Font files: a name of letters, digits, '_', '-' and '.', not starting with '.', no folder.
bool isFontFileName(std::string_view name);

} // namespace movie
