/*
 * Carries a town, a road index and a one-byte type, and sets that type on the road when executed.
 */
#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Road/DbActionRoad.h"

#include <cstdint>

namespace Shared {

// A road's type changed.
class DbActionRoadTransform : public FieldAction<DbActionRoadTransform, DbActionRoad> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadTransform;
    static constexpr std::uint8_t kDefaultType = 6;

    DbActionRoadTransform() = default;
    // Leaving out the type gives kDefaultType, the same value a default-constructed action holds
    // before its fields are read.
    DbActionRoadTransform(Database::Town* town, std::uint16_t road, std::uint8_t type = kDefaultType);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        townField(v, self.m_town);
        v.field(self.m_road, self.m_type);
    }

    void execute(ActionContext& context) override;

    std::uint16_t road() const { return m_road; }

private:
    std::uint16_t m_road = 0;
    std::uint8_t m_type = kDefaultType;
};

} // namespace Shared
