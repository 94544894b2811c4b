// The short-lived objects the town view puts on a building's plot (effects and town animations)
// and the town's decorations.
#include "client/View/Object/BuildingAnimationComponent.h"
#include "client/View/Object/TownDecoComponent.h"
#include "client/View/Object/TownViewEffectComponent.h"

#include "client/ClientData.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectDecorations.h"
#include "client/View/Object/ObjectMessage.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "database/TownMap/DecoObject.h"

namespace Client {

namespace {

// Stands the object on the plot's first corner, turned by the plot's heading.
void placeOnPlot(ClientData* client, Components::Object* object, const Database::CollisionBox& plot)
{
    // With either end missing nothing is moved, so an object placed without its client keeps the
    // pose it had.
    if (client == nullptr || object == nullptr) {
        return;
    }
    // The plot is flat: the corner's x and y become the map's x and z at height 0, so a corner at
    // (12, 7) is converted from the map point (12, 0, 7).
    const Database::Vector2 at = plot.corner(0).point;
    const anim::Vector4 world = ComponentSupport::mapToWorld(client, {at.x, 0.0f, at.y, 0.0f});
    ComponentSupport::setPose(object, world, ComponentSupport::aboutVertical(plot.heading()));
}

// The id carries the object's own message number, so the components hear the position messages of
// their owner and not of its neighbours. Subscribing and comparing must both go through this
// function, or the ids would not match.
std::uint32_t positionSetId(const Components::Object* object)
{
    return Components::componentMessageId(Components::ComponentMessageKind::PositionSet,
                                          object != nullptr ? object->messageNumber() : 0);
}

std::uint32_t motionEndId(const Components::Object* object)
{
    return Components::MsgMotionInfo<5>::idFor(object != nullptr ? object->messageNumber() : 0);
}

bool isRemovalOf(const Core::Message& message, std::uint32_t id)
{
    // The id is tested first because the cast is only valid for an ObjectMessage. The value it
    // carries names the object that was removed.
    return message.id() == ObjectMessage::kRemovedId && static_cast<const ObjectMessage&>(message).value == id;
}

} // namespace

TownViewEffectComponent::TownViewEffectComponent(ClientData* client, const Database::CollisionBox& placement,
                                                 float lifetime, std::uint32_t relatedId)
    : LogicInterface("TownViewEffectComponent"), m_client(client), m_placement(placement), m_lifetime(lifetime),
      m_relatedId(relatedId)
{
}

TownViewEffectComponent::~TownViewEffectComponent() = default;

void TownViewEffectComponent::place() { placeOnPlot(m_client, owner(), m_placement); }

void TownViewEffectComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    // The timer drives the lifetime. The building animation below does without it, as it counts
    // motion ends instead.
    ids.push_back(Components::MsgTimer::kId);
    ids.push_back(positionSetId(owner()));
    ids.push_back(motionEndId(owner()));
    ids.push_back(ObjectMessage::kRemovedId);
}

void TownViewEffectComponent::onMessage(const Core::Message& message)
{
    if (owner() == nullptr) {
        return;
    }
    if (message.id() == Components::MsgTimer::kId) {
        // A lifetime of 1.0 with time steps of 0.4 goes to 0.6, 0.2 and -0.2, so the third timer
        // asks for removal. The test is strict: a lifetime of exactly 0 lasts until the next
        // timer.
        m_lifetime -= static_cast<const Components::MsgTimer&>(message).timeStep;
        // Asked again at every timer until the view has removed the object.
        if (m_client != nullptr && m_lifetime < 0.0f) {
            ComponentSupport::requestRemoval(m_client, owner());
        }
    } else if (message.id() == positionSetId(owner())) {
        ObjectDecorations::updateFlatTransform(owner());
    } else if (message.id() == motionEndId(owner()) || isRemovalOf(message, m_relatedId)) {
        // Either event ends the effect ahead of its lifetime: the first end of its own motion, or
        // the removal of the object it belongs to.
        ComponentSupport::requestRemoval(m_client, owner());
    }
}

BuildingAnimationComponent::BuildingAnimationComponent(ClientData* client, const Database::CollisionBox& placement,
                                                       std::int32_t repeats, std::uint32_t relatedId)
    : LogicInterface("BuildingAnimationComponent"), m_client(client), m_placement(placement), m_repeats(repeats),
      m_relatedId(relatedId)
{
}

BuildingAnimationComponent::~BuildingAnimationComponent() = default;

void BuildingAnimationComponent::place() { placeOnPlot(m_client, owner(), m_placement); }

void BuildingAnimationComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(positionSetId(owner()));
    ids.push_back(motionEndId(owner()));
    ids.push_back(ObjectMessage::kRemovedId);
}

void BuildingAnimationComponent::onMessage(const Core::Message& message)
{
    // A null client also means that removal has already been asked for, so whatever arrives after
    // that is ignored.
    if (m_client == nullptr || owner() == nullptr) {
        return;
    }
    if (message.id() == positionSetId(owner())) {
        ObjectDecorations::updateFlatTransform(owner());
        return;
    }
    // The removal of the related object ends the animation at once, however many repeats are left.
    bool done = isRemovalOf(message, m_relatedId);
    if (message.id() == motionEndId(owner())) {
        // Each motion end uses up one repeat: 3 goes to 2, 1 and 0, and the third end finishes the
        // animation. A count of 0 or less finishes at the first end.
        m_repeats -= 1;
        done = m_repeats < 1;
    }
    if (done) {
        ComponentSupport::requestRemoval(m_client, owner());
        // Dropping the client makes the request a single one, unlike the effect's timer, which
        // keeps asking.
        m_client = nullptr;
    }
}

TownDecoComponent::TownDecoComponent(Database::DecoObject* record, ClientData* client)
    : LogicInterface("TownDecoComponent"), m_record(record), m_client(client)
{
}

TownDecoComponent::~TownDecoComponent() = default;

void TownDecoComponent::place()
{
    if (m_record == nullptr || owner() == nullptr) {
        return;
    }
    // The first three rows are taken over as they are, and only the fourth, the position, is
    // converted from map to world. Reading from the record each time means that placing again does
    // not add up.
    const Database::DecoObject::Transform& rows = m_record->transform();
    const anim::Vector4 ground =
        ComponentSupport::mapToWorld(m_client, {rows[3][0], rows[3][1], rows[3][2], rows[3][3]});
    owner()->setTransform({{rows[0][0], rows[0][1], rows[0][2], rows[0][3]},
                           {rows[1][0], rows[1][1], rows[1][2], rows[1][3]},
                           {rows[2][0], rows[2][1], rows[2][2], rows[2][3]},
                           {ground.x, ground.y, ground.z, 1.0f}});
}

// A decoration stands still once placed, so it subscribes to nothing and has nothing to handle.
void TownDecoComponent::onMessage(const Core::Message&) {}

void TownDecoComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

} // namespace Client
