/*
 * Animates a town building's object from its record, on three messages. The simulation step
 * updates colour, burning and smoke, or the battle fire of a wall piece; the timer advances worker
 * animations, the gate and a wall piece's screen position; the removal message lets the next
 * animation follow the last. place must run first, since it sets the pose and arms the animations.
 * Negative values of some members mark counts and times not yet taken.
 */
#include "client/View/Object/BuildingComponent.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/Object/ColorInterface.h"
#include "client/View/ViewMgr.h"
#include "client/MessageTownAnimationCreate.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Sound/Sound.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/TownObjects.h"
#include "components/EffectComponent.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/EffectSystem.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/MT19937.h"
#include "database/Battles/TownBattle.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Office.h"
#include "database/World/World.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingState.h"
#include "client/Simulation/Simulation.h"
#include "sound/EventSystem/Event.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Client {

namespace {

constexpr std::uint8_t kFirstCycling = 1;
constexpr std::uint8_t kLastProduction = 18;
constexpr std::uint8_t kSmokesLikeProduction = 47;
constexpr std::uint8_t kFirstWallPiece = 42;
constexpr std::uint8_t kLastWallPiece = 45;
constexpr std::uint32_t kGateBroken = 4;
constexpr float kGateRaised = 6.0f;
constexpr float kEffectSeconds = 2.0f;
constexpr float kChainProbability = 0.25f;
constexpr std::int32_t kForever = 2147483647;
constexpr float kScreenPointHeight = 25.0f;
constexpr const char* kWeatherParameter = "g_weatherData";

bool isWallPiece(std::uint8_t type) { return type >= kFirstWallPiece && type <= kLastWallPiece; }
bool playsForever(std::uint8_t type)
{
    return type == Database::BuildingType::kTownMarketStand || type == Database::BuildingType::kTraderHousing;
}

Components::EffectInterface* effectsOf(const Components::Object* object)
{
    if (object == nullptr) {
        return nullptr;
    }
    return dynamic_cast<Components::EffectInterface*>(
        object->findInterface(Components::internName(Components::EffectInterface::kInterfaceName)));
}

Database::TownBattle* battleOf(const Database::Building* building)
{
    return building != nullptr && building->town ? building->town->townBattle.get() : nullptr;
}

// The building's footprint as the town view's effects take it: turned by the heading and
// standing at the first corner.
MessageTownViewEffectCreate::Placement effectPlacement(const Database::CollisionBox& box)
{
    const Database::Vector2 at = box.corner(0).point;
    const float c = std::cos(box.heading());
    const float s = std::sin(box.heading());
    MessageTownViewEffectCreate::Placement placement;
    // The rows follow one another, with the translation in the last four numbers and map y going
    // into z. Heading 0 gives no turn; π/2 gives c = 0 and s = 1, so the first row is (0, 0, −1,
    // 0) and the third (1, 0, 0, 0).
    placement.matrix = {c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, at.x, 0.0f, at.y, 1.0f};
    placement.point = {at.x, at.y};
    return placement;
}

} // namespace

BuildingComponent::BuildingComponent(Database::Building* record, ClientData* client)
    : LogicInterface("BuildingComponent"), m_record(record), m_client(client)
{
    const ClientConfig* config = client != nullptr ? client->getClientConfig() : nullptr;
    if (config != nullptr && config->data.contextParameters) {
        m_weather = dynamic_cast<Render::VectorDataParameter*>(
            config->data.contextParameters->find(Components::internName(kWeatherParameter)));
    }
    // A wall or tower piece burns by how much of its stage's strength it has lost.
    if (record != nullptr && isWallPiece(record->type)) {
        const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
        const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
        // The stage is checked against the table's size before it becomes an index, and only a
        // positive strength is taken over, because updateFire divides by m_fullStrength.
        const std::uint32_t stage = Shared::DbAccess::buildingStage(record);
        if (rules != nullptr && stage < Shared::TownBattleData::kUnits && rules->townBattle.units[stage].strength > 0) {
            m_fullStrength = static_cast<float>(rules->townBattle.units[stage].strength);
        }
    }
}

