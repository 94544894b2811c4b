#include "WorldFiles.h"

namespace WorldCheck {

std::vector<std::string> checkEconomy(const WorldFiles&)
{
    return {};
}

} // namespace WorldCheck
