/*
 * Animates a fog patch from the timer: step() moves the opacity level along a signed rate, writes
 * it into the colour parameters found on the owner's render units, and turns the owner about the
 * vertical. The reversal message only flips the rate's sign, so a fade turns round from the level
 * it has reached. When a falling level arrives at 0, the object's removal is requested once, and
 * steps go on until it is gone.
 */
#include "client/View/Object/GroundFog.h"

#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectDecorations.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"

#include <algorithm>

namespace Client {

namespace {

constexpr const char* kColourName = "g_selectionColor";

} // namespace

// The rate is level per second: a fade time of 4 gives 0.25, so the level is 0.5 after two
// seconds. A time of 0 or less gives 1 and avoids the division.
GroundFog::GroundFog(const anim::Vector4& colour, ClientData* client, float fadeTime)
    : AnimatedInterface(kClassName), m_client(client), m_rate(fadeTime > 0.0f ? 1.0f / fadeTime : 1.0f),
      m_colour(colour)
{
}

GroundFog::~GroundFog() = default;

void GroundFog::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(Components::MsgTimer::kId);
    const std::uint32_t number = owner() != nullptr ? owner()->messageNumber() : 0;
    ids.push_back(Components::componentMessageId(Components::ComponentMessageKind::PositionSet, number));
    ids.push_back(kReverseFadeId);
}

void GroundFog::onMessage(const Core::Message& message)
{
    if (message.id() == kReverseFadeId) {
        m_rate = -m_rate;
    } else if (const auto* timer = dynamic_cast<const Components::MsgTimer*>(&message)) {
        step(timer->time, timer->timeStep);
    } else if (owner() != nullptr) {
        // Of the subscribed messages, only the owner's position message is left for this branch.
        ObjectDecorations::updateFlatTransform(owner());
    }
}

void GroundFog::step(float time, float dt)
{
    Components::Object* object = owner();
    if (object == nullptr) {
        return;
    }
    // Repeated on each step while nothing has been found, since the render units or their
    // parameters may come later than the first tick.
    if (m_colours.empty()) {
        if (Components::RenderableInterface* renderable = ComponentSupport::renderableOf(object)) {
            const char* name = Components::internName(kColourName);
            for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
                const Render::Unit* unit = renderable->unit(i);
                auto* colour = unit != nullptr && unit->stateSet() != nullptr
                                   ? dynamic_cast<Render::VectorParameter*>(unit->stateSet()->find(name))
                                   : nullptr;
                // Units can share one parameter, which is then held and written just once.
                if (colour != nullptr && std::none_of(m_colours.begin(), m_colours.end(),
                                                      [colour](const auto& held) { return held.get() == colour; })) {
                    m_colours.emplace_back(colour);
                }
            }
        }
    }
    if (m_rate > 0.0f && m_level < 1.0f) {
        m_level = std::min(m_level + m_rate * dt, 1.0f);
    } else if (m_rate < 0.0f && m_level > 0.0f) {
        // With level 0.01, rate -0.25 and a step of 0.1 the level falls to -0.015, is set to 0 and
        // starts the removal.
        m_level += m_rate * dt;
        // A fade that lands on 0 exactly is over as well.
        if (m_level <= 0.0f) {
            m_level = 0.0f;
            if (!m_removalRequested) {
                m_removalRequested = true;
                ComponentSupport::requestRemoval(m_client, object);
            }
        }
    }
    for (const auto& colour : m_colours) {
        // Only the fourth component fades; the colour itself stays as given to the constructor.
        colour->setValue({m_colour.x, m_colour.y, m_colour.z, m_level});
    }

    // The turn replaces the rotation; place and scale stay.
    const anim::Transform& now = object->transform();
    anim::Vector4 rows[3];
    // The angle comes from the absolute time, not from a running sum, so uneven steps cause no
    // drift: at 50 seconds it is 1 radian.
    ComponentSupport::aboutVertical(kTurnRate * time).toRows(rows[0], rows[1], rows[2]);
    anim::Transform turned = now;
    for (int i = 0; i < 3; ++i) {
        // The new rows have unit length, so each is stretched by the length of the axis it
        // replaces to keep the scale.
        turned.setAxis(i, rows[i] * anim::length3(now.axis(i)));
    }
    object->setTransform(turned);
    ObjectDecorations::updateFlatTransform(object);
}

} // namespace Client