BuildingComponent::~BuildingComponent()
{
    stopLoopSound();
    if (m_burnEffect) {
        m_burnEffect->attach(nullptr, nullptr);
    }
    if (m_burnMesh) {
        m_burnMesh->attach(nullptr, nullptr);
    }
}

void BuildingComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(MessageSimuTimeStep::kId);
    ids.push_back(ObjectMessage::kRemovedId);
    ids.push_back(Components::MsgTimer::kId);
}

// Takes one number from the client's generator, so a call moves the sequence on for its other
// users too. Without a generator the result is 0, which makes random return 0 and list picks take
// the first entry.
std::uint32_t BuildingComponent::draw()
{
    Core::MT19937* generator = m_client != nullptr ? m_client->getRandom() : nullptr;
    return generator != nullptr ? generator->nextUInt32() : 0u;
}

// Scales by 2^−32: 0x40000000 gives 0.25. The range includes 1, because 0xFFFFFFFF lies so near it
// that the float rounds up.
float BuildingComponent::random() { return static_cast<float>(static_cast<double>(draw()) * 0x1p-32); }

void BuildingComponent::place()
{
    if (m_record == nullptr || owner() == nullptr) {
        return;
    }
    const Database::Vector2 at = m_record->plot.corner(0).point;
    const anim::Vector4 world = ComponentSupport::mapToWorld(m_client, {at.x, 0.0f, at.y, 0.0f});
    ComponentSupport::setPose(owner(), world, ComponentSupport::aboutVertical(m_record->plot.heading()));

    // About three in ten market stands get animations, trader housing gets none and other types
    // do. The choice holds until the next place, unless updateAnimations finds nothing to play and
    // switches them off.
    m_animationsOn = true;
    if (m_record->type == Database::BuildingType::kTownMarketStand) {
        m_animationsOn = random() < 0.3f;
    } else if (m_record->type == Database::BuildingType::kTraderHousing) {
        m_animationsOn = false;
    }
    // With no group running, the timer may start the first animation once m_nextTime has passed,
    // at most 0.5 from now; the random part spreads the starts of buildings placed together.
    m_runningGroup = 0;
    m_animationId = 0;
    m_nextTime = ComponentSupport::simulationTime(m_client) + 0.5f * random();
}

void BuildingComponent::onMessage(const Core::Message& message)
{
    // The update methods dereference the record and the owner without a check of their own, so a
    // message may pass here only when both exist.
    if (m_record == nullptr || !m_record->town || owner() == nullptr) {
        return;
    }
    const std::uint8_t type = m_record->type;
    if (message.id() == MessageSimuTimeStep::kId) {
        if (isWallPiece(type)) {
            updateFire();
        } else {
            if (type >= kFirstCycling && type <= kLastProduction) {
                updateColour();
            }
            updateBurning();
            updateSmoke();
        }
    } else if (message.id() == Components::MsgTimer::kId) {
        updateAnimations(false);
        if (type == Database::BuildingType::kDefenseGate) {
            updateGate();
        } else if (isWallPiece(type)) {
            updateScreenPosition();
        }
    } else if (message.id() == ObjectMessage::kRemovedId) {
        // The running animation has gone, on its own account or because its asset was missing:
        // the next one follows, or a pause.
        if (m_animationId != 0 && static_cast<const ObjectMessage&>(message).value == m_animationId) {
            // Cleared first, so that a building found inactive does not later ask for the removal
            // of an object already gone.
            m_animationId = 0;
            updateAnimations(true);
        }
    }
}

void BuildingComponent::stopLoopSound()
{
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    if (m_loopSound && sound != nullptr) {
        sound->lockEvents();
        sound->stopEvent(m_loopSound.get());
        sound->unlockEvents();
    }
    m_loopSound.reset();
}

