/*
 * Flies a siege tower's shot to the walker it was fired at and carries out the hit with its
 * sounds, effects and death motions. place() must come before the first time step: it sets the
 * start, the speed and the clock that step() goes on from. Each step then heads for where the
 * target stands now, and the one that arrives calls hit(), which asks for the object's removal.
 * Tower and target are looked up in the registry each time instead of being kept as pointers,
 * since either may vanish in flight. The siege's tower entry is told when the shot starts and when
 * it is done.
 */
#include "client/View/Object/TownProjectileComponent.h"

#include "client/ClientData.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Sound/Sound.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/TownSoldierComponent.h"
#include "components/Asset/Asset.h"
#include "components/EffectComponent.h"
#include "components/Object.h"
#include "database/Battles/TownBattle.h"
#include "database/Geometry/CollisionBox.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The turn that takes (0, 0, 1) onto the unit direction.
anim::Quaternion flightTurn(const anim::Vector4& d)
{
    // This is the cross product of (0, 0, 1) and d, the axis square to both. For d = (1, 0, 0) it
    // is (0, 1, 0), and the angle is acos(0), a quarter turn about the vertical.
    const anim::Vector4 axis{-d.y, d.x, 0.0f, 0.0f};
    // Along the z axis the cross product vanishes and gives no axis to turn about. Straight back
    // takes a half turn about x; straight ahead, or a zero direction, takes none.
    if (anim::length3(axis) == 0.0f) {
        return d.z < 0.0f ? ComponentSupport::about(1, 0, 0, kPi) : anim::Quaternion::identity();
    }
    // Rounding can leave a unit vector's z slightly beyond 1, for which acos would return NaN; the
    // clamp prevents that.
    float angle = std::acos(std::clamp(d.z, -1.0f, 1.0f));
    if (angle < 0.0f) {
        angle += 2.0f * kPi;
    }
    return anim::Quaternion::fromAxisAngle(axis, angle);
}

Database::Vector4 soundPoint(const anim::Vector4& point) { return {point.x, point.y, point.z, point.w}; }

} // namespace

TownProjectileComponent::TownProjectileComponent(Database::TownBattle* siege, std::uint16_t index, ClientData* client,
                                                 Objects* registry, std::uint32_t targetId)
    : LogicInterface(kClassName), m_client(client), m_siege(siege), m_index(index), m_registry(registry),
      m_targetId(targetId)
{
}

TownProjectileComponent::~TownProjectileComponent() = default;

void TownProjectileComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(MessageSimuTimeStep::kId);
}

Components::Object* TownProjectileComponent::towerObject() const
{
    // One index serves both the siege's defenders and its towers, so each list is checked against
    // its own size, here and in setShotState(). Null tells the caller that the tower is gone.
    if (m_registry == nullptr || m_siege == nullptr || m_index >= m_siege->defenders().size()) {
        return nullptr;
    }
    return m_registry->find(m_registry->serialOf(m_siege->defenders()[m_index].get()));
}

Components::Object* TownProjectileComponent::targetObject() const
{
    return m_registry != nullptr ? m_registry->find(m_targetId) : nullptr;
}

void TownProjectileComponent::setShotState(std::uint8_t state)
{
    if (m_siege != nullptr && m_index < m_siege->towers().size()) {
        m_siege->towers()[m_index].shotState = state;
    }
}

void TownProjectileComponent::place()
{
    if (m_client == nullptr || m_siege == nullptr || owner() == nullptr) {
        return;
    }
    // Set before the two ends are looked up, so the entry reads as in flight even if one of them
    // is missing. The first step then finds the gap and marks the shot done.
    setShotState(Database::TowerEntry::kShotInFlight);
    // The building's stage picks the ammunition. An index past the defenders gets kKinds, which
    // fails the range checks for sounds and crater.
    m_ammunition = m_index < m_siege->defenders().size()
                       ? Shared::DbAccess::buildingStage(m_siege->defenders()[m_index].get())
                       : static_cast<std::uint32_t>(kKinds);
    const Components::Object* tower = towerObject();
    const Components::Object* target = targetObject();
    if (tower == nullptr || target == nullptr) {
        return;
    }
    anim::Vector4 start = tower->transform().translation();
    // The muzzle height replaces the tower's own height, while the aim height below is added to
    // the target's.
    start.y = kMuzzleHeight;
    anim::Vector4 aim = target->transform().translation();
    aim.y += kAimHeight;
    const float distance = anim::length3(aim - start);
    // The speed is fixed here: a distance of 40 gives 80 units per second. It is not worked out
    // again, so a target that walks away makes the flight last longer.
    m_speed = distance / kFlightTime;
    // The first step measures its time from here, so the shot does not leap ahead by the time that
    // passed before its launch.
    m_lastTime = ComponentSupport::simulationTime(m_client);
    ComponentSupport::setPose(owner(), start, flightTurn(anim::normalised3(aim - start)));
    if (Sound* sound = m_client->getSound(); sound != nullptr && m_ammunition < kKinds) {
        sound->playEvent3d(kShotSounds[m_ammunition], soundPoint(ComponentSupport::worldToMap(m_client, start)));
    }
}

void TownProjectileComponent::onMessage(const Core::Message& message)
{
    const auto* step = dynamic_cast<const MessageSimuTimeStep*>(&message);
    // m_done keeps a shot that has arrived from hitting again while its object still waits to be
    // removed.
    if (step != nullptr && !m_done && m_client != nullptr && m_siege != nullptr && owner() != nullptr &&
        m_siege->town() != nullptr) {
        this->step(step->seconds());
    }
}

