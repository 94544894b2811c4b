#pragma once
#include "core/RefPtr.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// An office lets its store keeper go; his id ends on both sides.
class DbActionStoreKeeperRemove : public FieldAction<DbActionStoreKeeperRemove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperRemove;

    DbActionStoreKeeperRemove() = default;
    // Holds the office only when it has a store keeper.
    explicit DbActionStoreKeeperRemove(Database::Office* office);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_office);
        // A store keeper without an id is mapped before his id ends: the gone form writes 0.
        v.custom(self, writeStoreKeeper, readStoreKeeper);
    }

    void execute(ActionContext& context) override;

    Database::Office* office() const { return m_office.get(); }

private:
    static void writeStoreKeeper(const DbActionStoreKeeperRemove& self, Translation& translation, ActionWriter& out);
    static void readStoreKeeper(DbActionStoreKeeperRemove& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::StoreKeeper> m_storeKeeper;
};

} // namespace Shared
