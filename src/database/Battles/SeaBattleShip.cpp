/*
 * Keeps the state of one ship in a sea battle and records which parts of it changed. Most setters
 * compare first and mark their change bit only for a new value, so the battle step can call them
 * with unchanged values at no cost to the synchronisation. The three speed setters go further and
 * mark only what shows at the precision sent. Pose and guns are separate objects, so changes made
 * directly through them mark nothing here; setPosition, setHeading, push and setAmmunition do it
 * for them.
 */
#include "database/Battles/SeaBattleShip.h"

#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"

#include <cmath>

namespace Database {

namespace {

// Whether a float setter's change shows at the precision the synchronisation sends: the
// products with the scale, taken in double precision and truncated toward zero, differ.
bool differsAtScale(float before, float after, double scale)
{
    // At scale 10, going from 1.23 to 1.27 gives 12 both times and does not count, while 1.27 to
    // 1.32 gives 12 and 13 and does. Truncation is toward zero, so -0.05 and 0.05 both give 0.
    return std::trunc(static_cast<double>(before) * scale) != std::trunc(static_cast<double>(after) * scale);
}

} // namespace

SeaBattleShip::SeaBattleShip() = default;
SeaBattleShip::~SeaBattleShip() = default;

// Pose, guns, target and leader are not touched, and no change is marked.
void SeaBattleShip::initialize(SeaBattle* battle, Ship* ship)
{
    m_battle = battle;
    m_ship = ship;
    m_turnSteps = 0;
    m_typeFigure = 0;
    m_byteA = 0;
    m_byteB = 0;
    m_course = 0.0f;
    m_upwindSpeed = 0.0f;
    m_downwindSpeed = 0.0f;
    m_currentSpeed = 0.0f;
    m_turnRate = 0.0f;
    m_acceleration = 0.0f;
    m_battleValue = 0.0f;
    m_manoeuvrability = 0.0f;
    m_typeFigureMax = 1;
    m_sailLevel = kFullSail;
    const Trader* owner = ship != nullptr ? ship->owner() : nullptr;
    // A missing ship or a ship without an owner gets the default tactic, 5, like one whose owner
    // is not a human player.
    m_tactic = owner != nullptr && owner->kind == Trader::kHumanPlayer ? kPlayerTactic : kDefaultTactic;
    m_byteC = 0;
    m_byteD = 0;
    m_state = kStateSailing;
    m_manoeuvreUntil = 0;
    m_autoSteering = 1;
}

void SeaBattleShip::releaseReferences()
{
    dropReferences();
    // The guns hold references of their own to the side targets; two ships aiming at each other
    // would keep one another alive through them.
    m_guns.reset();
}

void SeaBattleShip::setFiring(std::uint32_t side, SeaBattleShip* target)
{
    // The entry stores the side's own number, so 0 means that port is firing, not that it is idle;
    // idle is 255. Side 3 is taken as 1.
    const std::uint32_t index = side % ShipGuns::kSides;
    m_guns.sideFiring[index] = static_cast<std::uint8_t>(index);
    m_guns.sideTargets[index] = target;
}

void SeaBattleShip::setTactic(std::uint32_t tactic)
{
    if (tactic != m_tactic) {
        m_tactic = tactic;
        markChanged(kChangeOrders);
    }
}

void SeaBattleShip::setAutoSteering(bool on)
{
    // The comparison below uses this adjusted value, so asking for automatic steering on a sinking
    // ship that has it off marks nothing.
    const std::uint8_t value = on && m_state != kStateSinking ? 1 : 0;
    if (value != m_autoSteering) {
        m_autoSteering = value;
        markChanged(kChangeOrders);
    }
}

void SeaBattleShip::setTarget(SeaBattleShip* target)
{
    if (target != m_target.get()) {
        m_target = target;
        markChanged(kChangeTarget);
    }
}

void SeaBattleShip::setLeader(SeaBattleShip* leader)
{
    if (leader != m_leader.get()) {
        m_leader = leader;
        markChanged(kChangeLeader);
    }
}

void SeaBattleShip::setRatedValue(float value)
{
    if (value == m_upwindSpeed) {
        return;
    }
    if (differsAtScale(m_upwindSpeed, value, 10.0)) {
        markChanged(kChangeSpeeds);
    }
    m_upwindSpeed = value;
}

// Stores the downwind speed and shares its change bit with the upwind speed.
void SeaBattleShip::setTopSpeed(float value)
{
    if (value == m_downwindSpeed) {
        return;
    }
    if (differsAtScale(m_downwindSpeed, value, 10.0)) {
        markChanged(kChangeSpeeds);
    }
    m_downwindSpeed = value;
}

void SeaBattleShip::setDecayingValue(float value)
{
    if (value == m_currentSpeed) {
        return;
    }
    if (differsAtScale(m_currentSpeed, value, 100.0)) {
        markChanged(kChangeCurrentSpeed);
    }
    m_currentSpeed = value;
}

void SeaBattleShip::setPosition(const Vector4& position)
{
    if (position.x != m_pose.position.x || position.y != m_pose.position.y || position.z != m_pose.position.z) {
        markChanged(kChangePosition);
        // The outline belongs to the old place, so it is flagged as no longer valid whenever x, y
        // or z changes. The w component is stored but does not count as a move.
        m_pose.outlineValid = 0;
    }
    m_pose.position = position;
}

void SeaBattleShip::setHeading(float heading)
{
    if (heading != m_pose.heading) {
        m_pose.setHeading(heading);
        markChanged(kChangeHeading);
    }
}

float SeaBattleShip::push(float x, float z, float nx, float nz, float depth)
{
    // Copies are taken first because the pose's push changes the pose in place; comparing
    // afterwards shows whether position, heading, both or neither moved.
    const Vector4 position = m_pose.position;
    const float heading = m_pose.heading;
    const float along = m_pose.push(x, z, nx, nz, depth);
    if (!(m_pose.position == position)) {
        markChanged(kChangePosition);
    }
    if (m_pose.heading != heading) {
        markChanged(kChangeHeading);
    }
    return along;
}

void SeaBattleShip::setCourse(float course)
{
    if (course != m_course) {
        m_course = course;
        markChanged(kChangeCourse);
    }
}

void SeaBattleShip::setAmmunition(std::uint8_t ammunition)
{
    if (ammunition != m_guns.ammunition) {
        m_guns.ammunition = ammunition;
        markChanged(kChangeAmmunition);
    }
}

void SeaBattleShip::setSailLevel(std::uint8_t level)
{
    if (level != m_sailLevel) {
        m_sailLevel = level;
        markChanged(kChangeSailLevel);
    }
}

void SeaBattleShip::setTypeFigures(std::uint32_t figure, std::uint32_t maximum)
{
    // One bit stands for both figures, so a change of either marks it.
    if (figure != m_typeFigure || maximum != m_typeFigureMax) {
        m_typeFigure = figure;
        m_typeFigureMax = maximum;
        markChanged(kChangeTypeFigure);
    }
}

// Once state 3 is stored, setAutoSteering turns every request into off.
void SeaBattleShip::setState(std::uint32_t state)
{
    if (state != m_state) {
        m_state = state;
        markChanged(kChangeState);
    }
}

void SeaBattleShip::setByteA(std::uint8_t value)
{
    if (value != m_byteA) {
        m_byteA = value;
        markChanged(kChangeByteA);
    }
}

void SeaBattleShip::setByteB(std::uint8_t value)
{
    if (value != m_byteB) {
        m_byteB = value;
        markChanged(kChangeByteB);
    }
}

} // namespace Database
