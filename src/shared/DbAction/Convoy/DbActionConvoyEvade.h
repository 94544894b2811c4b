#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "shared/DbAction/FieldAction.h"
#include "shared/Map/MapPoint.h"

#include <cstdint>
#include <vector>

namespace Shared {

// A convoy at sea takes the route the server found to evade; a route that does not end at the
// convoy's target town is ignored.
class DbActionConvoyEvade : public FieldAction<DbActionConvoyEvade> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyEvade;

    DbActionConvoyEvade() = default;
    DbActionConvoyEvade(Database::Convoy* convoy, const std::vector<MapPoint>& points);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.template list<std::uint32_t>(self.m_points);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    std::vector<MapPoint> m_points;
};

} // namespace Shared
