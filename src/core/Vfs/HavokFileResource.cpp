/*
 * Fetches the buffer of a resource's record while the manager's lock is held.
 */
#include "core/Vfs/HavokFileResource.h"

#include "core/Vfs/HavokFileManager.h"

#include <mutex>

namespace Core {

RefPtr<Buffer> HavokFileResource::buffer() const
{
    std::lock_guard lock(manager()->lock());
    return static_cast<const HavokFileManager::HavokFileData&>(record()).buffer();
}

} // namespace Core
