#pragma once
#include "l10ncompile/TableSource.h"

#include <cstdint>
#include <vector>

namespace L10nCompile {

struct WrittenTable {
    std::vector<std::uint8_t> bytes;  // empty when there are errors
    std::vector<SourceError> errors;
};

// The "L10N" table of the entries in the wide layout: version 2, flag 1, 12-byte entries keyed
// by hash A and sorted by key, then the texts in key order, each followed by a zero that its
// length does not count. Two ids with the same key, and a table without entries, are errors.
WrittenTable writeWideTable(const std::vector<SourceEntry>& entries);

} // namespace L10nCompile
