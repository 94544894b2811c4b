#pragma once
#include "core/MapPoint.h"

namespace Shared {

using MapPoint = Core::MapPoint;

} // namespace Shared
