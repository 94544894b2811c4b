#pragma once
// Stand-in for the rendered expedition map until the UI data layer exists: the circles carved
// into it are logged ("MediterraneanMap::carveCircle(12, 40, 25, 25)", map units).

namespace Client {

class MediterraneanMap {
public:
    // Reveals a circle of the size around the map point.
    void carveCircle(float x, float y, float width, float height);
};

} // namespace Client
