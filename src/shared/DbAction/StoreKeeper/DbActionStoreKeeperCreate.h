#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <array>

namespace Database {
class Office;
class StoreKeeper;
} // namespace Database

namespace Shared {

// An office hires a store keeper. His prices start as the owner's default prices, negated: each
// holds its price but is not in use.
// ref Office; new StoreKeeper; defaults 1 f32 x 20; defaults 0 f32 x 20
class DbActionStoreKeeperCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::StoreKeeperCreate;
    static constexpr std::size_t kGoodCount = 20;
    using Prices = std::array<float, kGoodCount>;

    DbActionStoreKeeperCreate();
    // Nothing for no office or one that has a store keeper.
    explicit DbActionStoreKeeperCreate(Database::Office* office);
    ~DbActionStoreKeeperCreate() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::StoreKeeper* storeKeeper() const { return m_storeKeeper.get(); }

private:
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::StoreKeeper> m_storeKeeper;
    Prices m_defaults1 = {};
    Prices m_defaults0 = {};
};

} // namespace Shared
