#pragma once
#include "core/RefPtr.h"
#include "database/GoodsContainer.h"
#include "database/Town.h"
#include "database/Trader.h"
#include "database/Trek.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// A new trek of a trader in a town, with its cargo; in force before the actions queued after it.
// The server's and client's classes call apply and add their own work.
class DbActionTrekCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekCreate;
    static constexpr std::uint8_t kComputerKind = 1;
    static constexpr std::uint8_t kPlayerKind = 2;

    DbActionTrekCreate();
    // Creates the trek and its cargo; a cart count of 0 becomes 1.
    DbActionTrekCreate(Database::Trader* owner, Database::Town* town, std::uint16_t carts);

    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    bool executeAtOnce() const override { return true; }

    Database::Trek* trek() const { return m_trek.get(); }
    std::uint16_t carts() const { return m_carts; }

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::GoodsContainer> m_cargo;
    Core::RefPtr<Database::Trader> m_owner;
    Core::RefPtr<Database::Town> m_town;
    std::uint16_t m_nameSlot = 0xFFFF;
    std::uint8_t m_kind = kComputerKind;
    std::uint16_t m_carts = 1;
};

} // namespace Shared
