/*
 * Records its calls in the render call log and moves nothing; init reports success, and the
 * animate flag is printed as 1 or 0.
 */
#include "components/Interim/MotionManager.h"

#include "render/Interim/CallLog.h"

#include <cstdio>

namespace Components {

bool MotionManager::init()
{
    Render::Interim::logCall("MotionManager::init");
    return true;
}

void MotionManager::update(float seconds, bool animate)
{
    char line[64];
    std::snprintf(line, sizeof line, "MotionManager::update(%g, %d)", static_cast<double>(seconds), animate ? 1 : 0);
    Render::Interim::logCall(line);
}

} // namespace Components
