#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

#include "database/StoreKeeper.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"

namespace Shared::StoreKeeperRef {

namespace {

constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

} // namespace

void write(const Translation& translation, ActionWriter& out, const Database::StoreKeeper* keeper)
{
    if (keeper == nullptr) {
        out.u32(0);
        return;
    }
    const std::uint32_t id = translation.idOf(*keeper);
    out.u32(id != 0 ? id : kUnmapped);
}

void read(const Translation& translation, ActionReader& in, Core::RefPtr<Database::StoreKeeper>& keeper)
{
    in.ref(translation, keeper);
}

void checkGood(ActionReader& in, std::uint32_t good)
{
    if (good >= kGoodCount && in.checked()) {
        in.refuse(ActionStreamError::Malformed);
    }
}

} // namespace Shared::StoreKeeperRef
