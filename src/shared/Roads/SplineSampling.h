#pragma once
#include "database/Geometry/Vector2.h"

#include <vector>

namespace Database {
class RoadSpline;
}

namespace Shared::DbAccessRoads {

using Database::Vector2;

// The control points with evaluated points between those more than 40 apart (one per 40).
void sampleSpline(std::vector<Vector2>& points, const Database::RoadSpline& spline);
// Points every 8 units or so along the curve, with their left unit normals; the ends take the
// normals of the first two tangents.
void resampleSpline(const Database::RoadSpline& spline, std::vector<Vector2>& points, std::vector<Vector2>& normals);
// The two edges of the road the spline lays: its resampled points (resampleSpline) moved half
// the road width to the left and to the right. Both empty for fewer than two control points.
void roadEdges(const Database::RoadSpline& spline, std::vector<Vector2>& left, std::vector<Vector2>& right);
// Points at an even spacing of about `step` along the polyline, with right unit normals; the
// polyline's last point closes the list.
void resamplePolyline(std::vector<Vector2>& normals, const std::vector<Vector2>& polyline, std::vector<Vector2>& points,
                      float step);

} // namespace Shared::DbAccessRoads
