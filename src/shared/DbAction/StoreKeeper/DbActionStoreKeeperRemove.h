#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class Office;
class StoreKeeper;
} // namespace Database

namespace Shared {

// An office lets its store keeper go; his id ends on both sides.
// ref Office; gone StoreKeeper
class DbActionStoreKeeperRemove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperRemove;

    DbActionStoreKeeperRemove();
    // Holds the office only when it has a store keeper.
    explicit DbActionStoreKeeperRemove(Database::Office* office);
    ~DbActionStoreKeeperRemove() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::StoreKeeper> m_storeKeeper;
};

} // namespace Shared
