#pragma once
#include <cstdint>

namespace Serialization {

// The u32 reference values of an archive: null, the n-th object numbered by the archive and
// the n-th import registered on it (n from 1, in the low 24 bits).
struct ArchiveReference {
    static constexpr std::uint32_t kNull = 0xFFFFFFFF;
    static constexpr std::uint32_t kObjectBase = 0x31000000;
    static constexpr std::uint32_t kImportBase = 0x63000000;
    static constexpr std::uint32_t kMaxNumber = 0x00FFFFFF;

    static constexpr std::uint32_t object(std::uint32_t n) { return kObjectBase | n; }
    static constexpr std::uint32_t import(std::uint32_t n) { return kImportBase | n; }
    // An object reference never passes: 0x31000000 AND 0x63000000 is 0x21000000.
    static constexpr bool isImport(std::uint32_t reference) { return (reference & kImportBase) == kImportBase; }
};

} // namespace Serialization
