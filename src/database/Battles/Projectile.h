/*
 * Holds what a shot needs from one flight step to the next: who fired it, where it is and how fast
 * it moves. Its setters only store and mark no change, unlike those of the battle and its ships.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/Vector4.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

class SeaBattleShip;

// A shot of a sea battle in flight.
class Projectile : public Record<Projectile> {
public:
    static constexpr const char* kTypeName = "Projectile";
    static constexpr std::uint32_t kTypeVersion = 0;

    Projectile();
    ~Projectile() override;

    // Velocity comes first and position last; both are Vector4, so swapped arguments would still
    // compile.
    void initialize(const Vector4& velocity, SeaBattleShip* shooter, std::uint8_t ammunition, const Vector4& position);

    SeaBattleShip* shooter() const { return m_shooter.get(); }
    // A further record the flight step keeps with the shot.
    Dataset* second() const { return m_second.get(); }
    void setSecond(Dataset* record) { m_second = record; }
    std::uint8_t ammunition() const { return m_ammunition; }
    const Vector4& position() const { return m_position; }
    void setPosition(const Vector4& position) { m_position = position; }
    const Vector4& velocity() const { return m_velocity; }
    void setVelocity(const Vector4& velocity) { m_velocity = velocity; }
    // Kept for the flight step.
    std::uint32_t valueA() const { return m_valueA; }
    std::uint32_t valueB() const { return m_valueB; }
    // Both values are replaced together; to change one, pass the current value of the other.
    void setValues(std::uint32_t a, std::uint32_t b)
    {
        m_valueA = a;
        m_valueB = b;
    }

    // Self may be const or not, so one list serves both. Position goes as one field but velocity
    // as four, the last of them followed by the first value; a visitor meets the fields in exactly
    // this order and grouping.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_shooter, self.m_second, self.m_ammunition, self.m_position);
        v.version(0);
        v.field(self.m_velocity.x, self.m_velocity.y, self.m_velocity.z, self.m_velocity.w, self.m_valueA);
        v.field(self.m_valueB);
    }

private:
    Core::RefPtr<SeaBattleShip> m_shooter;
    Core::RefPtr<Dataset> m_second;
    std::uint8_t m_ammunition = 0; // kind
    Vector4 m_position;
    Vector4 m_velocity; // per battle step
    std::uint32_t m_valueA = 0;
    std::uint32_t m_valueB = 0;
};

} // namespace Database
