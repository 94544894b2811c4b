/*
 * Turns each call into one line of the render call log; the step is only printed, and no effect
 * state is kept.
 */
#include "components/Interim/EffectSystem.h"

#include "render/Interim/CallLog.h"

#include <cstdio>

namespace Components {

void EffectSystem::loadDefinitions() { Render::Interim::logCall("EffectSystem::loadDefinitions"); }

void EffectSystem::update(float stepSeconds)
{
    char line[64];
    std::snprintf(line, sizeof line, "EffectSystem::update(%g)", static_cast<double>(stepSeconds));
    Render::Interim::logCall(line);
}

} // namespace Components
