#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A new trek of a trader in a town, with its cargo; in force before the actions queued after it.
// The server's and client's classes call apply and add their own work. Apply gives a train of
// carts its cart count and its cargo the carts' goods room.
class DbActionTrekCreate : public FieldAction<DbActionTrekCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekCreate;
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::uint8_t kComputerKind = 1;
    static constexpr std::uint8_t kPlayerKind = 2;
    static constexpr std::uint8_t kCarrierKind = 0;

    DbActionTrekCreate() = default;
    // Creates the trek and its cargo; a cart count of 0 becomes 1.
    DbActionTrekCreate(Database::Trader* owner, Database::Town* town, std::uint16_t carts);
    // A carrier trek of a convoy: it takes the convoy's cargo as it is, kind 0 and no carts.
    DbActionTrekCreate(Database::Trader* owner, Database::Town* town, Database::GoodsContainer* cargo);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.createdOrNone(self.m_trek);
        // The cart count after the cargo's id says whether the reader creates the cargo or names
        // one that exists (0 carts).
        v.custom(self, &writeCargo, &readCargo);
        v.id(self.m_owner);
        v.id(self.m_town);
        v.field(self.m_nameSlot, self.m_kind);
    }

    void apply(ActionContext& context);
    void execute(ActionContext& context) override { apply(context); }

    Database::Trek* trek() const { return m_trek.get(); }
    Database::GoodsContainer* cargo() const { return m_cargo.get(); }
    std::uint8_t kind() const { return m_kind; }
    std::uint16_t carts() const { return m_carts; }

private:
    static void writeCargo(const DbActionTrekCreate& self, Translation& translation, ActionWriter& out);
    static void readCargo(DbActionTrekCreate& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::GoodsContainer> m_cargo;
    Core::RefPtr<Database::Trader> m_owner;
    Core::RefPtr<Database::Town> m_town;
    std::uint16_t m_nameSlot = 0xFFFF;
    std::uint8_t m_kind = kComputerKind;
    std::uint16_t m_carts = 1;
};

} // namespace Shared
