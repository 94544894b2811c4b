#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsCustomHandleFactory.h"

namespace Components {

// Puts the file "/<folder>/<name>", whose handles the factory makes, in front of the folder's
// other files; the folder is made under the root (in front of its other children) when absent.
// False without a file tree, or when a file holds the folder's name.
bool insertGeneratedFile(const char* folder, const char* name, Core::RefPtr<Core::FsCustomHandleFactoryBase> factory);

} // namespace Components
