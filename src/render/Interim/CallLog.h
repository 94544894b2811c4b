#pragma once
// The log of calls into services that other parts of the program will provide, for the renderer's
// and the client's stand-ins alike: each appends one line per call, its operation and arguments
// ("Visibility::List::cull", "forwardWindowMessage(0x100, 0x41, 0x1)"). It records only while
// enabled (tests enable it), so that a running program does not collect lines.

#include <string>
#include <vector>

namespace Render::Interim {

std::vector<std::string>& callLog();
void logCall(std::string line);
void enableCallLog(bool enabled);

} // namespace Render::Interim
