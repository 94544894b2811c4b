#pragma once
#include "database/Data.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"

#include <cstdint>

namespace Shared {

// The id the writer's Translation holds for a record, without mapping it: 0 for none,
// 0xFFFFFFFF for a record it does not map.
inline void writeHeldId(const Translation& translation, ActionWriter& out, const Database::Data* record)
{
    constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;
    const std::uint32_t id = record != nullptr ? translation.idOf(*record) : 0;
    out.u32(record != nullptr && id == 0 ? kUnmapped : id);
}

} // namespace Shared
