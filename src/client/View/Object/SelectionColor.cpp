/*
 * Tints an object through one shared shader parameter: changes are written into m_parameter, then
 * apply() adds that same parameter to the state set of each render unit the owner has at that
 * moment. Without an owner or a renderable the value is still stored. Taking the tint off fully
 * goes the other way: the parameter is removed from the units by its name.
 */
#include "client/View/Object/SelectionColor.h"

#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"

namespace Client {

namespace {

Components::RenderableInterface* renderableOf(const Components::Object* object)
{
    if (object == nullptr) {
        return nullptr;
    }
    return dynamic_cast<Components::RenderableInterface*>(
        object->findInterface(Components::internName(Components::RenderableInterface::kInterfaceName)));
}

} // namespace

SelectionColor::SelectionColor()
    : ColorInterface(kClassName),
      m_parameter(Core::makeRef<Render::VectorParameter>(kParameterName, Render::Vector4{1.0f, 1.0f, 1.0f, 1.0f}))
{
}

SelectionColor::~SelectionColor() = default;

void SelectionColor::onMessage(const Core::Message&) {}

void SelectionColor::getSubscriptions(std::vector<std::uint32_t>&) {}

void SelectionColor::setColour(const anim::Vector4& colour)
{
    Render::Vector4 value = m_parameter->getValue();
    value.x = colour.x;
    value.y = colour.y;
    value.z = colour.z;
    m_parameter->setValue(value);
    apply();
}

void SelectionColor::setPaletteValue(float value)
{
    Render::Vector4 current = m_parameter->getValue();
    // After a full reset the stored value is 1, so passing 1 here returns early and the units stay
    // without the parameter.
    if (current.w == value) {
        return;
    }
    current.w = value;
    m_parameter->setValue(current);
    apply();
}

void SelectionColor::resetColour()
{
    if (m_parameter->getValue().w != 1.0f) {
        // setColour ignores w, so the palette value survives: (0.5, 0.2, 0.2, 3) becomes (1, 1, 1,
        // 3).
        setColour({1.0f, 1.0f, 1.0f, 1.0f});
        return;
    }
    if (Components::RenderableInterface* renderable = renderableOf(owner())) {
        const char* name = m_parameter->getName();
        for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
            if (Render::Unit* unit = renderable->unit(i); unit != nullptr && unit->stateSet() != nullptr) {
                unit->stateSet()->remove(name);
            }
        }
    }
    // Stored without apply(), which would put the parameter straight back on the units.
    m_parameter->setValue({1.0f, 1.0f, 1.0f, 1.0f});
}

void SelectionColor::apply()
{
    Components::RenderableInterface* renderable = renderableOf(owner());
    if (renderable == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
        if (Render::Unit* unit = renderable->unit(i); unit != nullptr && unit->stateSet() != nullptr) {
            unit->stateSet()->add(m_parameter.get());
        }
    }
}

} // namespace Client
