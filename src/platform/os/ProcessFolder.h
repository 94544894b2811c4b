#pragma once
#include <string>

namespace os {

// The folder of the running program's executable (without the trailing separator); empty when
// it cannot be told.
std::string executableFolder();

// Makes the folder the process's working folder; false when it cannot.
bool setWorkingFolder(const std::string& folder);

} // namespace os
