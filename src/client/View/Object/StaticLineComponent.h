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
class StaticLineRenderer;

// The logic of an object that is drawn as lines on the ground: its polylines (points x, y, z and
// the half-width in w) in one row of its registry's line renderer. Map points become world points
// through the current view of the client's view manager (as they are without one).
class StaticLineComponent : public LogicInterface {
public:
    using Polyline = std::vector<anim::Vector4>;

    static constexpr const char* kClassName = "StaticLineComponent";
    // The half-width of a land route's line.
    static constexpr float kLandRouteHalfWidth = 4.0f;
    // The height of a land-route point the static data gives none for.
    static constexpr float kLandRouteHeight = 10.0f;
    // Corners are rounded with at most this radius.
    static constexpr float kCornerRadius = 5.0f;
    // A corner with a leg this short or shorter is left out.
    static constexpr float kShortestLeg = 0.1f;
    // Areas of this kind keep the order of their corners; the others are reversed.
    static constexpr std::uint32_t kInOrderAreaKind = 3;

    // A filled area of the ground: its kind and its corners (x, z) in map space.
    struct Area {
        std::uint32_t kind = 0;
        std::vector<Database::Vector2> corners;
    };

    // Row 3 without a polyline: the base of the route lines.
    explicit StaticLineComponent(std::uint32_t ownerValue);
    // Row 0: one polyline through the map points (x, z) on the ground, of the half-width.
    StaticLineComponent(std::span<const Database::Vector2> mapPoints, float halfWidth, std::uint32_t ownerValue,
                        ClientData* client = nullptr);
    // Row 0: one polyline through the map points at their own heights, of the half-width.
    StaticLineComponent(std::span<const anim::Vector4> mapPoints, float halfWidth, std::uint32_t ownerValue,
                        ClientData* client = nullptr);
    // Row 1: one polyline per area, at height 0.
    StaticLineComponent(std::span<const Area> areas, std::uint32_t ownerValue, ClientData* client = nullptr);
    // Row 0: the smoothed polyline of a land route of the static data, at the route's heights.
    StaticLineComponent(const Database::Route* landRoute, std::uint32_t landRouteIndex, std::uint32_t ownerValue,
                        ClientData* client);
    ~StaticLineComponent() override;

    std::int32_t logicType() const override { return kStaticLine; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // Hands every polyline to the renderer's row.
    void addLinesTo(StaticLineRenderer& renderer) const;

    std::uint32_t row() const { return m_row; }
    const std::vector<Polyline>& polylines() const { return m_polylines; }
    std::uint32_t ownerValue() const { return m_ownerValue; }
    // The horizontal extent of the polylines, widened by their half-widths; y from 0 to 5.
    Visibility::Aabb bounds() const;

    // The world point of a map point (x, y, z), keeping its w.
    static anim::Vector4 toWorld(ClientData* client, const anim::Vector4& mapPoint);
    // The control points (map space) with every corner rounded, in world space: the first point,
    // seven points about each corner whose legs are both longer than 0.1, the last point.
    static Polyline smooth(std::span<const anim::Vector4> control, ClientData* client);

protected:
    std::vector<Polyline> m_polylines;
    std::uint32_t m_ownerValue;
    std::uint32_t m_row = 3;
};

} // namespace Client
