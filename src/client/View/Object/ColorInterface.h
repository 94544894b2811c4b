#pragma once
#include "components/Component.h"
#include "platform/animation/Vector4.h"

namespace Client {

// What tints a scene object, stored under "ColorInterface": a tint (x, y, z) and a palette value
// (w) that the object's shaders read.
class ColorInterface : public Components::Component {
public:
    static constexpr const char* kInterfaceName = "ColorInterface";

    ~ColorInterface() override = default;

    // The tint from x, y and z; w is ignored.
    virtual void setColour(const anim::Vector4& colour) = 0;
    virtual void setPaletteValue(float value) = 0;
    // Back to the neutral colour.
    virtual void resetColour() = 0;

protected:
    explicit ColorInterface(const char* className) : Component(kInterfaceName, className) {}
};

} // namespace Client
