#pragma once
#include "l10n/HashStringList.h"

namespace NL10nIntern {

// The older string table without magic: a u32 entry count, classic entries, texts. Text
// offsets count from the entries, 4 bytes into the table.
class CHashStringListCompat final : public THashStringList<SStringEntry> {
public:
    static constexpr std::size_t kHeaderSize = 4;

    using THashStringList<SStringEntry>::THashStringList;

    bool loadFile(const char* path) override;
    bool loadMemory(const void* data, std::size_t size) override;
};

} // namespace NL10nIntern