// The handle is filled through the pointer to m_loopSound, and stopLoopSound needs it later.
// Callers start a loop only while the handle is empty; a second start would overwrite it and the
// first loop could no longer be stopped through it.
void BuildingComponent::startLoopSound(const char* path, float x, float y, float z)
{
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    if (sound != nullptr) {
        sound->playEvent3d(path, {x, y, z, 0.0f}, &m_loopSound);
    }
}

void BuildingComponent::postEffect()
{
    Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr;
    if (queue != nullptr) {
        queue->post(*Core::makeRef<MessageTownViewEffectCreate>(0u, effectPlacement(m_record->plot), kEffectSeconds,
                                                                owner()->id(), m_record->type));
    }
}

// The members are set only after each step has succeeded, so a failure leaves m_burnEffect empty
// and updateBurning tries again at the next simulation step. The locator set is created from the
// mesh under the asset's name before the effect component, which is given the same name and mesh.
void BuildingComponent::createBurnEffect()
{
    Render::Device* device = m_client != nullptr ? m_client->getDevice() : nullptr;
    Components::AssetDatabase* assets = m_client != nullptr ? m_client->getAssetDatabase() : nullptr;
    Components::EffectSystem* effects = m_client != nullptr ? m_client->getEffectSystem() : nullptr;
    if (assets == nullptr || effects == nullptr) {
        return;
    }
    const Core::RefPtr<Components::Asset> asset = assets->asset("burn3x3");
    if (!asset || asset->meshGroups.empty() || asset->meshGroups.front().meshes.empty()) {
        return;
    }
    const auto mesh = Components::createRenderMeshComponent(asset->meshGroups.front(), device);
    if (!mesh) {
        return;
    }
    mesh->attach(owner(), owner()->queue());
    effects->createLocatorSet(asset->name(), *mesh);
    const auto effect =
        Core::makeRef<Components::EffectComponent>(device, *effects, *assets, mesh.get(), asset->name());
    effect->attach(owner(), owner()->queue());
    m_burnMesh = Core::RefPtr<Components::Component>(mesh.get());
    m_burnEffect = Core::RefPtr<Components::EffectInterface>(effect.get());
}

float BuildingComponent::weather() const { return m_weather ? m_weather->getValue().x : 0.0f; }

// Runs a ramp from 0 to 1, a plateau at 1 and a rest at 0. hold is counted from the start of the
// cycle, so the rest lasts rise steps. For id 32, d is 0, rise 1280 and hold 5120, a cycle of
// 6400: an age of 640 gives 0.5, 3000 gives 1 and 6000 gives 0. For d = 15 the cycle is 1760 +
// 6140 = 7900. The unsigned subtraction still gives the right age after the step counter has
// wrapped.
float BuildingComponent::cycleValue(std::uint32_t recordId, std::uint32_t step, std::uint32_t placementStep)
{
    const std::uint32_t d = recordId % 16u;
    const std::uint32_t rise = (d + 40u) * 32u;
    const std::uint32_t hold = 5120u + 68u * d;
    const std::uint32_t c = (step - placementStep) % (rise + hold);
    if (c < rise) {
        return static_cast<float>(c) / static_cast<float>(rise);
    }
    return c < hold ? 1.0f : 0.0f;
}

void BuildingComponent::updateColour()
{
    // Every production type cycles: the data set has no per-type switch for it.
    if (m_record->construction) {
        return;
    }
    // The value stays 0 while byteC is set, the same byte that starts the fire in updateBurning. A
    // building under construction has already returned and keeps its last colour.
    float value = 0.0f;
    if (m_record->byteC() == 0) {
        // Under weather the workshops rest.
        const float daylight = m_weather && m_weather->getValue().x > 0.0f ? 0.0f : 1.0f;
        const Database::World* world = ComponentSupport::worldOf(m_client);
        const std::uint32_t step = world != nullptr ? world->worldTime() : 0u;
        // The building's value is the world step at which it was placed.
        value = std::clamp(cycleValue(m_record->id(), step, m_record->valueA) * daylight, 0.0f, 1.0f);
    }
    m_paletteValue = value;
    auto* colour = dynamic_cast<ColorInterface*>(
        owner()->findInterface(Components::internName(ColorInterface::kInterfaceName)));
    if (colour != nullptr) {
        colour->setPaletteValue(value);
    }
}

