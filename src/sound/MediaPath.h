#pragma once
// The process-wide media path: the prefix of every file name the sound kit opens and of every
// requested sound resource.
#include <cstddef>
#include <string>

namespace Sound::MediaPath {

// Longest media path taken.
inline constexpr std::size_t kMaxLength = 128;
// Longest full name (media path and file name) the kit opens.
inline constexpr std::size_t kMaxFullName = 127;

// False (and the old path kept) for a text of more than kMaxLength characters.
bool set(const char* path);
std::string get();

} // namespace Sound::MediaPath
