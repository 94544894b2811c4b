#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class StoreKeeper;
}

namespace Shared {

// A good moves to a place of the store keeper's priority order.
// store keeper; good u8; place u8
class DbActionStoreKeeperPriority : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperPriority;

    DbActionStoreKeeperPriority();
    DbActionStoreKeeperPriority(Database::StoreKeeper* keeper, std::uint8_t good, std::uint8_t place);
    ~DbActionStoreKeeperPriority() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::StoreKeeper> m_storeKeeper;
    std::uint8_t m_good = 0;
    std::uint8_t m_place = 0;
};

} // namespace Shared
