/*
 * Measures a route by adding up the distances between neighbouring cells; a route of no points or
 * one has length 0.
 */
#include "database/SeaMap/Route.h"

#include "database/Geometry/Geometry.h"

namespace Database {

float Route::getLength() const
{
    float length = 0.0f;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        length += cellDistance(m_points[i - 1], m_points[i]);
    }
    return length;
}

} // namespace Database
