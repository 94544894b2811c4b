#pragma once
#include "shared/DbAction/Road/DbActionRoad.h"
#include "shared/Roads/RoadPath.h"

namespace Shared {

// A road laid from a road path.
// ref Town (0xFFFFFFFF none); road path
class DbActionRoadCreate : public DbActionRoad {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadCreate;

    DbActionRoadCreate();
    DbActionRoadCreate(Database::Town* town, const RoadPath& path);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    const RoadPath& path() const { return m_path; }

private:
    RoadPath m_path;
};

} // namespace Shared
