#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/ConvexPolygon.h"
#include "database/Geometry/Pose.h"
#include "database/Geometry/Vector2.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/TownMap/TownMap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Database {

// A town's whole map: the road network, the decorations and gate splines, the head of the
// building chain, the static shapes as convex polygons (building, street, blocked and wall
// pieces), the predefined building plots of two kinds and the centre of the built area.
class TownMapContents {
public:
    static constexpr std::size_t kGateSlots = 4; // per half: slots in use, and pending ones
    using Polygons = std::vector<std::shared_ptr<ConvexPolygon>>;

    TownMapContents();
    ~TownMapContents();
    TownMapContents(const TownMapContents&) = delete;
    TownMapContents& operator=(const TownMapContents&) = delete;

    TownMap& roads() { return m_roads; }
    const TownMap& roads() const { return m_roads; }

    // Releases the decorations (each dropping its town first), the gate splines, the polygons
    // and the plots. The roads and the building chain stay.
    void clearContents();

    // A spline of kind 7 with a slot of at most 7 takes that gate spline slot.
    void attachGateSpline(RoadSpline* spline);
    // Pending splines (slots 4 to 7) move into the slots in use (0 to 3).
    void promoteGateSplines();
    // Slot 0 to 7; null for an empty slot or one beyond.
    RoadSpline* gateSpline(std::size_t slot) const;

    // Links the building into the chain in order of the plots' smallest x; the chain's head is
    // the first building.
    void addBuilding(Building* building);
    Building* specialBuilding() const { return m_specialBuilding.get(); }
    // A building leaving the chain: when it is the head, its successor heads the chain.
    void unlinkHead(const Building* building);

    // Adds a reference unless the decoration is already listed.
    void addDecoObject(DecoObject* decoration);
    // Unlists the decoration and drops its town.
    void removeDecoObject(DecoObject* decoration);
    const std::vector<Core::RefPtr<DecoObject>>& decorations() const { return m_decorations; }

    // A 12 x 12 plot at the pose unless one stands there already; `second` picks the second kind.
    void addPredefinedPlot(const Pose& pose, bool second);
    // True when a plot of either kind met the box and was removed.
    bool removePlotsHit(const CollisionBox& box);
    // The plots of both kinds that meet the box.
    std::vector<CollisionBox> collectLotsHit(const CollisionBox& box) const;
    const std::vector<CollisionBox>& lotListA() const { return m_lotListA; }
    const std::vector<CollisionBox>& lotListB() const { return m_lotListB; }

    void addStreetPolygon(std::shared_ptr<ConvexPolygon> polygon);
    void addWallPolygon(std::shared_ptr<ConvexPolygon> polygon);
    void clearStreetPolygons();
    // The building and blocked pieces are filled by the code that builds the map's shapes.
    Polygons& pieceListA() { return m_pieceListA; }
    Polygons& pieceListC() { return m_pieceListC; }
    const Polygons& pieceListA() const { return m_pieceListA; }
    const Polygons& pieceListB() const { return m_pieceListB; }
    const Polygons& pieceListC() const { return m_pieceListC; }
    const Polygons& pieceListD() const { return m_pieceListD; }

    // The mean of the building pieces' vertices, when they have any.
    void updateCentre();
    Vector2 centre() const { return m_centre; }

    // Queries of the static shapes: piece lists are searched from their end, plots from their
    // start; each stops at the first hit.
    const ConvexPolygon* findBuildingAt(Vector2 point) const;
    const ConvexPolygon* findStreetAt(Vector2 point) const;
    bool hitsStreet(const CollisionBox& box) const;
    bool hitsWall(const CollisionBox& box) const;
    bool hitsBlocked(const CollisionBox& box) const;
    bool hitsBuildingArea(const CollisionBox& box) const;
    bool hitsLots(const CollisionBox& box) const;
    bool isAreaBlocked(const CollisionBox& box) const;
    // The buildings of the chain whose plots meet the box, walked from the head or from `start`;
    // the first one hit, or null.
    bool hitsNodes(const CollisionBox& box) const;
    Building* hitsNodesFrom(const CollisionBox& box, Building* start) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_roads, self.m_decorations, self.m_gateSplinesA, self.m_gateSplinesB);
        v.unsaved(self.m_specialBuilding);
        v.field(self.m_pieceListA, self.m_pieceListB, self.m_pieceListC, self.m_pieceListD, self.m_lotListA,
                self.m_lotListB, self.m_centre);
    }

private:
    TownMap m_roads;
    std::vector<Core::RefPtr<DecoObject>> m_decorations;
    std::array<Core::RefPtr<RoadSpline>, kGateSlots> m_gateSplinesA; // slots 0 to 3, in use
    std::array<Core::RefPtr<RoadSpline>, kGateSlots> m_gateSplinesB; // slots 4 to 7, pending
    Core::RefPtr<Building> m_specialBuilding;                         // the chain's head
    Polygons m_pieceListA;                                            // buildings
    Polygons m_pieceListB;                                            // streets
    Polygons m_pieceListC;                                            // blocked
    Polygons m_pieceListD;                                            // walls
    std::vector<CollisionBox> m_lotListA;
    std::vector<CollisionBox> m_lotListB;
    Vector2 m_centre;
};

} // namespace Database
