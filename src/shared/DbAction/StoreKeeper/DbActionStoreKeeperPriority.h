/*
 * Carries a store keeper, a good and a place as one action. Good and place travel as single bytes
 * that a checked stream limits to the goods' range, and execute hands them to the keeper.
 */
#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperIndex.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

#include <cstdint>

namespace Shared {

// A good moves to a place of the store keeper's priority order.
class DbActionStoreKeeperPriority : public FieldAction<DbActionStoreKeeperPriority> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperPriority;

    DbActionStoreKeeperPriority() = default;
    DbActionStoreKeeperPriority(Database::StoreKeeper* keeper, std::uint8_t good, std::uint8_t place);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The same list serves writing and reading, so its order is the order on the wire.
        v.field(self.m_storeKeeper, self.m_good, self.m_place);
    }

    void execute(ActionContext& context) override;

    Database::StoreKeeper* storeKeeper() const { return m_storeKeeper.keeper.get(); }

private:
    StoreKeeperRef m_storeKeeper;
    // The limit is inclusive, hence the minus one: with a count of 20, 19 is accepted and 20
    // refused.
    StoreKeeperIndex<Database::kGoodCount - 1> m_good;
    StoreKeeperIndex<Database::kGoodCount - 1> m_place;
};

} // namespace Shared
