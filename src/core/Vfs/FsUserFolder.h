#pragma once
#include "core/RefPtr.h"

#include <string>

namespace Core {

class Core;
class FsProviderWin32;

// The user's own files (settings, saves, routes) under "/user" of the file tree.
class FsUserFolder {
public:
    // Used instead of the user's data folder when the working folder has it.
    static constexpr const char* kLocalFolderName = ".user";
    // The program's folder inside the user's data folder.
    static constexpr const char* kProgramFolderName = "merchant";
    // The directory of the root the folder is mounted into.
    static constexpr const char* kMountName = "user";

    // ".user" in the working folder when it exists, otherwise the program's folder in the
    // user's data folder, created when missing; empty when there is none.
    static std::string folderPath();
    // Mounts a new disk-folder provider over the folder into "/user" (made when missing);
    // the caller keeps the provider while the folder is mounted. None on failure.
    static RefPtr<FsProviderWin32> mount(Core& core);
};

} // namespace Core
