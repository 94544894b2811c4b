#pragma once
// The log of calls into renderer services that other parts of the program will provide: each
// stand-in appends one line per call, its operation and arguments ("Visibility::List::cull").
// It records only while enabled (tests enable it), so that a running program collects nothing.

#include <string>
#include <vector>

namespace Render::Interim {

std::vector<std::string>& callLog();
void logCall(std::string line);
void enableCallLog(bool enabled);

} // namespace Render::Interim
