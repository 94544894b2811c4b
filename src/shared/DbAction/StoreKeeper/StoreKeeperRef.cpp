/*
 * Writes a store keeper as a 32-bit id, with 0 for none, and reads it back through the
 * translation.
 */
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"

namespace Shared {

namespace {

constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

} // namespace

void StoreKeeperRef::write(const StoreKeeperRef& self, Translation& translation, ActionWriter& out)
{
    if (!self.keeper) {
        out.u32(0);
        return;
    }
    const std::uint32_t id = translation.idOf(*self.keeper);
    // A keeper that has no id yet must not go out as 0, which would mean no keeper.
    out.u32(id != 0 ? id : kUnmapped);
}

void StoreKeeperRef::read(StoreKeeperRef& self, Translation& translation, ActionReader& in)
{
    in.ref(translation, self.keeper);
}

} // namespace Shared
