/*
 * Carries a town and a road path, and lays the path on that town's map when executed. One field
 * list serves both writing and reading, so its order is the wire layout. The start road decides
 * how much of the path follows.
 */
#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Road/DbActionRoad.h"
#include "shared/Roads/RoadPath.h"

#include <cstdint>

namespace Shared {

// A road laid from a road path.
class DbActionRoadCreate : public FieldAction<DbActionRoadCreate, DbActionRoad> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadCreate;

    DbActionRoadCreate() = default;
    DbActionRoadCreate(Database::Town* town, const RoadPath& path);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        townField(v, self.m_town);
        auto& path = self.m_path;
        v.field(path.startRoad);
        // A path without a start road ends here on the wire, so a reader leaves the remaining path
        // members as they were.
        if (path.startRoad == RoadPath::kNone) {
            return;
        }
        // A peer's state above Gate refuses the stream.
        v.custom(path.state, &writeState, &readState);
        v.field(path.startEdge, path.endRoad, path.endEdge, path.committedId);
        v.template list<std::int32_t>(path.points);
    }

    void execute(ActionContext& context) override;

    const RoadPath& path() const { return m_path; }

private:
    static void writeState(const std::int32_t& state, Translation& translation, ActionWriter& out);
    static void readState(std::int32_t& state, Translation& translation, ActionReader& in);

    RoadPath m_path;
};

} // namespace Shared
