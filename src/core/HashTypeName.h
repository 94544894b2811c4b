#pragma once
#include <cstdint>

namespace Serialization {

// The 32-bit byte-string hash (SuperFastHash) of type keys, method keys, block checksums and
// short text keys. A length of 0 or less, or no data, gives 0.
std::uint32_t hashTypeName(const void* data, int length);

} // namespace Serialization
