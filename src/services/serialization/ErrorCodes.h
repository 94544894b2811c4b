#pragma once
#include <cstdint>

namespace Serialization {

// Site codes of the fatal reports of the archives and the type library.
inline constexpr std::uint32_t kSerializationErrorCode = 0x2108;
inline constexpr std::uint32_t kMissingImportErrorCode = 0xBAAD;

} // namespace Serialization
