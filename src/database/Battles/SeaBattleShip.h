#pragma once
#include "core/RefPtr.h"
#include "database/Battles/ShipGuns.h"
#include "database/Battles/ShipPose.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

class Projectile;
class SeaBattle;
class Ship;

// A ship taking part in a sea battle: its pose and guns on the battle field, the speeds and
// orders the battle step sails it by, and its target and leader.
class SeaBattleShip : public Record<SeaBattleShip> {
public:
    static constexpr const char* kTypeName = "SeaBattleShip";
    static constexpr std::uint32_t kTypeVersion = 0;

    // Change bits; each is marked only when the value it stands for changes.
    static constexpr std::uint32_t kChangePosition = 0x1;
    static constexpr std::uint32_t kChangeHeading = 0x2;
    static constexpr std::uint32_t kChangeCourse = 0x4; // not sent
    static constexpr std::uint32_t kChangeAmmunition = 0x8;
    static constexpr std::uint32_t kChangeSailLevel = 0x10;
    static constexpr std::uint32_t kChangeTypeFigure = 0x20;
    static constexpr std::uint32_t kChangeSpeeds = 0x40; // upwind and downwind speed in tenths
    static constexpr std::uint32_t kChangeOrders = 0x80; // tactic and automatic steering
    static constexpr std::uint32_t kChangeTarget = 0x100;
    static constexpr std::uint32_t kChangeState = 0x200;
    static constexpr std::uint32_t kChangeLeader = 0x400;
    static constexpr std::uint32_t kChangeByteA = 0x800;
    static constexpr std::uint32_t kChangeByteB = 0x1000;
    static constexpr std::uint32_t kChangeCurrentSpeed = 0x2000; // in hundredths

    static constexpr std::uint32_t kStateSailing = 0;
    static constexpr std::uint32_t kStateSinking = 3;
    static constexpr std::uint8_t kFullSail = 4; // sails set in quarters
    // The standing order of a human player's ships, and of every other.
    static constexpr std::uint32_t kPlayerTactic = 0;
    static constexpr std::uint32_t kDefaultTactic = 5;

    SeaBattleShip();
    ~SeaBattleShip() override;

    // Takes part in the battle for the ship, with every figure of the battle step at its start.
    void initialize(SeaBattle* battle, Ship* ship);
    // Resets the guns and lets battle, ship, target and leader go.
    void releaseReferences();
    // The side (taken modulo 2) starts a broadside at the target (none: straight out of the side).
    void setFiring(std::uint32_t side, SeaBattleShip* target);

    void setTactic(std::uint32_t tactic);
    // Never on while the ship sinks.
    void setAutoSteering(bool on);
    void setTarget(SeaBattleShip* target);
    void setLeader(SeaBattleShip* leader);
    void setRatedValue(float value);
    void setTopSpeed(float value);
    void setDecayingValue(float value);
    void setPosition(const Vector4& position);
    void setHeading(float heading);
    // The pose's own push off a contact; marks position and heading as they moved. Returns what
    // the pose's push returns.
    float push(float x, float z, float nx, float nz, float depth);
    void setCourse(float course);
    void setAmmunition(std::uint8_t ammunition);
    void setSailLevel(std::uint8_t level);
    void setTypeFigures(std::uint32_t figure, std::uint32_t maximum);
    void setState(std::uint32_t state);
    void setByteA(std::uint8_t value);
    void setByteB(std::uint8_t value);