void BuildingComponent::updateScreenPosition()
{
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (views == nullptr || proxies == nullptr) {
        return;
    }
    // The point is the mean of the four corners: (0, 0), (4, 0), (4, 2) and (0, 2) give x 2 and z
    // 1, at the fixed height.
    Database::Vector2 centre{0.0f, 0.0f};
    for (std::uint32_t i = 0; i < 4; ++i) {
        centre.x += m_record->plot.corner(i).point.x;
        centre.y += m_record->plot.corner(i).point.y;
    }
    const Render::Vector4 map{centre.x / 4.0f, kScreenPointHeight, centre.y / 4.0f, 0.0f};
    Render::Vector4 world = map;
    views->mapToWorld(map, world);
    Render::Vector4 screen = world;
    if (views->projectToScreen(world, screen)) {
        proxies->building().setScreenPosition(m_record->id(), screen);
    }
}

// m_burnOn remembers what the emitters were last told, so they are switched just when the state
// changes. The effect is made at the first fire and kept for later ones; only its emitters stop.
void BuildingComponent::updateBurning()
{
    if (m_record->byteC() > 0) {
        if (!m_burnEffect) {
            createBurnEffect();
        }
        if (m_burnEffect && !m_burnOn) {
            m_burnEffect->setEffectEmitting("buildingfire", true);
            m_burnEffect->setEffectEmitting("buildingsmoke", true);
            m_burnOn = true;
        }
    } else if (m_burnEffect && m_burnOn) {
        m_burnEffect->setEffectEmitting("buildingfire", false);
        m_burnEffect->setEffectEmitting("buildingsmoke", false);
        m_burnOn = false;
    }
}

void BuildingComponent::updateSmoke()
{
    Components::EffectInterface* effects = effectsOf(owner());
    // A negative m_counted marks the emitters as uncounted. The count is taken once, so effects
    // that appear on the object later do not change it.
    if (m_counted < 0.0f) {
        m_counted = 0.0f;
        m_smokeEmitters = effects != nullptr ? effects->emitterCount("smoke", false) : 0;
    }
    if (m_smokeEmitters < 1) {
        return;
    }
    const std::uint8_t type = m_record->type;
    std::int32_t k = 0;
    if (m_record->byteC() == 0 && !m_record->construction) {
        if (type <= kLastProduction || type == kSmokesLikeProduction) {
            k = m_smokeEmitters;
        } else if (type == Database::BuildingType::kTraderHousing) {
            // A jitter fixed per building, from its object's serial, so that the houses of one
            // street do not all smoke alike.
            const float jitter = static_cast<float>((owner()->id() >> 9) & 0xFFu) / 128.0f - 1.0f;
            const float weather = this->weather();
            // With weather 0 this gives one emitter for a jitter of about 0.01 or more and none
            // below. With weather 1, four emitters and jitter 0 it is (0 + 4 + 1.49) / 1.5 = 3.66,
            // cut to 3; jitter −1 gives 2.99, cut to 2.
            k = std::clamp(static_cast<std::int32_t>(std::trunc(
                               (jitter + weather * static_cast<float>(m_smokeEmitters) + 1.49f) / 1.5f)),
                           0, m_smokeEmitters);
        }
    }
    // A building on fire or under construction arrives here with k at 0 and so stops smoking.
    if (k != m_activeSmoke) {
        if (effects != nullptr) {
            effects->setActiveEmitters("smoke", k);
        }
        m_activeSmoke = k;
    }
}

