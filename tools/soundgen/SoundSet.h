#pragma once
// The game's sound data: "/ini/sound.ini", the event project "vl.fev" and the sample bank
// "vl.fsb" under "/sound" (without speech), and per language under "/sound/<language>" the same
// project and bank with the speech events and their samples, which shadow the common ones.
#include <cstddef>
#include <map>
#include <string>

namespace Soundgen {

// Relative file name (as the file tree sees it, without the leading '/') to content.
using Files = std::map<std::string, std::string>;

// The languages with speech of their own: the folders of "/ui/locale".
inline constexpr const char* kLanguages[] = {"dede", "enus"};

Files soundSet(std::size_t townCount);

} // namespace Soundgen
