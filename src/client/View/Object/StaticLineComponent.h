#pragma once
#include "client/View/Object/LogicInterface.h"
#include "platform/animation/Vector4.h"
#include "render/Visibility/Geometry.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Database {
class Route;
struct Vector2;
} // namespace Database

namespace Client {

class ClientData;

// The logic of an object that is drawn as lines on the ground: its polylines (points x, y, z and
// the half-width in w) in one row of its registry's line renderer.
class StaticLineComponent : public LogicInterface {
public:
    using Polyline = std::vector<anim::Vector4>;

    // Row 3 without a polyline: the base of the route lines.
    explicit StaticLineComponent(std::uint32_t ownerValue);
    // Row 0: one polyline through the map points (x, z) on the ground, of the half-width.
    StaticLineComponent(std::span<const Database::Vector2> mapPoints, float halfWidth, std::uint32_t ownerValue);
    // Row 0: the smoothed polyline of a land route of the static data, at the route's heights.
    StaticLineComponent(const Database::Route* landRoute, std::uint32_t landRouteIndex, std::uint32_t ownerValue,
                        ClientData* client);
    ~StaticLineComponent() override;

    std::int32_t logicType() const override { return kStaticLine; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    std::uint32_t row() const { return m_row; }
    const std::vector<Polyline>& polylines() const { return m_polylines; }
    std::uint32_t ownerValue() const { return m_ownerValue; }
    // The horizontal extent of the polylines, widened by their half-widths; y from 0 to 5.
    Visibility::Aabb bounds() const;

protected:
    std::vector<Polyline> m_polylines;
    std::uint32_t m_ownerValue;
    std::uint32_t m_row = 3;
};

} // namespace Client
