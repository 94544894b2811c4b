#pragma once
// Stand-in for the rendered expedition map until the UI data layer exists: the circles carved
// into it are logged ("MediterraneanMap::carveCircle(12, 40, 25, 25)", map units), and the
// texture it is drawn into, which tests set.

#include "core/RefPtr.h"
#include "render/Texture.h"

namespace Client {

class MediterraneanMap {
public:
    // Reveals a circle of the size around the map point.
    void carveCircle(float x, float y, float width, float height);

    Core::RefPtr<Render::Texture> texture;
};

} // namespace Client
