/*
 * Shows a siege's battering ram by following the ram's record in the siege. Each time step picks
 * the state from that record: destroyed when ramValue is 0, driving while path points are pending,
 * and otherwise attacking or idle by the siege's phase. Motion and looping sound are switched only
 * when the state changes, so they are not restarted at every step. Destruction leaves a wreck
 * effect once, and a later motion end asks for the object's removal. After that the client is
 * dropped and further messages are ignored.
 */
#include "client/View/Object/TownRamComponent.h"

#include "client/ClientData.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Sound/Sound.h"
#include "client/View/Object/ComponentSupport.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/SkeletonComponent.h"
#include "database/Battles/TownBattle.h"
#include "database/Geometry/CollisionBox.h"
#include "database/World/World.h"
#include "sound/EventSystem/Event.h"

#include <cmath>

namespace Client {

namespace {

Database::Vector4 soundPoint(Database::Vector2 point) { return {point.x, 0.0f, point.y, 0.0f}; }

} // namespace

TownRamComponent::TownRamComponent(const anim::Vector4& position, Database::TownBattle* siege, float heading,
                                   ClientData* client)
    : LogicInterface(kClassName), m_siege(siege), m_client(client), m_position(position), m_mapPosition(position),
      m_heading(heading)
{
}

TownRamComponent::~TownRamComponent() = default;

void TownRamComponent::setPuppeteer(Components::PuppeteerInterface* puppeteer) { m_puppeteer = puppeteer; }

void TownRamComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(MessageSimuTimeStep::kId);
    // Needed for the removal, which waits for a motion end after the destruction.
    ids.push_back(Components::MsgMotionInfo<5>::idFor(owner() != nullptr ? owner()->messageNumber() : 0));
}

void TownRamComponent::place()
{
    if (m_client == nullptr || owner() == nullptr) {
        return;
    }
    // From here on m_position is in world coordinates; before this it holds the map position given
    // to the constructor.
    m_position = ComponentSupport::mapToWorld(m_client, m_mapPosition);
    ComponentSupport::setPose(owner(), m_position, ComponentSupport::aboutVertical(m_heading));
}

void TownRamComponent::selectMotion(const char* name)
{
    if (!m_puppeteer) {
        return;
    }
    const std::int32_t motion = m_puppeteer->findMotion(name);
    // A result of -1 means that the puppeteer has no motion of this name; the current one then
    // goes on.
    if (motion != -1) {
        m_puppeteer->selectMotion(motion);
    }
}

void TownRamComponent::stopLoop()
{
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    if (m_loop && sound != nullptr) {
        // The event has to be stopped before the reference is let go, since m_loop is the handle
        // used to stop it. The reference is dropped even when there is no sound system.
        sound->stopEvent(m_loop.get());
    }
    m_loop.reset();
}

void TownRamComponent::startLoop(State state)
{
    // The old loop goes first, so that two never overlap and m_loop is not overwritten while its
    // event still plays.
    stopLoop();
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    // kDestroyed is 3 and the table has three entries, so the size test must stand before the
    // lookup.
    if (sound == nullptr || state >= kLoopSounds.size() || *kLoopSounds[state] == '\0') {
        return;
    }
    // The started event is handed back through m_loop, which lets step() move it and stopLoop()
    // end it.
    sound->playEvent3d(kLoopSounds[state], soundPoint(m_siege->ram().position()), &m_loop);
}

void TownRamComponent::onMessage(const Core::Message& message)
{
    if (m_client == nullptr || !m_siege || owner() == nullptr) {
        return;
    }
    if (const auto* step = dynamic_cast<const MessageSimuTimeStep*>(&message)) {
        this->step(step->seconds());
        return;
    }
    // The delay only sets the earliest moment; a motion end has to follow it. For a ram destroyed
    // at 20 seconds the limit is 21: an end at 20.6 is ignored, one at 21.4 removes the object.
    if (message.id() == Components::MsgMotionInfo<5>::idFor(owner()->messageNumber()) && m_state == kDestroyed &&
        ComponentSupport::simulationTime(m_client) > m_removalTime) {
        stopLoop();
        ComponentSupport::requestRemoval(m_client, owner());
        // With the client gone the check at the top turns away later messages, so removal is asked
        // for once.
        m_client = nullptr;
    }
}

