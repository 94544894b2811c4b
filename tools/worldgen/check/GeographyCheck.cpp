#include "WorldFiles.h"

namespace WorldCheck {

std::vector<std::string> checkGeography(const WorldFiles&)
{
    return {};
}

} // namespace WorldCheck
