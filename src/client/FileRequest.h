#pragma once
// Files of the tree taken as resources of the generic manager, by path hash.
#include "core/RefPtr.h"
#include "core/Vfs/GenericResource.h"

#include <cstdint>

namespace Client {

// The resource of the file, not asked to load; none when the tree has no such file (or there
// is no manager).
Core::RefPtr<Core::GenericResource> findFile(std::uint32_t pathHash);
// The same, asked to load.
Core::RefPtr<Core::GenericResource> requestFile(std::uint32_t pathHash);

} // namespace Client
