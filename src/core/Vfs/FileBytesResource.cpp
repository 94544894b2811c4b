/*
 * Hands out a counted copy, taken before the lock is released, so it outlives an unload.
 */
#include "core/Vfs/FileBytesResource.h"

#include "core/Vfs/FileBytesManager.h"

#include <mutex>

namespace Core {

RefPtr<Buffer> FileBytesResource::buffer() const
{
    std::lock_guard lock(manager()->lock());
    return static_cast<const FileBytesManager::FileBytesData&>(record()).buffer();
}

} // namespace Core
