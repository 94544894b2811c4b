/*
 * Neither function does anything yet, so calls have no effect.
 */
#include "shared/WebPages.h"

namespace Shared {

void registerWebPages(Core::FsNode*, Database::World*) {}

void unregisterWebPages(Core::FsNode*) {}

} // namespace Shared
