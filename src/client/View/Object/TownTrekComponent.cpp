/*
 * Drives a cart train along a street path between the town's trek square and an exit. place()
 * builds the path and finds the starting point, or parks the train when its trek is stopped.
 * Simulation steps then move a map position along the path and push it to m_follower, while timer
 * messages sample the follower and set the visible transforms of the animals and the cart. On
 * arrival the component asks for the object's removal and clears m_client, after which it ignores
 * messages.
 */
#include "client/View/Object/TownTrekComponent.h"

#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/ViewMgr.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Fleet/Trek.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DirectionAngle.h"
#include "shared/Roads/TownPaths.h"
#include "shared/Sync/StepTimer.h"

#include <cmath>
#include <cstring>

namespace Client {

namespace {

using Database::Vector2;

// The first node is looked up in the animals' object and marks the point that follows the path;
// the second belongs to the cart and is turned separately.
constexpr const char* kPivotNode = "rotationPivot";
constexpr const char* kBaseNode = "base";
constexpr float kShortMove = 1.1920929e-7f;
// The longest stretch of a corner's curve on either side.
constexpr float kCornerReach = 4.0f;

float lengthOf(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The node of exactly this name; -1 when the renderable has none.
std::int32_t nodeNamed(const Components::RenderableInterface* renderable, const char* name)
{
    if (renderable == nullptr) {
        return -1;
    }
    for (std::uint32_t i = 0; i < renderable->nodeCount(); ++i) {
        const char* node = renderable->nodeName(i);
        if (node != nullptr && std::strcmp(node, name) == 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

Components::RenderableInterface* renderableOf(const Components::Object* object)
{
    return ObjectLookup::componentOf<Components::RenderableInterface>(object,
                                                                     Components::RenderableInterface::kInterfaceName);
}

Components::PuppeteerInterface* puppeteerOf(const Components::Object* object)
{
    return ObjectLookup::componentOf<Components::PuppeteerInterface>(object,
                                                                    Components::PuppeteerInterface::kInterfaceName);
}

void play(Components::PuppeteerInterface* puppeteer, const char* name)
{
    if (puppeteer == nullptr) {
        return;
    }
    const std::int32_t motion = puppeteer->findMotion(name);
    // An unknown motion leaves the current one playing.
    if (motion != -1) {
        puppeteer->selectMotion(motion);
    }
}

const Database::Town* currentTown(ClientData* client)
{
    StateMgr* state = client != nullptr ? client->getStateMgr() : nullptr;
    return state != nullptr ? state->observation().town() : nullptr;
}

const Database::Building* firstOfType(const Database::Town& town, std::uint8_t type)
{
    for (const auto& building : town.buildings) {
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

bool trekMoves(const Database::Trek& trek) { return trek.mover().routeIndex() != Database::Mover::kStopped; }

// Map y becomes world z. Without a view manager the map point is returned unconverted.
anim::Vector4 toWorld(ClientData* client, Vector2 map)
{
    Render::Vector4 world{map.x, 0.0f, map.y, 0.0f};
    if (ViewMgr* views = client != nullptr ? client->getViewMgr() : nullptr) {
        views->mapToWorld({map.x, 0.0f, map.y, 0.0f}, world);
    }
    return {world.x, world.y, world.z, world.w};
}

// The turn towards the wanted heading, at most `limit` either way; the result wrapped.
float turnTowards(float heading, float wanted, float limit)
{
    // Wrapping the difference makes the turn take the short way round. From 3.0 towards -3.0 the
    // raw difference of -6.0 becomes about 0.28, so a limit of 0.1 gives 3.1 instead of turning
    // back through zero.
    const float difference = wrapAngle(wanted - heading);
    const float turn = std::fabs(difference) > limit ? std::copysign(limit, difference) : difference;
    return wrapAngle(heading + turn);
}

} // namespace

void TownTrekComponent::roundCorners(Path& path)
{
    if (path.size() < 3) {
        return;
    }
    Path rounded;
    rounded.push_back(path.front());
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        const Vector2 p = path[i];
        const Vector2 toPrevious = path[i - 1] - p;
        const Vector2 toNext = path[i + 1] - p;
        const float previousLength = lengthOf(toPrevious);
        const float nextLength = lengthOf(toNext);
        // A leg of one unit or less leaves the corner sharp. Written as negated comparisons, the
        // test also catches lengths that are not a number.
        if (!(previousLength > 1.0f) || !(nextLength > 1.0f)) {
            rounded.push_back(p);
            continue;
        }
        const Vector2 a = toPrevious * (1.0f / previousLength);
        const Vector2 b = toNext * (1.0f / nextLength);
        // Both directions point away from the corner, so a straight line gives a dot product of -1
        // and needs no curve.
        if (!(Database::dot(a, b) > -0.999f)) {
            rounded.push_back(p);
            continue;
        }
        // Taking at most half of each leg keeps the curves of neighbouring corners from
        // overlapping. Legs of 10 and 3 give a reach of 1.5.
        const float d = std::min({kCornerReach, previousLength * 0.5f, nextLength * 0.5f});
        const Vector2 av = a * d;
        const Vector2 bv = b * d;
        // The curve is pulled towards the inside of the corner, most at its middle. For a right
        // angle at (0, 0) with av (-4, 0) and bv (0, 4), k is (-4, 4) and the points run (-4, 0),
        // (-2.89, 0.25), (-1.82, 0.5), (-1, 1) and then mirrored to (0, 4).
        const Vector2 k = av + bv;
        rounded.push_back(p + av);
        rounded.push_back(p + av * 0.66f + k * (1.0f / 16.0f));
        rounded.push_back(p + av * 0.33f + k * (1.0f / 8.0f));
        rounded.push_back(p + k * 0.25f);
        rounded.push_back(p + bv * 0.33f + k * (1.0f / 8.0f));
        rounded.push_back(p + bv * 0.66f + k * (1.0f / 16.0f));
        rounded.push_back(p + bv);
    }
    rounded.push_back(path.back());
    path = std::move(rounded);
}

TownTrekComponent::TownTrekComponent(Database::Trek* trek, ClientData* client, Objects* registry)
    : LogicInterface(kClassName), m_trek(trek), m_client(client), m_registry(registry)
{
}

TownTrekComponent::~TownTrekComponent() = default;

void TownTrekComponent::setPuppeteer(Components::PuppeteerInterface* puppeteer) { m_puppeteer = puppeteer; }

void TownTrekComponent::setTrailing(Components::Object* trailing)
{
    m_trailing = trailing;
    // A raw pointer that stays valid only while m_trailing holds the cart, so the two must be set
    // and cleared together. A null cart gives node -1, which makes frame() skip the cart.
    m_trailingRenderable = renderableOf(trailing);
    m_trailingBaseNode = nodeNamed(m_trailingRenderable, kBaseNode);
    if (trailing != nullptr && owner() != nullptr) {
        trailing->setTransform(owner()->transform());
    }
    m_trailingYaw = wrapAngle(m_heading);
}

void TownTrekComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    if (owner() != nullptr) {
        ids.push_back(ObjectMessage::objectCompleteId(owner()->messageNumber()));
    }
    ids.push_back(MessageSimuTimeStep::kId);
    ids.push_back(Components::MsgTimer::kId);
}

float TownTrekComponent::stepSeconds() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr;
    return timer != nullptr ? timer->stepSeconds() : 0.0f;
}

anim::Transform TownTrekComponent::pivotedTransform(const anim::Transform& turned, const anim::Vector4& world) const
{
    // The pivot's offset turns with the object and is then subtracted, so the pivot and not the
    // object's origin lands on the point. Unturned, a pivot at z 2 and a world z of 5 give a
    // translation of z 3. The height is taken over as it is.
    anim::Transform result = turned;
    const anim::Vector4 offset = turned.rotateVector(m_pivot.translation());
    result.setTranslation({world.x - offset.x, world.y, world.z - offset.z, 1.0f});
    return result;
}

// Also called from simulationStep() when a parked train sets off, so everything about the path is
// reset first. If no path can be built, m_path stays empty and a moving trek tries again on the
// next step.
void TownTrekComponent::place()
{
    m_position = {};
    m_heading = 0.0f;
    m_segment = 0;
    m_path.clear();
    const Database::Town* town = currentTown(m_client);
    const Database::Building* depot = town != nullptr ? firstOfType(*town, Database::BuildingType::kTownTrekSquare) : nullptr;
    if (depot != nullptr && m_trek) {
        const std::int32_t pivotNode = nodeNamed(renderableOf(owner()), kPivotNode);
        m_pivot = pivotNode >= 0 ? anim::Transform::fromMatrix(renderableOf(owner())->nodeMatrix(
                                       static_cast<std::uint32_t>(pivotNode)))
                                 : anim::Transform::identity();
        const Shared::DataMgr* rules = ObjectLookup::rulesOf(m_client);
        if (trekMoves(*m_trek)) {
            // The route code comes with the host's records: it must name a land route first.
            const std::int32_t code = m_trek->valueAA();
            // Half the code is the countryway's number and the lowest bit its direction: even runs
            // from townA to townB, odd the other way. Code 7 is entry 3 from B to A, so the train
            // is leaving when this town is townB and arriving when it is townA.
            const Shared::CountrywayEntry* way =
                rules != nullptr && code >= 0 ? rules->landRoutes.countryway(code / 2) : nullptr;
            if (way != nullptr) {
                m_stepLength = 1.0f;
                const bool even = (code & 1) == 0;
                m_leaving = static_cast<std::uint8_t>((town->index == way->townA && even) ||
                                                      (town->index == way->townB && !even));
                const std::uint8_t exit = town->index == way->townA ? way->kindA : way->kindB;
                // Arriving trains use a second set of nodes that follows the town's exits, so the
                // path runs inwards.
                const auto node = static_cast<std::uint8_t>(m_leaving != 0 ? exit : exit + Shared::DbAccessRoads::kTownExits);
                Shared::DbAccessRoads::pathBuildingExit(*depot, node, m_path, kPathOffset);
                if (!m_path.empty()) {
                    roundCorners(m_path);
                    float length = 0.0f;
                    // Measured after the rounding, because the starting distance is walked along
                    // the rounded path.
                    for (std::size_t i = 1; i < m_path.size(); ++i) {
                        length += lengthOf(m_path[i] - m_path[i - 1]);
                    }
                    float start = 0.0f;
                    const float pace = m_trek->mover().speed() * rules->seaMapSpeedFactor();
                    // A train without pace or a path without length starts at the path's beginning.
                    if (m_leaving == 0 && pace != 0.0f && length > 0.0f) {
                        const float d = m_trek->mover().progress().remaining;
                        // Remaining distance over pace is the number of steps left, and each step
                        // covers m_stepLength of path. With 30 left at pace 0.5 and a path of 100,
                        // 60 steps remain and the train starts at 40. The cap at 0.6 leaves at
                        // least the last two fifths to be driven; a negative share starts at the
                        // beginning.
                        const float covered = std::min(1.0f - (d / pace) * m_stepLength / length, 0.6f);
                        start = covered > 0.0f ? covered * length : 0.0f;
                    }
                    std::size_t i = 0;
                    Vector2 at = m_path.front();
                    while (i + 1 < m_path.size()) {
                        const float piece = lengthOf(m_path[i + 1] - m_path[i]);
                        if (start <= piece) {
                            // A piece without length would divide by zero; the point already held
                            // in `at` is right in that case.
                            if (piece > 0.0f) {
                                at = m_path[i] + (m_path[i + 1] - m_path[i]) * (start / piece);
                            }
                            break;
                        }
                        start -= piece;
                        ++i;
                        at = m_path[i];
                    }
                    // If the walk ran off the end, the last piece is chosen so that the heading
                    // below still has a following point.
                    if (i + 1 >= m_path.size() && m_path.size() >= 2) {
                        i = m_path.size() - 2;
                    }
                    m_position = at;
                    m_segment = static_cast<std::int32_t>(i);
                    m_heading = m_path.size() >= 2 ? Shared::oppositeDirectionAngle(m_path[i + 1] - m_path[i]) : 0.0f;
                }
            }
        } else {
            m_heading = depot->plot.heading();
            const Vector2 centre = depot->plot.getCentre();
            // A stopped trek stands three units from the middle of the plot, along the normal of
            // corner 1, and has no path.
            m_position = centre + depot->plot.corner(1).normal * 3.0f;
            m_segment = 0;
            m_stepLength = 0.0f;
        }
    }
    if (owner() != nullptr) {
        const anim::Transform turned = headingTransform(m_heading, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f});
        const anim::Transform placed = pivotedTransform(turned, toWorld(m_client, m_position));
        // Kept so that the first frame measures its movement from here.
        m_lastTranslation = placed.translation();
        owner()->setTransform(placed);
    }
    m_state = kStanding;
}

void TownTrekComponent::playBoth(const char* name)
{
    play(m_puppeteer.get(), name);
    play(puppeteerOf(m_trailing.get()), name);
}

void TownTrekComponent::simulationStep(float time)
{
    if (m_trek && trekMoves(*m_trek) && currentTown(m_client) != nullptr && m_path.empty()) {
        place();
    }
    // Compares with the state left by the previous step, so the walk motion starts one step after
    // the train first moves.
    if (m_state != m_lastAnimation) {
        playBoth(m_state == kMoving ? "walk" : "idle");
        m_lastAnimation = m_state;
    }
    if (m_path.empty()) {
        m_state = kStanding;
        return;
    }
    // One step can pass several points. With 1.0 to spend and points 0.4 and 0.3 apart, both are
    // reached and 0.3 goes into the next piece. The heading may turn by kTurnStep at each point
    // and once more for the rest, so dense curves turn the train faster.
    float left = m_stepLength;
    for (;;) {
        if (m_segment < 0 || static_cast<std::size_t>(m_segment) + 1 >= m_path.size()) {
            // Arrived: the town view removes the train's object.
            if (Core::MessageQueue* queue = m_client->getMessageQueue(); queue != nullptr && owner() != nullptr) {
                queue->post(*Core::makeRef<ObjectMessage>(owner()->id(), ObjectMessage::kRemoveRequest));
            }
            // Clearing the client stops further messages from reaching the path. The cart goes
            // along with the pointers into it.
            m_client = nullptr;
            m_trailing = nullptr;
            m_trailingRenderable = nullptr;
            m_trailingBaseNode = -1;
            return;
        }
        const std::size_t s = static_cast<std::size_t>(m_segment);
        const Vector2 target = m_path[s + 1];
        const float wanted = Shared::oppositeDirectionAngle(target - m_path[s]);
        const Vector2 toTarget = target - m_position;
        const float w = lengthOf(toTarget);
        if (left > w) {
            m_position = target;
            ++m_segment;
            left -= w;
            m_heading = turnTowards(m_heading, wanted, kTurnStep);
            continue;
        }
        // Both lengths can be zero here, and the division must then be left out. A move that ends
        // exactly on a point keeps the segment; the next step advances it.
        if (w > 0.0f) {
            m_position = m_position + toTarget * (left / w);
        }
        m_heading = turnTowards(m_heading, wanted, kTurnStep);
        break;
    }
    m_follower.push(m_client, m_heading, time, {m_position.x, 0.0f, m_position.y, 0.0f}, stepSeconds());
    m_state = kMoving;
}

void TownTrekComponent::frame(float time, float timeStep)
{
    const auto sample = m_follower.sample(time, 1.0f);
    // Nothing has been pushed yet, so the pose from place() stays.
    if (!sample) {
        return;
    }
    anim::Transform turned = sample->transform;
    // Only the turn is wanted from the sample; its translation is passed separately as the point
    // for the pivot.
    turned.setTranslation({0.0f, 0.0f, 0.0f, 1.0f});
    const anim::Transform placed = pivotedTransform(turned, sample->transform.translation());
    owner()->setTransform(placed);
    const anim::Vector4 translation = placed.translation();
    if (m_trailingBaseNode >= 0 && m_trailingRenderable != nullptr) {
        const Vector2 movement{translation.x - m_lastTranslation.x, translation.z - m_lastTranslation.z};
        // The cart follows the direction in which the animals really moved. A movement too short
        // to have a direction falls back on the sampled heading.
        const float target = lengthOf(movement) > kShortMove ? Shared::oppositeDirectionAngle(movement) : sample->heading;
        const float difference = wrapAngle(target - m_trailingYaw);
        const float duration = stepSeconds();
        // Without a step duration the cart follows at once.
        float turn = duration > 0.0f ? difference * (1.0f / (2.5f * duration)) * timeStep : difference;
        if (std::fabs(turn) > std::fabs(difference)) {
            turn = difference;
        }
        m_trailingYaw = wrapAngle(m_trailingYaw + turn);
        m_trailingRenderable->setNodeTransform(static_cast<std::uint32_t>(m_trailingBaseNode),
                                               headingTransform(m_trailingYaw, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}));
    }
    m_lastTranslation = translation;
}

void TownTrekComponent::onMessage(const Core::Message& message)
{
    // Covers both kinds of message, since simulationStep() uses the client without checking it on
    // arrival.
    if (m_client == nullptr) {
        return;
    }
    if (message.id() == MessageSimuTimeStep::kId) {
        if (const auto* step = dynamic_cast<const MessageSimuTimeStep*>(&message)) {
            simulationStep(step->seconds());
        }
    } else if (message.id() == Components::MsgTimer::kId) {
        const auto* timer = dynamic_cast<const Components::MsgTimer*>(&message);
        if (timer != nullptr && owner() != nullptr) {
            frame(timer->time, timer->timeStep);
        }
    }
}

} // namespace Client
