#pragma once
// Rule-data files asked of the generic resource manager while the tables are built.
#include "core/RefPtr.h"
#include "core/Vfs/GenericResource.h"

namespace Shared {

// The generic manager's resource of the path, asked to load; none when the tree has no such file
// (or there is no manager).
Core::RefPtr<Core::GenericResource> requestRuleFile(const char* path);

// Loaded, or given up: a file that cannot be read (an empty one among them) counts as missing,
// so that it cannot hold the build up for ever.
bool ruleFileSettled(const Core::RefPtr<Core::GenericResource>& resource);

// Loaded with content.
bool ruleFileHasContent(const Core::RefPtr<Core::GenericResource>& resource);

} // namespace Shared