void BuildingComponent::updateFire()
{
    Database::TownBattle* battle = battleOf(m_record);
    Components::EffectInterface* effects = effectsOf(owner());
    // Without a battle the piece returns to its uncounted state, once: m_emitters at −1 skips this
    // branch until another battle has been seen, and makes that battle count the emitters afresh.
    if (battle == nullptr) {
        if (m_emitters >= 0) {
            if (effects != nullptr) {
                effects->setAllEmitting(false);
            }
            stopLoopSound();
            m_towerState = 0;
            m_emitters = -1;
            m_firesmokeEmitters = 0;
            m_fireEmitters = 0;
        }
        return;
    }
    const Database::RecordArray<Database::Building>& defenders = battle->defenders();
    // defenders and towers run in parallel: the record's position in the first list picks its
    // strength and order in the second. A piece missing from either list is left as it is.
    std::size_t index = 0;
    while (index < defenders.size() && defenders[index].get() != m_record) {
        ++index;
    }
    if (index >= defenders.size() || index >= battle->towers().size()) {
        return;
    }
    const float strength = battle->towers()[index].realA;
    if (m_emitters < 0) {
        m_firesmokeEmitters =
            static_cast<std::uint16_t>(effects != nullptr ? effects->emitterCount("firesmoke", true) : 0);
        m_fireEmitters = static_cast<std::uint16_t>(effects != nullptr ? effects->emitterCount("fire", true) : 0);
        m_emitters = 0;
    }
    const std::int32_t total = m_firesmokeEmitters + m_fireEmitters;
    // The strength is the host's: kept within the piece's emitters before it becomes a count.
    const float lost = std::clamp((1.0f - strength / m_fullStrength) * static_cast<float>(total), 0.0f,
                                  static_cast<float>(total));
    // A NaN passes through the clamp, and converting one to an integer is undefined, so it counts
    // as no damage.
    const auto burning = static_cast<std::int32_t>(std::isnan(lost) ? 0.0f : std::trunc(lost));
    if (burning != m_emitters) {
        m_emitters = burning;
        // The firesmoke emitters are used up first and the fire ones take the rest. With full
        // strength 200, strength 50 and four emitters of each kind, 0.75 × 8 = 6 burn: four
        // firesmoke and two fire. The loop sound starts with this second stage.
        if (m_firesmokeEmitters < burning) {
            if (effects != nullptr) {
                effects->setActiveEmitters("firesmoke", m_firesmokeEmitters);
                effects->setActiveEmitters("fire", burning - m_firesmokeEmitters);
            }
            if (!m_loopSound) {
                const anim::Vector4 at = ComponentSupport::worldToMap(m_client, owner()->transform().translation());
                startLoopSound(kFireLoopSound, at.x, at.y, at.z);
            }
        } else if (effects != nullptr) {
            effects->setActiveEmitters("firesmoke", burning);
        }
    }
    // The tower flag: the piece has a volley ordered.
    const bool flagged = battle->towers()[index].orderByte != 0;
    // m_towerState is 0 with no order, 1 once the order has been signalled and 2 once the strength
    // is gone. Each change acts once: the effect on entering 2, the signal on entering 1. State 2
    // is left only through the reset when the battle is gone.
    if (m_towerState != 2 && strength <= 0.0f) {
        m_towerState = 2;
        postEffect();
    } else if (m_towerState == 0 && flagged) {
        if (const GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
            signals->send(GuiSignalId::TowerFlag, 0, static_cast<std::int32_t>(m_record->id()), 0);
        }
        m_towerState = 1;
    } else if (m_towerState == 1 && !flagged) {
        m_towerState = 0;
    }
}

