#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class StoreKeeper;
}

namespace Shared {

// Turns one setting of a good on or off: its bit in mask 1 (side 1) or mask 0 (side 0).
// store keeper; good u8; side bool (1 only); on bool (1 only)
class DbActionStoreKeeperLock : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperLock;

    DbActionStoreKeeperLock();
    DbActionStoreKeeperLock(Database::StoreKeeper* keeper, std::uint8_t good, bool side, bool on);
    ~DbActionStoreKeeperLock() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::StoreKeeper> m_storeKeeper;
    std::uint8_t m_good = 0;
    bool m_side = false;
    bool m_on = false;
};

} // namespace Shared
