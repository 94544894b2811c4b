#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A street of a town map as a road spline: the town, then the spline's control points with
// their tangents. The shared execute changes nothing; the street actions act on it and derive
// from FieldAction<Class, DbActionTownMapStreet>.
class DbActionTownMapStreet : public Sv2ClAction {
public:
    // Bytes of one point on the wire.
    static constexpr std::uint64_t kPointBytes = 16;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_town);
        // A count of 0 stands for no spline, and each point travels with its tangent.
        v.custom(self.m_spline, &DbActionTownMapStreet::writeSpline, &DbActionTownMapStreet::readSpline);
    }

    void execute(ActionContext&) override {}

    Database::Town* town() const { return m_town.get(); }
    Database::RoadSpline* spline() const { return m_spline.get(); }

protected:
    explicit DbActionTownMapStreet(Sv2ClActionType type) : Sv2ClAction(type) {}

    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::RoadSpline> m_spline;

private:
    static void writeSpline(const Core::RefPtr<Database::RoadSpline>& spline, Translation& translation,
                            ActionWriter& out);
    static void readSpline(Core::RefPtr<Database::RoadSpline>& spline, Translation& translation, ActionReader& in);
};

// A street added to a town map: a gate spline (kind 7) takes its gate slot.
class DbActionTownMapStreetAdd : public FieldAction<DbActionTownMapStreetAdd, DbActionTownMapStreet> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapStreetAdd;

    DbActionTownMapStreetAdd() = default;
    // A spline without points is held as none, as the clients read it.
    DbActionTownMapStreetAdd(Database::Town* town, Database::RoadSpline* spline);

    void execute(ActionContext& context) override;
};

} // namespace Shared