void BuildingComponent::updateGate()
{
    const float now = ComponentSupport::simulationTime(m_client);
    const Database::TownBattle* battle = battleOf(m_record);
    const Database::Vector2 at = m_record->plot.corner(0).point;
    // The first update takes the gate's position without moving it: down at 0 while a battle has
    // not reached kGateBroken, up at 1 otherwise.
    if (m_startTime < 0.0f) {
        m_startTime = now;
        m_lift = battle != nullptr && battle->state() < kGateBroken ? 0.0f : 1.0f;
        m_direction = 0.0f;
        updateGateLift();
        return;
    }
    if (battle != nullptr && battle->state() == kGateBroken) {
        // Lift 1 also serves as the mark that the break has been shown, so the sound and the
        // effect do not repeat at the next timer.
        if (m_lift < 1.0f) {
            m_lift = 1.0f;
            m_direction = 0.0f;
            updateGateLift();
            if (Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr) {
                sound->playEvent3d(kGateBrokenSound, {at.x, 0.0f, at.y, 0.0f});
            }
            postEffect();
            stopLoopSound();
        }
    } else if (battle != nullptr && battle->state() < kGateBroken) {
        if (m_lift > 0.0f) {
            // m_direction is a code, not a sign: the step below uses 1.5 − m_direction, so 2.5
            // gives −1 and lowers the gate, 0.5 gives +1 and raises it, and 0 means at rest.
            m_direction = 2.5f;
        }
    } else if (m_lift < 1.0f) {
        m_direction = 0.5f;
    }
    if (!(m_direction > 0.0f)) {
        return;
    }
    // The step grows with the time since the gate's first update, as the gate has always moved.
    m_lift += (now - m_startTime) * (1.5f - m_direction) * 0.0001f;
    // With 100 of simulation time since the first update, one timer moves the lift by 0.01, or
    // 0.06 in height. Either end stop clears the direction, which ends the loop sound below.
    if (m_lift > 1.0f) {
        m_lift = 1.0f;
        m_direction = 0.0f;
    } else if (m_lift < 0.0f) {
        m_lift = 0.0f;
        m_direction = 0.0f;
    }
    if (m_direction == 0.0f) {
        stopLoopSound();
    } else if (!m_loopSound) {
        startLoopSound(kGateLoopSound, at.x, 0.0f, at.y);
    }
    updateGateLift();
}

// Writes the lift into the vertical translation, element 13, of the node base_0: lift 0.5 gives 3.
// Names are compared by address, which works only between interned strings. Without a renderable
// or that node nothing moves.
void BuildingComponent::updateGateLift()
{
    Components::RenderableInterface* renderable = ComponentSupport::renderableOf(owner());
    if (renderable == nullptr) {
        return;
    }
    const char* name = Components::internName("base_0");
    for (std::uint32_t i = 0; i < renderable->nodeCount(); ++i) {
        if (renderable->nodeName(i) == name) {
            kit::Matrix4 matrix = renderable->nodeMatrix(i);
            matrix[13] = m_lift * kGateRaised;
            renderable->setNodeMatrix(i, matrix);
            return;
        }
    }
}

bool BuildingComponent::animationsActive() const
{
    if (m_record->construction) {
        return false;
    }
    const Database::TownBattle* battle = battleOf(m_record);
    if (m_record->type < Database::BuildingType::kTownMarketStand) {
        // A battle that has not reached kGateBroken stills buildings that are not on a street,
        // before the office is asked. Among the office's slots the first one matching the type
        // decides, and zero workers there stop the animations.
        if (battle != nullptr && battle->state() < kGateBroken && !m_record->onStreet()) {
            return false;
        }
        // A production building works while its office's slot of its type has workers; one its
        // office does not list works on its own account.
        if (const Database::Office* office = m_record->office.get()) {
            const Database::OfficeSettings& slots = office->settings;
            for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                if (slots.slotGood[slot] == m_record->type) {
                    return slots.worker[slot] > 0;
                }
            }
        }
        return true;
    }
    if (m_record->type == Database::BuildingType::kDefenseGate) {
        return battle == nullptr;
    }
    return true;
}

