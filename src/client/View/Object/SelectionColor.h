#pragma once
#include "client/View/Object/ColorInterface.h"
#include "core/RefPtr.h"
#include "render/VectorParameter.h"

namespace Client {

// The tint and palette value of an object's render units, carried to its shaders by the vector
// parameter "g_selectionColor" (r, g, b, palette value). The registry highlights the hovered
// object with it; convoys, flags and critters take their colour variants through it.
class SelectionColor final : public ColorInterface {
public:
    static constexpr const char* kClassName = "SelectionColor";
    static constexpr const char* kParameterName = "g_selectionColor";

    // The parameter starts at (1, 1, 1, 1).
    SelectionColor();
    ~SelectionColor() override;

    // Subscribes to nothing and hears nothing.
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // x, y and z from the colour, the palette value kept; then every unit gets the parameter.
    void setColour(const anim::Vector4& colour) override;
    // Nothing when the value is the current one; otherwise as setColour.
    void setPaletteValue(float value) override;
    // With a palette value other than 1 the tint goes back to white and the value stays. With
    // 1 the parameter leaves the units (they draw with the shader's default) and the value
    // becomes (1, 1, 1, 1).
    void resetColour() override;

    const Render::Vector4& value() const { return m_parameter->getValue(); }
    Render::VectorParameter* parameter() const { return m_parameter.get(); }

private:
    // Sets the parameter on the state set of every render unit of the owner; nothing without a
    // renderable.
    void apply();

    Core::RefPtr<Render::VectorParameter> m_parameter;
};

} // namespace Client
