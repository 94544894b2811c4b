#pragma once
#include <cstdint>

namespace NL10nIntern {

// Turns a text id into the key its table is sorted by.
using HashFunction = std::uint32_t (*)(const char* id);

// Both hashes run over the id's bytes up to its zero, each byte taken as a signed char; a null
// id gives 0.
// Hash A, the key of wide tables: h = ((h * 113 + c) mod 2^32) mod 0xFFFFFFFB.
std::uint32_t hashA(const char* id);
// Hash B, the key of classic and older tables: h = (h * 113 + c) read as signed 32-bit, then its
// truncated remainder by 999999991; the key is the 32-bit pattern of h.
std::uint32_t hashB(const char* id);

} // namespace NL10nIntern
