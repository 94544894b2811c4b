#pragma once
#include "database/GameNumbers.h"
#include "database/Trade/OrderEntry.h"
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperIndex.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

#include <array>
#include <cstdint>

namespace Shared {

// Every setting of a store keeper at once: the priority order, the four values of each good and
// both masks, as another store keeper holds them.
class DbActionStoreKeeperCopy : public FieldAction<DbActionStoreKeeperCopy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperCopy;
    static constexpr std::uint8_t kEmptyPlace = Database::StoreKeeper::kEmptyPlace;

    DbActionStoreKeeperCopy();
    // The settings of the source for the keeper.
    DbActionStoreKeeperCopy(Database::StoreKeeper* keeper, const Database::StoreKeeper& source);
    // The settings as a client copied them: the good on each place (kEmptyPlace for none), the
    // values of each good and both masks. A place beyond kEmptyPlace becomes empty.
    DbActionStoreKeeperCopy(Database::StoreKeeper* keeper, const std::array<std::uint8_t, Database::kGoodCount>& order,
                            const std::array<Database::OrderEntry, Database::kGoodCount>& entries, std::uint32_t mask1,
                            std::uint32_t mask0);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_storeKeeper);
        for (std::size_t i = 0; i < Database::kGoodCount; ++i) {
            auto& entry = self.m_entries[i];
            v.field(self.m_order[i], entry.price0, entry.price1, entry.amount0, entry.amount1);
        }
        v.field(self.m_mask1, self.m_mask0);
    }

    void execute(ActionContext& context) override;

    Database::StoreKeeper* storeKeeper() const { return m_storeKeeper.keeper.get(); }

private:
    StoreKeeperRef m_storeKeeper;
    std::array<StoreKeeperIndex<kEmptyPlace>, Database::kGoodCount> m_order = {}; // good per place, or empty
    std::array<Database::OrderEntry, Database::kGoodCount> m_entries = {};
    std::uint32_t m_mask1 = 0;
    std::uint32_t m_mask0 = 0;
};

} // namespace Shared
