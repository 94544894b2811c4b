#pragma once
// The source file a converter's handle reads, asked of the generic resource manager.
#include "core/RefPtr.h"
#include "core/Vfs/GenericResource.h"

#include <cstdint>
#include <string_view>

namespace Render {

// The generic manager's resource of the path hash, asked to load; none when the tree has no
// such file (or there is no manager).
Core::RefPtr<Core::GenericResource> requestSourceFile(std::uint32_t pathHash);

// The loaded bytes of the source held while the text is read; none while it is not loaded.
Core::RefPtr<Core::Buffer> loadedSourceBytes(const Core::GenericResource* source);

// The bytes as text.
std::string_view textOf(const Core::Buffer& bytes);

} // namespace Render
