#pragma once
#include <cstdint>

namespace Core {

// Modulus of the name hash; ids from here upward are free for anonymous file nodes.
inline constexpr std::uint32_t kNameHashModulus = 0xFFFEF945u;

// The 32-bit name hash of paths, registry pages and keys. Paths hash incrementally: each
// component with its parent's hash as the seed.
std::uint32_t hashString(std::uint32_t seed, const char* text);

} // namespace Core
