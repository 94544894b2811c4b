#include "client/View/ParameterSet.h"

#include "render/BaseParameter.h"

namespace Client {

ParameterSet::ParameterSet(const char* name) : name(Render::BaseParameter::internName(name)) {}

} // namespace Client
