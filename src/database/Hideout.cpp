/*
 * Constructs and destroys hideouts where HideoutData is complete, and looks up their world.
 */
#include "database/Hideout.h"

#include "database/HideoutData.h"
#include "database/World.h"

namespace Database {

Hideout::Hideout() = default;
Hideout::~Hideout() = default;

World* Hideout::getWorld() const { return dataPart ? dataPart->world.get() : nullptr; }

} // namespace Database
