#pragma once
#include "database/Data.h"
#include "shared/DbAction/ActionFields.h"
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

// A record field by its held id; read as a ref.
template <class V, class Ref>
void heldId(V& v, Ref& record)
{
    // ref would map a record the writer does not hold.
    v.custom(
        record,
        [](const Ref& held, Translation& translation, ActionWriter& out) {
            writeHeldId(translation, out, held.get());
        },
        [](auto& held, Translation& translation, ActionReader& in) { in.ref(translation, held); });
}

// A count of type Count, then the records by their held ids; read as refs<Count>.
template <class Count, class V, class Refs>
void heldIds(V& v, Refs& records)
{
    // refs would map the records the writer does not hold.
    v.custom(
        records,
        [](const Refs& held, Translation& translation, ActionWriter& out) {
            out.archive().saveScalar(static_cast<Count>(held.size()));
            for (const auto& record : held) {
                writeHeldId(translation, out, record.get());
            }
        },
        [](auto& held, Translation& translation, ActionReader& in) {
            ActionFieldReader(translation, in).refs<Count>(held);
        });
}

} // namespace Shared
