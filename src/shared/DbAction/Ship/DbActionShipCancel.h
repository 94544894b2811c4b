#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class Dataset;
class ShipYard;
} // namespace Database

namespace Shared {

// A waiting building order leaves the queue. The order is found by its place and checked by its
// orderer and ship type; when the queue has moved on by one order it is found one place earlier.
// The order on the slipway is never cancelled.
// ref ShipYard; ref orderer; order index u16 (65535 unset); ship type u8 (255 unset)
class DbActionShipCancel : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipCancel;
    static constexpr std::uint16_t kNoIndex = 65535;
    static constexpr std::uint8_t kNoType = 255;

    DbActionShipCancel();
    DbActionShipCancel(Database::ShipYard* yard, std::uint32_t index);
    ~DbActionShipCancel() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    bool matches(std::uint32_t index) const;

    Core::RefPtr<Database::ShipYard> m_yard;
    Core::RefPtr<Database::Dataset> m_orderer;
    std::uint16_t m_index = kNoIndex;
    std::uint8_t m_shipType = kNoType;
};

} // namespace Shared
