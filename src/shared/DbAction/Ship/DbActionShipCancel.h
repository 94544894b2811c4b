#pragma once
#include "core/RefPtr.h"
#include "database/Dataset.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A waiting building order leaves the queue. The order is found by its place and checked by its
// orderer and ship type; when the queue has moved on by one order it is found one place earlier.
// The order on the slipway is never cancelled.
class DbActionShipCancel : public FieldAction<DbActionShipCancel> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ShipCancel;
    static constexpr std::uint16_t kNoIndex = 65535;
    static constexpr std::uint8_t kNoType = Database::Ship::kNoType;

    DbActionShipCancel() = default;
    DbActionShipCancel(Database::ShipYard* yard, std::uint32_t index);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_yard);
        v.ref(self.m_orderer);
        v.field(self.m_index, self.m_shipType);
    }

    void execute(ActionContext& context) override;

    Database::ShipYard* yard() const { return m_yard.get(); }

private:
    bool matches(std::uint32_t index) const;

    Core::RefPtr<Database::ShipYard> m_yard;
    Core::RefPtr<Database::Dataset> m_orderer;
    std::uint16_t m_index = kNoIndex;
    std::uint8_t m_shipType = kNoType;
};

} // namespace Shared
