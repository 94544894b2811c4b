#pragma once
#include "core/MapPoint.h"

namespace Database {

// A record's sea-map cell is the maps' cell.
using SeaMapCell = Core::MapPoint;

} // namespace Database
