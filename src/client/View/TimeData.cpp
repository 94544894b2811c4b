/*
 * Builds an empty curve that carries only its interned name.
 */
#include "client/View/TimeData.h"

#include "render/BaseParameter.h"

namespace Client {

TimeData::TimeData(const char* name) : name(Render::BaseParameter::internName(name)) {}

} // namespace Client
