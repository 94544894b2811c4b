#pragma once
// The log of calls into services that other parts of the program will provide: each stand-in
// appends one line per call, its operation and arguments ("forwardWindowMessage(0x100, 0x41,
// 0x1)"). It records only while enabled (tests enable it), so that a running program does not
// collect lines.

#include <string>
#include <vector>

namespace Client::Interim {

std::vector<std::string>& callLog();
void logCall(std::string line);
void enableCallLog(bool enabled);

} // namespace Client::Interim