void TownRamComponent::step(float time)
{
    if (m_siege->town() == nullptr) {
        return;
    }
    Database::TownRam& ram = m_siege->ram();
    // Tested before the path and the phase, so destruction wins over driving and ramming.
    if (ram.ramValue == 0) {
        if (m_state != kDestroyed) {
            selectMotion("death");
            m_state = kDestroyed;
            m_removalTime = time + kRemovalDelay;
        }
        // Kept apart from the state: should the ram's value rise and fall to 0 again, the death
        // motion would be selected again, but sound and wreck would not be repeated.
        if (m_firstDeath) {
            m_firstDeath = false;
            stopLoop();
            if (Sound* sound = m_client->getSound()) {
                sound->playEvent3d(kDestroySound, soundPoint(ram.position()));
            }
            const anim::Vector4 map = ComponentSupport::worldToMap(m_client, owner()->transform().translation());
            Database::CollisionBox box;
            box.setFromDirection(ram.direction(), {map.x, map.z, 0.0f});
            const Database::Vector2 centre = box.getCentre();
            const float c = std::cos(box.heading());
            const float s = std::sin(box.heading());
            MessageTownViewEffectCreate::Placement placement;
            // A turn about the vertical, row by row, with the box's centre as the last row. A
            // heading of 0 gives c = 1 and s = 0, which leaves just the shift to the centre.
            placement.matrix = {c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, centre.x, 0.0f, centre.y, 1.0f};
            placement.point = {centre.x, centre.y};
            if (Core::MessageQueue* queue = m_client->getMessageQueue()) {
                queue->post(*Core::makeRef<MessageTownViewEffectCreate>(kWreckEffect, placement, kWreckLifetime,
                                                                        0xFFFFFFFFu, 0u));
            }
        }
        return;
    }
    if (ram.pendingPoints().empty()) {
        // At the gate the ram rams it while the assault lasts, and stands idle otherwise.
        if (m_siege->state() == kRammingPhase) {
            // Only the change into the state starts motion and loop; later steps at the gate leave
            // both running.
            if (m_state != kAttacking) {
                selectMotion("attack");
                m_state = kAttacking;
                startLoop(kAttacking);
            }
        } else if (m_state != kIdle) {
            selectMotion("idle");
            m_state = kIdle;
            stopLoop();
        }
        return;
    }
    if (m_state == kDriving) {
        // The loop was started at a fixed point, so while driving it is carried along to the ram's
        // position at each step.
        if (Sound* sound = m_client->getSound(); m_loop && sound != nullptr) {
            const Database::Vector2 at = ram.position();
            sound->lockEvents();
            m_loop->set3DAttributes({at.x, 0.0f, at.y, 0.0f}, {}, {0.0f, 1.0f, 0.0f, 0.0f});
            sound->unlockEvents();
        }
    } else {
        selectMotion("drive");
        m_state = kDriving;
        startLoop(kDriving);
    }
    // Remembered so that the comparison below can tell whether advancing used up a path point.
    const std::size_t pointsBefore = ram.pendingPoints().size();
    if (const Database::World* world = ComponentSupport::worldOf(m_client)) {
        // The ram advances by the world's time. The time passed to step() only sets the moment of
        // removal.
        ram.advanceTo(world->worldTime());
    }
    m_position = ComponentSupport::mapToWorld(m_client, {ram.position().x, 0.0f, ram.position().y, 0.0f});
    // The heading is taken anew only when the number of points has changed, say from 3 to 2; in
    // between, the ram keeps its direction.
    if (ram.pendingPoints().size() != pointsBefore) {
        m_heading = ComponentSupport::headingOf(ram.direction());
    }
    ComponentSupport::moveTo(owner(), m_position,
                             ComponentSupport::aboutVertical(m_heading) * ComponentSupport::about(1, 0, 0, m_roll) *
                                 ComponentSupport::about(0, 0, 1, m_pitch),
                             ComponentSupport::stepLength(m_client) * kGlideSteps);
}

} // namespace Client
