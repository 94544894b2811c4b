#pragma once
#include "core/RefPtr.h"
#include "database/RoadSpline.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A street of a town map as a road spline: the town, then the spline's control points with
// their tangents. The shared execute changes nothing; the street actions act on it.
// ref Town; count u32 (0: nothing follows); number u16; kind u8; per point x, y, tangent x, y f32
class DbActionTownMapStreet : public Sv2ClAction {
public:
    // Bytes of one point on the wire.
    static constexpr std::uint64_t kPointBytes = 16;

    void execute(ActionContext&) override {}
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::Town* town() const { return m_town.get(); }
    Database::RoadSpline* spline() const { return m_spline.get(); }

protected:
    explicit DbActionTownMapStreet(Sv2ClActionType type);
    DbActionTownMapStreet(Sv2ClActionType type, Database::Town* town, Database::RoadSpline* spline);

    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::RoadSpline> m_spline;
};

// A street added to a town map: a gate spline (kind 7) takes its gate slot.
class DbActionTownMapStreetAdd : public DbActionTownMapStreet {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapStreetAdd;

    DbActionTownMapStreetAdd();
    DbActionTownMapStreetAdd(Database::Town* town, Database::RoadSpline* spline);

    void execute(ActionContext& context) override;
};

} // namespace Shared
