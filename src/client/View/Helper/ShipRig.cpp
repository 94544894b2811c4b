/*
 * Poses the sail and yard nodes of a ship's mesh from a sail setting and one angle per bone. init
 * fills names, kinds, bind matrices and angles as parallel lists indexed by bone; setSail and
 * turnYards then change only this state, and apply writes it to the mesh. The first apply with
 * bones also records which node belongs to which bone and creates the wind parameter, so setWind
 * has no effect before it.
 */
#include "client/View/Helper/ShipRig.h"

#include "components/Component.h"
#include "components/RenderMeshComponent.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr const char* kWindName = "g_wind";
// Kinds below this are sails; kind 0 keeps its shape when furled.
constexpr std::uint8_t kFirstYardKind = 2;
constexpr std::uint8_t kRigidKind = 0;
// Kinds 2 and 3 turn by the wind angle itself; this one copies the bone listed before it.
constexpr std::uint8_t kFollowingKind = 4;

// Row 1, for example, is elements 4 to 7, the node's y axis in row-vector form.
anim::Vector4 rowOf(const kit::Matrix4& m, int row)
{
    const auto r = static_cast<std::size_t>(row) * 4;
    return {m[r], m[r + 1], m[r + 2], m[r + 3]};
}

} // namespace

ShipRig::ShipRig() = default;

void ShipRig::init(std::uint8_t shipType, const Shared::DataMgr* rules, bool full, bool fast)
{
    m_shipType = shipType;
    m_fast = fast;
    m_sail = full ? 1.0f : 0.0f;
    // The width is the square root of the setting, and 0 and 1 are their own roots.
    m_sailWidth = m_sail;
    m_boneCount = 0;
    m_names.clear();
    m_kinds.clear();
    m_bindMatrices.clear();
    m_angles.clear();
    if (rules == nullptr || shipType >= rules->shipTypes.size()) {
        return;
    }
    m_largest = rules->seaMapMovement.sailMaxAngles;
    m_smallest = rules->seaMapMovement.sailMinAngles;
    const Shared::ShipTypeData& type = rules->shipTypes[shipType];
    // The bone count is kept in a byte, hence the cap at 255. The list of kinds may be shorter;
    // bones beyond it answer kNoKind and turnYards leaves them alone.
    const std::size_t bones = std::min<std::size_t>(type.sailTextures.size(), 255);
    m_boneCount = static_cast<std::uint8_t>(bones);
    m_kinds.assign(type.sailTypes.begin(), type.sailTypes.begin() + std::min(type.sailTypes.size(), bones));
    for (std::size_t i = 0; i < bones; ++i) {
        // Interned because apply compares names by address, not by their characters.
        m_names.push_back(Components::internName(type.sailTextures[i].c_str()));
        m_bindMatrices.push_back(kit::identity4());
        m_angles.push_back(kind(i) < kFirstYardKind ? kPi / 2.0f : 0.0f);
    }
}

void ShipRig::setSail(float target, float dt)
{
    if (m_sail == target) {
        return;
    }
    // The slow rate takes 4 seconds from furled to full. The step stops at the target, which must
    // not be negative because the root is taken of the result: a setting of 0.25 gives a width of
    // 0.5.
    const float step = dt * (m_fast ? kFastSailRate : kSlowSailRate);
    m_sail = m_sail < target ? std::min(m_sail + step, target) : std::max(m_sail - step, target);
    m_sailWidth = std::sqrt(m_sail);
}

void ShipRig::turnYards(float windAngle)
{
    // The yards answer a wind from behind as the one from ahead mirrored.
    float mirrored = windAngle;
    if (windAngle > kPi / 2.0f) {
        // 3π/4 becomes π/4 and −3π/4 becomes −π/4, so the mirrored angle stays within ±π/2 and the
        // sails' wanted angle between π/4 and 3π/4.
        mirrored = kPi - windAngle;
    } else if (windAngle < -kPi / 2.0f) {
        mirrored = -kPi - windAngle;
    }
    const float most = m_fast ? kFastYardTurn : kSlowYardTurn;
    for (std::size_t i = 0; i < m_angles.size(); ++i) {
        const std::uint8_t k = kind(i);
        if (k >= kKinds) {
            continue;
        }
        float wanted = 0.0f;
        float largest = m_largest[k];
        if (k < kFirstYardKind) {
            wanted = mirrored / 2.0f + kPi / 2.0f;
        } else if (k < kFollowingKind) {
            // A wind at π/2 asks for −π/4 and one at −π/2 for π/4. The wanted angle changes sides
            // as the wind passes 0; the limited turn below spreads that swing over several slow
            // calls.
            wanted = windAngle > 0.0f ? windAngle / 2.0f - kPi / 2.0f : windAngle / 2.0f + kPi / 2.0f;
        } else {
            // Follows the yard before it, within that yard's limit.
            wanted = i > 0 ? m_angles[i - 1] : 0.0f;
            // The loop runs in bone order, so the angle copied here is already the one of this
            // call.
            if (i > 0 && kind(i - 1) < kKinds) {
                largest = m_largest[kind(i - 1)];
            }
        }
        wanted = std::min(std::max(wanted, m_smallest[k]), largest);
        const float now = m_angles[i];
        // The limit is per call, not per second: at the slow rate a quarter turn takes about 30
        // calls.
        m_angles[i] = wanted > now ? std::min(now + most, wanted) : std::max(now - most, wanted);
    }
}

