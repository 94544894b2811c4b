/*
 * Finds the folder of the running executable through the proc file system and changes the
 * process's working folder.
 */
#include "platform/os/ProcessFolder.h"

#include <unistd.h>

#include <climits>

namespace os {

std::string executableFolder()
{
    char path[PATH_MAX];
    // The link text comes without a terminating zero, so only the returned length marks its end.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string full(path, static_cast<std::size_t>(length));
    const std::size_t slash = full.find_last_of('/');
    // "/opt/app/prog" gives "/opt/app"; a program directly under the root gives "/" instead of an
    // empty text.
    return slash == std::string::npos ? std::string() : full.substr(0, slash == 0 ? 1 : slash);
}

bool setWorkingFolder(const std::string& folder) { return !folder.empty() && ::chdir(folder.c_str()) == 0; }

} // namespace os
