/*
 * Writes one log line per call and keeps no state; a step of 0.05 gives
 * "EffectSystem::update(0.05)".
 */
#include "client/Interim/EffectSystem.h"

#include "client/Interim/CallLog.h"

#include <cstdio>

namespace Components {

void EffectSystem::loadDefinitions() { Client::Interim::logCall("EffectSystem::loadDefinitions"); }

void EffectSystem::update(float stepSeconds)
{
    char line[64];
    std::snprintf(line, sizeof line, "EffectSystem::update(%g)", static_cast<double>(stepSeconds));
    Client::Interim::logCall(line);
}

} // namespace Components
