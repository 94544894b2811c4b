#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

#include <cstdint>

namespace Shared {

// Turns one setting of a good on or off: its bit in mask 1 (side 1) or mask 0 (side 0).
class DbActionStoreKeeperLock : public FieldAction<DbActionStoreKeeperLock> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperLock;

    DbActionStoreKeeperLock() = default;
    DbActionStoreKeeperLock(Database::StoreKeeper* keeper, std::uint8_t good, bool side, bool on);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_storeKeeper, self.m_good);
        v.strictBool(self.m_side);
        v.strictBool(self.m_on);
    }

    void execute(ActionContext& context) override;

    Database::StoreKeeper* storeKeeper() const { return m_storeKeeper.keeper.get(); }

private:
    StoreKeeperRef m_storeKeeper;
    std::uint8_t m_good = 0;
    bool m_side = false;
    bool m_on = false;
};

} // namespace Shared