void TownProjectileComponent::step(float time)
{
    const Components::Object* target = targetObject();
    if (towerObject() == nullptr || target == nullptr) {
        m_done = true;
        setShotState(Database::TowerEntry::kShotDone);
        return;
    }
    anim::Vector4 aim = target->transform().translation();
    aim.y += kAimHeight;
    const anim::Vector4 here = owner()->transform().translation();
    anim::Vector4 d = aim - here;
    float r = anim::length3(d);
    // A shot exactly on its target has no direction. Skipping the division leaves d at zero, and
    // flightTurn() answers that with no turn.
    if (r != 0.0f) {
        d = d * (1.0f / r);
    }
    float move = 0.0f;
    // A time that has not moved on gives a move of 0, but the arrival test below still runs.
    if (time > m_lastTime) {
        // The move is capped at the distance left, so the shot cannot overshoot. At speed 80, a
        // step of 0.05 seconds covers 4 units, but only 3 if the target is 3 away.
        move = std::min((time - m_lastTime) * m_speed, r);
        m_lastTime = time;
    }
    anim::Vector4 next = here + d * move;
    // Only x, y and z are meant to change, so w is put back after the sum.
    next.w = here.w;
    // What is left after the move decides, so that rounding in the way flown so far cannot hold
    // the hit back by a step.
    if (r - move < kArrival) {
        // With 4.5 units to go and a move of 4, the 0.5 left is below kArrival and the shot hits
        // in this step.
        m_done = true;
        hit(next);
    }
    // This also runs after hit(), so the removal requested there must not destroy the owner at
    // once. The glide is a little longer than a step, which keeps the shot moving until the next
    // one.
    ComponentSupport::moveTo(owner(), next, flightTurn(d), ComponentSupport::stepLength(m_client) * kGlideSteps);
}

void TownProjectileComponent::hit(const anim::Vector4& at)
{
    Sound* sound = m_client->getSound();
    const char* hitSound = m_ammunition < kKinds ? kHitSounds[m_ammunition] : nullptr;
    if (sound != nullptr && hitSound != nullptr) {
        sound->playEvent3d(hitSound, soundPoint(ComponentSupport::worldToMap(m_client, at)));
    }
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(m_client);
    // The rules are indexed by ammunition, hence the size check. Without rules the shot counts as
    // one for a single target.
    const bool area = rules != nullptr && m_ammunition < rules->townBattle.units.size() &&
                      rules->townBattle.units[m_ammunition].area != 0;
    std::vector<Components::Object*> victims;
    if (area) {
        // An area shot goes through all the siege's soldiers without a distance test. Those other
        // than the target are only checked for death below. Soldiers without an object in the
        // registry are passed over.
        for (const Database::TownSoldier& soldier : m_siege->soldiers()) {
            if (Components::Object* object = m_registry->find(m_registry->serialOf(&soldier))) {
                victims.push_back(object);
            }
        }
    } else if (Components::Object* object = targetObject()) {
        victims.push_back(object);
    }
    for (Components::Object* victim : victims) {
        const anim::Vector4 map = ComponentSupport::worldToMap(m_client, victim->transform().translation());
        // The effects belong to the walker shot at; the other victims of an area shot get none.
        if (victim->id() == m_targetId) {
            Database::CollisionBox box;
            box.setFromPoseDefault({map.x, map.z, 0.0f});
            m_registry->createTownViewEffect(kHitEffect, box, kHitEffectLifetime, 0xFFFFFFFFu);
            if (sound != nullptr && hitSound != nullptr) {
                sound->playEvent3d(hitSound, soundPoint(map));
            }
            // Of the six kinds, 4 and 5 pass this test.
            if (m_ammunition >= kFirstHeavyKind && m_ammunition < kKinds) {
                m_registry->createTownViewEffect(kCraterEffect, box, kCraterLifetime, 0xFFFFFFFFu);
                if (auto* effects = ObjectLookup::componentOf<Components::EffectInterface>(
                        owner(), Components::EffectInterface::kInterfaceName)) {
                    Components::EffectInterface::Parameters trigger;
                    trigger.position = {0.0f, 0.0f, 0.0f, 1.0f};
                    trigger.direction = {0.0f, 1.0f, 0.0f, 0.0f};
                    trigger.factor = 0.0f;
                    trigger.count = -1;
                    effects->playEffectAt(Components::internName(kGroundHitEffect), true, trigger);
                }
            }
        }
        auto* logic = LogicInterface::of(victim);
        // The type check must come before the cast, as a victim may carry another kind of logic or
        // none.
        if (logic != nullptr && logic->logicType() == kTownSoldier) {
            auto* soldier = static_cast<TownSoldierComponent*>(logic);
            // No damage is dealt here. The siege's data decides who is dead, and the shot only
            // starts the death motion for it. The index is checked first because the list may be
            // shorter than it was when the component was made.
            if (soldier->index() < m_siege->soldiers().size() &&
                m_siege->soldiers()[soldier->index()].furtherByte == TownSoldierComponent::kDeadState) {
                soldier->setWantedMotion(TownSoldierComponent::kDeath);
            }
        }
    }
    // The siege and its walkers live on: only the shot's object goes.
    ComponentSupport::requestRemoval(m_client, owner());
    setShotState(Database::TowerEntry::kShotDone);
}

} // namespace Client
