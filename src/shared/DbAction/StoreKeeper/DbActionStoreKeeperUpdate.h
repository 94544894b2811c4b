#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperIndex.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

#include <cstdint>

namespace Shared {

// One setting of a good: side 1 its amount and price 1, side 0 its amount and price 0, which also
// puts the good into the priority order while it is in use (amount above 0, price not negative)
// and takes it out otherwise.
class DbActionStoreKeeperUpdate : public FieldAction<DbActionStoreKeeperUpdate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperUpdate;

    DbActionStoreKeeperUpdate() = default;
    DbActionStoreKeeperUpdate(Database::StoreKeeper* keeper, std::uint8_t good, bool side, std::int32_t amount,
                              float price);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_storeKeeper, self.m_good, self.m_side, self.m_amount, self.m_price);
    }

    void execute(ActionContext& context) override;

    Database::StoreKeeper* storeKeeper() const { return m_storeKeeper.keeper.get(); }

private:
    StoreKeeperRef m_storeKeeper;
    StoreKeeperIndex<Database::kGoodCount - 1> m_good;
    bool m_side = false;
    std::int32_t m_amount = 0;
    float m_price = 0.0f;
};

} // namespace Shared
