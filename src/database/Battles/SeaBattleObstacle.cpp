/*
 * Defines the obstacle's constructor and destructor, both defaulted, outside the class.
 */
#include "database/Battles/SeaBattleObstacle.h"

namespace Database {

SeaBattleObstacle::SeaBattleObstacle() = default;
SeaBattleObstacle::~SeaBattleObstacle() = default;

} // namespace Database
