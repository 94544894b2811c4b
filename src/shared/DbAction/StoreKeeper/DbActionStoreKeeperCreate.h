#pragma once
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "shared/DbAction/FieldAction.h"

#include <array>

namespace Shared {

// An office hires a store keeper. His prices start as the owner's default prices, negated: each
// holds its price but is not in use.
class DbActionStoreKeeperCreate : public FieldAction<DbActionStoreKeeperCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperCreate;
    using Prices = std::array<float, Database::kGoodCount>;

    DbActionStoreKeeperCreate() = default;
    // Nothing for no office or one that has a store keeper.
    explicit DbActionStoreKeeperCreate(Database::Office* office);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_office);
        v.createdOrNone(self.m_storeKeeper);
        for (auto& price : self.m_defaults1) {
            v.field(price);
        }
        for (auto& price : self.m_defaults0) {
            v.field(price);
        }
    }

    void execute(ActionContext& context) override;

    Database::StoreKeeper* storeKeeper() const { return m_storeKeeper.get(); }

    Database::Office* office() const { return m_office.get(); }

private:
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::StoreKeeper> m_storeKeeper;
    Prices m_defaults1 = {};
    Prices m_defaults0 = {};
};

} // namespace Shared
