#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class Convoy;
class Hideout;
class Ship;
} // namespace Database

namespace Shared {

// A ship moves into a convoy or is laid up at a town or hideout. It leaves its convoy or its
// laid-up list (and the yard's offer) first.
// ref Ship; id Convoy (0 none); id location (0 none); previous convoy id u32
class DbActionShipTransfer : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipTransfer;

    DbActionShipTransfer();
    DbActionShipTransfer(Database::Ship* ship, Database::Convoy* convoy);
    // Notes the convoy the ship is in now.
    DbActionShipTransfer(Database::Ship* ship, Database::Hideout* location);
    ~DbActionShipTransfer() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

    std::uint32_t previousConvoyId() const { return m_previousConvoyId; }

private:
    Core::RefPtr<Database::Ship> m_ship;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Hideout> m_location;
    std::uint32_t m_previousConvoyId = 0; // carried for the client
};

} // namespace Shared
