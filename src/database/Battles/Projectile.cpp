/*
 * Sets up a shot from its shooter, ammunition, position and velocity; the second record and the
 * two values stay as they were, none and 0 on a new shot.
 */
#include "database/Battles/Projectile.h"

#include "database/Battles/SeaBattleShip.h"

namespace Database {

Projectile::Projectile() = default;
Projectile::~Projectile() = default;

void Projectile::initialize(const Vector4& velocity, SeaBattleShip* shooter, std::uint8_t ammunition,
                            const Vector4& position)
{
    m_shooter = shooter;
    m_ammunition = ammunition;
    m_position = position;
    m_velocity = velocity;
}


} // namespace Database
