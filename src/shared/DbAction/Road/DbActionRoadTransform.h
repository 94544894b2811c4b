#pragma once
#include "shared/DbAction/Road/DbActionRoad.h"

namespace Shared {

// A road's type changed.
// ref Town (0xFFFFFFFF none); road u16; type u8
class DbActionRoadTransform : public DbActionRoad {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadTransform;
    static constexpr std::uint8_t kDefaultType = 6;

    DbActionRoadTransform();
    DbActionRoadTransform(Database::Town* town, std::uint16_t road, std::uint8_t type = kDefaultType);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    std::uint16_t m_road = 0;
    std::uint8_t m_type = kDefaultType;
};

} // namespace Shared
