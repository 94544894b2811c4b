/*
 * Moves a floe in two layers on each timer tick: a slow travel of its resting height towards
 * m_target, and a rocking made of roll, pitch and bob. The travel waits for a random delay, then
 * uses up m_remaining, while the rocking runs throughout. A sink request lowers the target and
 * restarts delay and time. The bob is part of the owner's stored height, so step() takes the last
 * one off before it adds the next.
 */
#include "client/View/Object/IceFloe.h"

#include "client/ClientData.h"
#include "client/View/Object/ComponentSupport.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "core/MT19937.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// About 0.063 radians, or 3.6 degrees, to either side.
constexpr float kRollAmplitude = kPi * 0.02f;
constexpr float kPitchAmplitude = kPi * 0.02f;
constexpr float kBobAmplitude = 0.5f;

// The rotation part of a transform made from a turn.
anim::Transform turnOf(const anim::Quaternion& q)
{
    anim::Vector4 rows[3];
    q.toRows(rows[0], rows[1], rows[2]);
    return {rows[0], rows[1], rows[2], {0.0f, 0.0f, 0.0f, 1.0f}};
}

} // namespace

IceFloe::IceFloe(const anim::Transform& basePose, ClientData* client)
    : AnimatedInterface(kClassName), m_client(client), m_target(basePose.translation().y), m_basePose(basePose)
{
    const std::uint32_t seed = ComponentSupport::instanceSeed(client);
    // Takes the low 16 bits here and the top 8 bits below, so the two phases come from separate
    // parts of the number.
    m_h = static_cast<std::uint16_t>(seed & 0xFFFFu);
    m_k = static_cast<std::uint8_t>(seed >> 24);
    m_delay = randomDelay();
}

IceFloe::~IceFloe() = default;

float IceFloe::randomDelay() const
{
    Core::MT19937* random = m_client != nullptr ? m_client->getRandom() : nullptr;
    if (random == nullptr) {
        return 0.0f;
    }
    const double share = static_cast<double>(random->nextUInt32()) * (1.0 / 4294967296.0);
    // The share is below 1, but the largest draw times 3 rounds to 3.0 as a float; the minimum
    // keeps the delay under the limit.
    return std::min(static_cast<float>(share * kLongestDelay), std::nextafter(kLongestDelay, 0.0f));
}

void IceFloe::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(Components::MsgTimer::kId);
    ids.push_back(kSinkId);
}

void IceFloe::onMessage(const Core::Message& message)
{
    if (message.id() == kSinkId) {
        m_remaining = kSinkTime;
        // Relative to the current target: a floe resting at 2 heads for -28, and a second request
        // would add another 30.
        m_target -= kSinkDepth;
        m_delay = randomDelay();
        return;
    }
    if (const auto* timer = dynamic_cast<const Components::MsgTimer*>(&message)) {
        step(timer->timeStep);
    }
}

void IceFloe::step(float dt)
{
    Components::Object* object = owner();
    if (object == nullptr) {
        return;
    }
    const anim::Vector4 p = object->transform().translation();
    // Leaves the resting height. This holds only while m_bob is exactly what the previous step
    // added.
    const float height = p.y - m_bob;
    float next = height;
    if (m_delay > 0.0f) {
        m_delay -= dt;
    } else if (m_remaining > 0.0f) {
        // Spreads the rest of the way evenly over the rest of the time: from 2 to -28 with 8
        // seconds left, a step of 0.1 moves -0.375. The branch condition keeps the divisor above
        // 0.
        const float change = (m_target - height) / m_remaining * dt;
        next = height + change;
        // A step longer than the remaining time would overshoot, so both directions stop at the
        // target. A change of exactly 0 enters neither branch.
        if (change > 0.0f && next > m_target) {
            next = m_target;
        } else if (change < 0.0f && next <= m_target) {
            // Reaching the depth exactly ends the sinking as well.
            next = m_target;
            if (!m_removalRequested) {
                m_removalRequested = true;
                ComponentSupport::requestRemoval(m_client, object);
            }
        }
        m_remaining -= dt;
    }
    // The clock's seconds serve as radians, so one rocking cycle takes about 6.28 seconds.
    // Dropping whole turns keeps the sine's argument small.
    m_phase = std::fmod(ComponentSupport::simulationTime(m_client), 2.0f * kPi);
    // Maps the 16 bits onto 0 up to just under pi: 32768 gives pi / 2. The 8-bit value below works
    // likewise, with 128 as its half.
    const float hPhase = kPi * static_cast<float>(m_h) / 65536.0f;
    const float kPhase = kPi * static_cast<float>(m_k) / 256.0f;
    m_roll = std::sin(m_phase + hPhase) * kRollAmplitude;
    m_pitch = std::sin(m_phase + kPhase) * kPitchAmplitude;
    // Shares the pitch's phase, so the floe is highest when that tilt is greatest.
    m_bob = std::sin(m_phase + kPhase) * kBobAmplitude;

    // Pitch first, then roll, then the base pose's own turn.
    anim::Transform base = m_basePose;
    // Only the base pose's axes enter the product; the place is written separately below.
    base.setTranslation({0.0f, 0.0f, 0.0f, 1.0f});
    anim::Transform pose = turnOf(ComponentSupport::about(1.0f, 0.0f, 0.0f, m_roll) *
                                  ComponentSupport::about(0.0f, 0.0f, 1.0f, m_pitch)) *
                           base;
    // x and z come from the current transform, so a floe moved by other code keeps its new spot.
    pose.setTranslation({p.x, next + m_bob, p.z, p.w});
    object->setTransform(pose);
}

} // namespace Client
