#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/Route.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/Map/MapPoint.h"

#include <vector>

namespace Shared {

// A convoy at sea takes the route the server found to evade; a route that does not end at the
// convoy's target town is ignored.
class DbActionConvoyEvade : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyEvade;
    // Bytes of one point on the wire.
    static constexpr std::uint64_t kPointBytes = 4;

    DbActionConvoyEvade();
    DbActionConvoyEvade(Database::Convoy* convoy, const std::vector<MapPoint>& points);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Route> m_route; // none for no points
};

} // namespace Shared
