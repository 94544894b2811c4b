#pragma once
#include "core/RefPtr.h"
#include "database/OrderEntry.h"
#include "shared/DbAction/ActionBase.h"

#include <array>
#include <cstdint>

namespace Database {
class StoreKeeper;
}

namespace Shared {

// Every setting of a store keeper at once: the priority order, the four values of each good and
// both masks, as another store keeper holds them.
// store keeper; per good: place u8, price 0 f32, price 1 f32, amount 0 s32, amount 1 s32;
// mask 1 u32; mask 0 u32
class DbActionStoreKeeperCopy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperCopy;
    static constexpr std::size_t kGoodCount = 20;
    static constexpr std::uint8_t kEmptyPlace = 20;

    DbActionStoreKeeperCopy();
    // The settings of the source for the keeper.
    DbActionStoreKeeperCopy(Database::StoreKeeper* keeper, const Database::StoreKeeper& source);
    ~DbActionStoreKeeperCopy() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::StoreKeeper> m_storeKeeper;
    std::array<std::uint8_t, kGoodCount> m_order = {}; // good per place, 20 for an empty place
    std::array<Database::OrderEntry, kGoodCount> m_entries = {};
    std::uint32_t m_mask1 = 0;
    std::uint32_t m_mask0 = 0;
};

} // namespace Shared
