#include "shared/DbAction/Convoy/DbActionConvoyEvade.h"

#include "database/Town.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/NavMap.h"

namespace Shared {

DbActionConvoyEvade::DbActionConvoyEvade() : Sv2ClAction(kType) {}

DbActionConvoyEvade::DbActionConvoyEvade(Database::Convoy* convoy, const std::vector<MapPoint>& points)
    : Sv2ClAction(kType), m_convoy(convoy)
{
    if (!points.empty()) {
        m_route = createRoute();
        for (const MapPoint point : points) {
            m_route->points().push_back({point.x, point.y});
        }
    }
}

// ref Convoy; count u32 (0 no route); count times x u16, y u16
void DbActionConvoyEvade::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_convoy.get());
    if (!m_route) {
        out.u32(0);
        return;
    }
    out.u32(static_cast<std::uint32_t>(m_route->points().size()));
    for (const Database::SeaMapCell& point : m_route->points()) {
        out.u16(point.x);
        out.u16(point.y);
    }
}

void DbActionConvoyEvade::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_convoy);
    const std::uint32_t count = in.u32();
    if (in.checked() && count > in.remaining() / kPointBytes) {
        in.refuse(ActionStreamError::CountTooLarge);
        return;
    }
    if (count == 0 || in.failed()) {
        return;
    }
    m_route = createRoute();
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        const std::uint16_t x = in.u16();
        const std::uint16_t y = in.u16();
        m_route->points().push_back({x, y});
    }
}

void DbActionConvoyEvade::execute(ActionContext&)
{
    if (!m_convoy || !m_route || m_route->points().empty() || !m_convoy->mover().isLinked()) {
        return;
    }
    if (const Database::Hideout* target = m_convoy->targetTown();
        target != nullptr && target->mapNode.cell() != m_route->points().back()) {
        return;
    }
    // The route stays with the action too: the server writes the action after executing it.
    m_convoy->mover().setRoute(m_route.get(), false);
}

} // namespace Shared
