#pragma once
// The client's stand-ins log their calls in the one log of calls into services still to come.

#include "render/Interim/CallLog.h"

namespace Client::Interim {

using Render::Interim::callLog;
using Render::Interim::enableCallLog;
using Render::Interim::logCall;

} // namespace Client::Interim
