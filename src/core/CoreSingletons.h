#pragma once

namespace Core {

// Registers the core's singletons in their fixed order: "FsRoot", "GenericManager",
// "MessageCentral", "StringDatabase", "Registry", "CoreInternals", "Win32HddLock",
// "TaskScheduler", "HavokFileManager". Later subsystems register theirs behind these. A record
// already registered is not registered again.
void registerCoreSingletons();

} // namespace Core
