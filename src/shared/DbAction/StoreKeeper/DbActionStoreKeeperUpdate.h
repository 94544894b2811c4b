#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class StoreKeeper;
}

namespace Shared {

// One setting of a good: side 1 its amount and price 1, side 0 its amount and price 0, which also
// puts the good into the priority order while it is in use (amount above 0, price not negative)
// and takes it out otherwise.
// store keeper; good u8; side bool; amount s32; price f32
class DbActionStoreKeeperUpdate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperUpdate;

    DbActionStoreKeeperUpdate();
    DbActionStoreKeeperUpdate(Database::StoreKeeper* keeper, std::uint8_t good, bool side, std::int32_t amount,
                              float price);
    ~DbActionStoreKeeperUpdate() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::StoreKeeper> m_storeKeeper;
    std::uint8_t m_good = 0;
    bool m_side = false;
    std::int32_t m_amount = 0;
    float m_price = 0.0f;
};

} // namespace Shared
