#pragma once
#include "client/View/Object/StaticLineComponent.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Database {
class Convoy;
class Mover;
class Trek;
} // namespace Database

namespace Shared {
class DataMgr;
class LandRouteGraph;
} // namespace Shared

namespace Client {

class ClientData;
class ObjectMessage;

// The line of the remaining route of a moving convoy or cart train (row 3), shortened as the
// mover goes on: it runs from the route's last point (or, for a cart train, from its destination
// town over the further land routes) to the mover. On every timer tick it follows the mover and
// tells its registry to draw the row anew.
class StaticRouteComponent : public StaticLineComponent {
public:
    // The half-width of route points and of the mover's own point as it moves on.
    static constexpr float kRouteHalfWidth = 4.0f;
    // The height of a route point without a height table.
    static constexpr float kDefaultHeight = 0.5f;

    StaticRouteComponent(std::uint32_t ownerValue, Database::Convoy* convoy, ClientData* client);
    StaticRouteComponent(std::uint32_t ownerValue, Database::Trek* trek, ClientData* client);
    ~StaticRouteComponent() override;

    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // The points that come from the land routes beyond the cart train's current one.
    std::uint32_t lookAheadCount() const { return m_lookAheadCount; }

    // The number of the land route a cart train is on, or -1.
    static std::int32_t landRouteOf(const Database::Trek& trek);
    // The points (map space, half-width 4) of the land routes from the end town of the cart
    // train's current one on to its destination town, route by route as the graph leads, in
    // travel order; it ends where the graph knows no way on. None without a destination.
    static std::vector<anim::Vector4> lookAheadPoints(const Shared::DataMgr& rules, const Shared::LandRouteGraph& graph,
                                                      const Database::Trek& trek);

private:
    const Database::Mover* mover() const;
    // The route's waypoints from the last down to the current one, then (while moving) the
    // mover's own point at half-width 0; map space.
    std::vector<anim::Vector4> routePoints() const;
    // The mover's point in map space at its height between the waypoints it travels.
    anim::Vector4 moverPoint(float halfWidth) const;
    float heightAt(std::size_t point) const;

    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<ObjectMessage> m_linesChanged;
    ClientData* m_client;
    const std::vector<float>* m_heights = nullptr;
    std::uint32_t m_lookAheadCount = 0;
};

} // namespace Client
