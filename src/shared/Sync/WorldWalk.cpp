#include "shared/Sync/WorldWalk.h"

#include "database/Town.h"
#include "database/World.h"

namespace Shared {

void WorldWalk::visit(Database::World& world, const Visitor& visitor)
{
    visitor(world);
    for (const Core::RefPtr<Database::Town>& town : world.towns()) {
        if (town) {
            location(*town, visitor);
        }
    }
}

void WorldWalk::location(Database::Hideout& location, const Visitor& visitor)
{
    visitor(location);
}

} // namespace Shared