// Called with false by the timer and with true when the running animation has gone. Without a
// trigger it starts nothing, unless the set time has passed with no group running; otherwise it
// only asks for the removal of an animation whose building has become inactive.
void BuildingComponent::updateAnimations(bool trigger)
{
    if (!m_animationsOn) {
        return;
    }
    const float now = ComponentSupport::simulationTime(m_client);
    if (m_runningGroup == 0 && now > m_nextTime) {
        m_nextTime = kNever;
        trigger = true;
    }
    const bool active = animationsActive();
    if (!trigger) {
        if (!active && m_animationId != 0) {
            if (Core::MessageQueue* queue = m_client->getMessageQueue()) {
                queue->post(*Core::makeRef<ObjectMessage>(m_animationId, ObjectMessage::kRemoveRequest));
            }
            // With the id forgotten, the removal that follows is no trigger in onMessage.
            m_animationId = 0;
        }
        return;
    }
    if (!active) {
        return;
    }
    // The set index is the host's: one past the configured sets is no set.
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    const std::vector<WorkerAnimation>* set = nullptr;
    if (config != nullptr && m_record->type < 51 && m_record->type < config->data.buildingAnimations.size()) {
        const auto& sets = config->data.buildingAnimations[m_record->type];
        const std::size_t index = m_record->renter();
        if (index < sets.size()) {
            set = &sets[index];
        }
    }
    if (set == nullptr || set->empty()) {
        m_animationsOn = false;
        return;
    }
    // Worker kinds 1 to 4 go to groups 0 to 3; other kinds are dropped, since they would index
    // past the array. An entry counts when its region is the town's, and a region of 8 or more
    // fits every town.
    std::array<std::vector<const WorkerAnimation*>, 4> groups;
    const Database::Town* town = m_record->town.get();
    for (const WorkerAnimation& entry : *set) {
        if (entry.workerKind < 1 || entry.workerKind > groups.size()) {
            continue;
        }
        if (town == nullptr || entry.region == town->region || entry.region >= 8) {
            groups[entry.workerKind - 1].push_back(&entry);
        }
    }
    std::vector<std::int32_t> filled;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].empty()) {
            // Kinds are stored, not indices, so that 0 can stand for no group in m_runningGroup.
            filled.push_back(static_cast<std::int32_t>(g + 1));
        }
    }
    if (filled.empty()) {
        m_animationsOn = false;
        return;
    }
    // After an animation there is a chance of one in four of a pause of 3 to 6; otherwise the next
    // follows at once, so an undisturbed run averages four animations. The test of m_runningGroup
    // spares the first one after a pause.
    if (m_runningGroup != 0 && random() <= kChainProbability) {
        m_nextTime = now + 3.0f + 3.0f * random();
        m_animationId = 0;
        m_runningGroup = 0;
        return;
    }
    // The kind is drawn first and the entry second, so entries of a small group come up more
    // often: with groups of one and four entries, the single one has a chance of 1/2 and the
    // others 1/8 each.
    const std::int32_t group = filled[draw() % filled.size()];
    const auto& entries = groups[static_cast<std::size_t>(group - 1)];
    const WorkerAnimation& entry = *entries[draw() % entries.size()];
    // The id is chosen here and sent along, so that onMessage can recognise the removal of this
    // very animation.
    m_animationId = nextDisplayId();
    if (Core::MessageQueue* queue = m_client->getMessageQueue()) {
        queue->post(*Core::makeRef<MessageTownAnimationCreate>(entry.asset, entry.animation, entry.palette,
                                                               m_record->plot,
                                                               playsForever(m_record->type) ? kForever : 1,
                                                               owner()->id(), m_animationId));
    }
    // A non-zero group keeps the timed start off while the animation runs.
    m_runningGroup = group;
}

} // namespace Client
