/*
 * Shows one entry of a siege's soldier list as an animated object in the town. A simulation step
 * first brings the motion and the sword sound in line with what is wanted, then reads the entry's
 * hit points and path and glides the object to the new spot. A death noticed in one step therefore
 * reaches the puppeteer in a later one. Clearing m_client ends the work: messages that come after
 * it are ignored.
 */
#include "client/View/Object/TownSoldierComponent.h"

#include "client/ClientData.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Sound/Sound.h"
#include "client/View/Object/ComponentSupport.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "database/Battles/TownBattle.h"
#include "database/World/World.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "sound/EventSystem/Event.h"

namespace Client {

namespace {

constexpr const char* kColourName = "g_selectionColor";

Database::Vector4 soundPoint(const anim::Vector4& point) { return {point.x, point.y, point.z, point.w}; }

} // namespace

TownSoldierComponent::TownSoldierComponent(const anim::Vector4& position, Database::TownBattle* siege,
                                           std::uint16_t index, float heading, ClientData* client)
    : LogicInterface(kClassName), m_siege(siege), m_index(index), m_client(client), m_position(position),
      m_mapPosition(position), m_heading(heading)
{
}

TownSoldierComponent::~TownSoldierComponent() = default;

void TownSoldierComponent::setPuppeteer(Components::PuppeteerInterface* puppeteer) { m_puppeteer = puppeteer; }

void TownSoldierComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(MessageSimuTimeStep::kId);
    ids.push_back(Components::MsgMotionInfo<5>::idFor(owner() != nullptr ? owner()->messageNumber() : 0));
}

// Works from m_mapPosition because m_position holds world coordinates after the first call, and
// converting those again would shift the soldier.
void TownSoldierComponent::place()
{
    if (m_client == nullptr || owner() == nullptr) {
        return;
    }
    m_position = ComponentSupport::mapToWorld(m_client, m_mapPosition);
    ComponentSupport::setPose(owner(), m_position, ComponentSupport::aboutVertical(m_heading));
    // The palette value 0: the soldiers wear their own colours.
    Components::RenderableInterface* renderable = ComponentSupport::renderableOf(owner());
    if (renderable == nullptr) {
        return;
    }
    const char* name = Components::internName(kColourName);
    for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
        Render::Unit* unit = renderable->unit(i);
        if (unit == nullptr || unit->stateSet() == nullptr) {
            continue;
        }
        // An existing parameter keeps its x, y and z and only loses its w; a unit without one gets
        // white with w at 0.
        if (auto* colour = dynamic_cast<Render::VectorParameter*>(unit->stateSet()->find(name))) {
            Render::Vector4 value = colour->getValue();
            value.w = 0.0f;
            colour->setValue(value);
        } else {
            unit->stateSet()->add(
                Core::makeRef<Render::VectorParameter>(name, Render::Vector4{1.0f, 1.0f, 1.0f, 0.0f}).get());
        }
    }
}

// The sound must be stopped first, as it is reached through m_client. Clearing m_client last also
// keeps a second removal request from being sent.
void TownSoldierComponent::handOver()
{
    if (m_swordSound) {
        if (Sound* sound = m_client->getSound()) {
            sound->stopEvent(m_swordSound.get());
        }
        m_swordSound.reset();
    }
    ComponentSupport::requestRemoval(m_client, owner());
    m_client = nullptr;
}

void TownSoldierComponent::onMessage(const Core::Message& message)
{
    if (m_client == nullptr || !m_siege || owner() == nullptr) {
        return;
    }
    if (const auto* step = dynamic_cast<const MessageSimuTimeStep*>(&message)) {
        this->step(step->seconds());
    } else if (message.id() == Components::MsgMotionInfo<5>::idFor(owner()->messageNumber()) &&
               m_currentMotion == kDeath) {
        // The owner's motion event counts as the end of the soldier only while the death motion is
        // the one shown; during other motions it is ignored.
        handOver();
    }
}

void TownSoldierComponent::selectWanted()
{
    if (m_wantedMotion == m_currentMotion || !m_puppeteer) {
        return;
    }
    // Numbers outside the enum would index past kMotionNames. They leave the shown motion alone
    // and only silence the fight.
    if (m_wantedMotion < kIdle || m_wantedMotion > kDeath) {
        m_soundStateWanted = 0;
        return;
    }
    const std::int32_t motion = m_puppeteer->findMotion(kMotionNames[static_cast<std::size_t>(m_wantedMotion)]);
    // m_currentMotion stays unchanged here, so the search is repeated on the next step.
    if (motion == -1) {
        return;
    }
    m_puppeteer->selectMotion(motion);
    m_currentMotion = m_wantedMotion;
    m_soundStateWanted = m_currentMotion == kAttack ? 1 : 0;
    if (m_currentMotion == kDeath) {
        if (Sound* sound = m_client->getSound()) {
            // m_groundPoint is still the spot from the previous step, since step() updates it
            // after this call.
            sound->playEvent3d(kDeathSound, soundPoint(m_groundPoint));
        }
    }
}

void TownSoldierComponent::step(float time)
{
    m_now = time;
    // The entry is looked up by index on every step, so a list that has become too short ends the
    // component before the access below.
    if (m_siege->town() == nullptr || m_index >= m_siege->soldiers().size()) {
        handOver();
        return;
    }
    selectWanted();
    // Acts on changes only, so a long fight starts the sword sound once. The event is kept in
    // m_swordSound so that it can be stopped later.
    if (m_soundStateWanted != m_soundStateSeen) {
        Sound* sound = m_client->getSound();
        if (m_soundStateWanted == 1) {
            if (!m_swordSound && sound != nullptr) {
                sound->playEvent3d(kFightSound, soundPoint(m_groundPoint), &m_swordSound);
            }
        } else {
            if (m_swordSound && sound != nullptr) {
                sound->stopEvent(m_swordSound.get());
            }
            m_swordSound.reset();
        }
        m_soundStateSeen = m_soundStateWanted;
    }

    Database::TownSoldier& soldier = m_siege->soldiers()[m_index];
    // The first step without hit points only notes the time. A soldier that falls at 10.0 still
    // stands at 11.0, because the delay must be exceeded; a step at 11.2 asks for the death
    // motion, and selectWanted() starts it one step later. Meanwhile the path is not advanced.
    if (soldier.hitPoints <= 0.0f) {
        if (m_firstDeath) {
            m_firstDeath = false;
            m_deathTime = m_now;
        } else if (m_now - m_deathTime > kDeathDelay && m_currentMotion != kDeath) {
            m_wantedMotion = kDeath;
        }
    } else if (!soldier.pendingPoints().empty()) {
        if (const Database::World* world = ComponentSupport::worldOf(m_client)) {
            soldier.advanceTo(world->worldTime());
        }
    }
    // A soldier without points left stands at the end of its path already.
    m_groundPoint = {soldier.position().x, 0.0f, soldier.position().y, 0.0f};
    m_position = ComponentSupport::mapToWorld(m_client, m_groundPoint);
    m_heading = ComponentSupport::headingOf(soldier.direction());
    // The glide lasts a little longer than one step, 0.22 for a step of 0.2, so the object is
    // still under way when the next target arrives.
    ComponentSupport::moveTo(owner(), m_position, ComponentSupport::aboutVertical(m_heading),
                             ComponentSupport::stepLength(m_client) * kGlideSteps);
}

} // namespace Client
