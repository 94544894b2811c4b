#pragma once
#include "l10n/KeyHash.h"

#include <cstddef>

namespace NL10nIntern {

// Entry layouts of the string tables: little-endian u32 fields at these offsets. Text offsets
// count from the first byte of the entry array; lengths are in bytes.

// Classic entry, also used by the older tables without magic.
struct SStringEntry {
    static constexpr std::size_t kSize = 16;
    static constexpr std::size_t kKeyField = 0;
    static constexpr std::size_t kOffsetField = 4;
    static constexpr std::size_t kLengthField = 12; // 8..11 reserved
    static constexpr HashFunction kDefaultHash = &hashB;
};

// Wide entry of "L10N" tables with version above 1 and a non-zero flag.
struct SStringEntryV21 {
    static constexpr std::size_t kSize = 12;
    static constexpr std::size_t kKeyField = 0;
    static constexpr std::size_t kOffsetField = 4;
    static constexpr std::size_t kLengthField = 8;
    static constexpr HashFunction kDefaultHash = &hashA;
};

} // namespace NL10nIntern
