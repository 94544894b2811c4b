#pragma once
#include "components/Component.h"
#include "render/Camera.h"

namespace Client {

// Gives an object a tint and a palette value, stored under "ColorInterface". A colour is four
// floats: the tint in x, y and z, the palette value (an index into the shader's palette) in w.
class ColorInterface : public Components::Component {
public:
    static constexpr const char* kInterfaceName = "ColorInterface";

    // Sets the tint from x, y and z; w is ignored.
    virtual void setColour(const Render::Vector4& colour) = 0;
    virtual void setPaletteValue(float value) = 0;
    // Back to the neutral colour.
    virtual void resetColour() = 0;

protected:
    explicit ColorInterface(const char* className) : Components::Component(kInterfaceName, className) {}
};

} // namespace Client