void ShipRig::setWind(const anim::Vector4& wind, const anim::Quaternion& heading)
{
    if (!m_wind) {
        return;
    }
    const anim::Vector4 forward = heading.rotate({0.0f, 0.0f, 1.0f, 0.0f});
    const anim::Vector4 side = heading.rotate({1.0f, 0.0f, 0.0f, 0.0f});
    float x = wind.x;
    float z = wind.z;
    // A wind from behind fills the sails sideways, towards the side it comes from.
    if (anim::dot3(wind, forward) > 0.0f) {
        const float sign = anim::dot3(wind, side) >= 0.0f ? 1.0f : -1.0f;
        x = side.x * sign;
        z = side.z * sign;
    }
    // The direction goes out with length 1 and w holds the inverse of the original length: x = 3
    // and z = 4 give (0.6, 0, 0.8, 0.2). Without horizontal wind all four are 0, which avoids a
    // division by zero.
    const float q = x * x + z * z;
    const float u = q == 0.0f ? 0.0f : 1.0f / std::sqrt(q);
    m_wind->setValue({x * u, 0.0f, z * u, u});
}

bool ShipRig::apply(Components::RenderableInterface& renderable)
{
    if (m_angles.empty()) {
        return false;
    }
    const bool binding = !m_bound;
    if (binding) {
        std::vector<std::uint32_t> sailNodes;
        for (std::uint32_t n = 0; n < renderable.nodeCount(); ++n) {
            const char* name = renderable.nodeName(n);
            for (std::uint32_t g = 0; g < m_names.size(); ++g) {
                if (name == nullptr || name != m_names[g]) {
                    continue;
                }
                if (kind(g) < kFirstYardKind) {
                    sailNodes.push_back(n);
                }
                // Taken before this rig has written to the node. Every later pose starts from this
                // matrix, so scale and turn never build up from call to call.
                m_bindMatrices[g] = renderable.nodeMatrix(n);
                m_matches.emplace_back(n, g);
            }
        }
        for (std::uint32_t u = 0; u < renderable.unitCount(); ++u) {
            const std::int32_t node = renderable.unitNodeIndex(u);
            Render::Unit* unit = renderable.unit(u);
            if (node < 0 || unit == nullptr || unit->stateSet() == nullptr ||
                std::find(sailNodes.begin(), sailNodes.end(), static_cast<std::uint32_t>(node)) == sailNodes.end()) {
                continue;
            }
            // All sail units share one parameter, so a single setValue in setWind reaches every
            // sail.
            if (!m_wind) {
                m_wind = Core::makeRef<Render::VectorParameter>(Components::internName(kWindName),
                                                                Render::Vector4{0.0f, 0.0f, 1.0f, 0.0f});
            }
            unit->stateSet()->add(m_wind.get());
        }
        m_bound = true;
    }
    for (const auto& [node, bone] : m_matches) {
        const kit::Matrix4& bind = m_bindMatrices[bone];
        // The axis is the node's own y axis in its bind pose.
        const anim::Quaternion turn = anim::Quaternion::fromAxisAngle(rowOf(bind, 1), m_angles[bone]);
        const bool rigid = kind(bone) == kRigidKind;
        const float scale[3] = {rigid ? 1.0f : m_sailWidth, rigid ? 1.0f : m_sail, 1.0f};
        // Starting from the bind matrix keeps its translation row, which the loop skips, so the
        // bone turns in place.
        kit::Matrix4 matrix = bind;
        // Row-vector form: the bind pose first, then the sail's scale, then the yard's turn.
        for (int row = 0; row < 3; ++row) {
            const anim::Vector4 b = rowOf(bind, row);
            const anim::Vector4 turned = turn.rotate({b.x * scale[0], b.y * scale[1], b.z * scale[2], 0.0f});
            const auto r = static_cast<std::size_t>(row) * 4;
            matrix[r] = turned.x;
            matrix[r + 1] = turned.y;
            matrix[r + 2] = turned.z;
            matrix[r + 3] = 0.0f;
        }
        renderable.setNodeMatrix(node, matrix);
    }
    return binding;
}

} // namespace Client
