#pragma once
#include <cstdint>
#include <string_view>

namespace Client {

// The standard CRC-32 of the bytes (reflected polynomial 0xEDB88320, start and final value all
// ones): crc32("GROUP_GLOBAL") is 0x610C23DF.
std::uint32_t crc32(std::string_view bytes);

} // namespace Client
