/*
 * Fetches the buffer of a resource's record while the manager's lock is held.
 */
#include "core/Vfs/GenericResource.h"

#include "core/Vfs/GenericManager.h"

#include <mutex>

namespace Core {

RefPtr<Buffer> GenericResource::buffer() const
{
    std::lock_guard lock(manager()->lock());
    return static_cast<const GenericManager::GenericData&>(record()).buffer();
}

} // namespace Core