    ShipPose& pose() { return m_pose; }
    const ShipPose& pose() const { return m_pose; }
    ShipGuns& guns() { return m_guns; }
    const ShipGuns& guns() const { return m_guns; }
    SeaBattle* battle() const { return m_battle.get(); }
    Ship* ship() const { return m_ship.get(); }
    SeaBattleShip* target() const { return m_target.get(); }
    SeaBattleShip* leader() const { return m_leader.get(); }
    float course() const { return m_course; }
    // While the ship sinks: its vertical speed.
    float upwindSpeed() const { return m_upwindSpeed; }
    float downwindSpeed() const { return m_downwindSpeed; }
    float currentSpeed() const { return m_currentSpeed; }
    float turnRate() const { return m_turnRate; }
    void setTurnRate(float rate) { m_turnRate = rate; }
    float acceleration() const { return m_acceleration; }
    void setAcceleration(float acceleration) { m_acceleration = acceleration; }
    float battleValue() const { return m_battleValue; }
    void setBattleValue(float value) { m_battleValue = value; }
    float manoeuvrability() const { return m_manoeuvrability; }
    void setManoeuvrability(float value) { m_manoeuvrability = value; }
    std::uint32_t typeFigure() const { return m_typeFigure; }
    std::uint32_t typeFigureMax() const { return m_typeFigureMax; }
    std::uint32_t manoeuvreUntil() const { return m_manoeuvreUntil; }
    void setManoeuvreUntil(std::uint32_t step) { m_manoeuvreUntil = step; }
    std::uint8_t byteA() const { return m_byteA; }
    std::uint8_t byteB() const { return m_byteB; }
    std::uint8_t sailLevel() const { return m_sailLevel; }
    std::int8_t turnSteps() const { return m_turnSteps; }
    void setTurnSteps(std::int8_t steps) { m_turnSteps = steps; }
    std::uint32_t tactic() const { return m_tactic; }
    std::uint32_t state() const { return m_state; }
    bool autoSteering() const { return m_autoSteering != 0; }
    std::uint8_t byteC() const { return m_byteC; }
    void setByteC(std::uint8_t value) { m_byteC = value; }
    std::uint8_t byteD() const { return m_byteD; }
    void setByteD(std::uint8_t value) { m_byteD = value; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_pose, self.m_guns, self.m_battle, self.m_ship);
        v.field(self.m_course, self.m_upwindSpeed, self.m_downwindSpeed, self.m_currentSpeed, self.m_turnRate,
                self.m_acceleration, self.m_battleValue, self.m_manoeuvrability);
        v.field(self.m_typeFigure, self.m_typeFigureMax);
        v.field(self.m_byteA, self.m_byteB, self.m_sailLevel, self.m_turnSteps);
        v.field(self.m_tactic, self.m_byteC, self.m_autoSteering, self.m_byteD, self.m_target, self.m_leader,
                self.m_state);
        v.repair(self, [](auto& ship) { ship.m_manoeuvreUntil = 0; });
    }

private:
    friend struct SyncBody<SeaBattleShip>;

    ShipPose m_pose;
    ShipGuns m_guns;
    Core::RefPtr<SeaBattle> m_battle;
    Core::RefPtr<Ship> m_ship;
    Core::RefPtr<SeaBattleShip> m_target; // an enemy ship aimed at
    Core::RefPtr<SeaBattleShip> m_leader; // followed
    float m_course = 0.0f;                // heading given at placement
    float m_upwindSpeed = 0.0f;
    float m_downwindSpeed = 0.0f; // bounds currentSpeed
    float m_currentSpeed = 0.0f;  // along the direction
    float m_turnRate = 0.0f;      // radians per turn step
    float m_acceleration = 0.0f;
    float m_battleValue = 0.0f;
    float m_manoeuvrability = 0.0f; // the ship type's percentage / 100
    std::uint32_t m_typeFigure = 0;
    std::uint32_t m_typeFigureMax = 1; // at placement
    std::uint32_t m_manoeuvreUntil = 0; // battle step; not saved
    std::uint8_t m_byteA = 0;
    std::uint8_t m_byteB = 0;
    std::uint8_t m_sailLevel = kFullSail;
    std::int8_t m_turnSteps = 0; // of the current manoeuvre, signed by the turn's side
    std::uint32_t m_tactic = kDefaultTactic;
    std::uint32_t m_state = kStateSailing;
    std::uint8_t m_byteC = 0;
    std::uint8_t m_autoSteering = 1;
    std::uint8_t m_byteD = 0;
};

} // namespace Database
