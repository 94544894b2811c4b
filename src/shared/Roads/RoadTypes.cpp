/*
 * Sorts road type numbers into a street class and a wall class by lookup tables indexed by type,
 * on which the connectable and either-class tests build.
 */
#include "shared/Roads/RoadTypes.h"

#include <array>

namespace Shared::DbAccessRoads {

namespace {

constexpr std::size_t kTypes = 24;
using ClassTable = std::array<std::uint8_t, kTypes>;

// Holds types 6, 11, 12 and 15..17; the wall table holds 2..5, so no type is in both.
constexpr ClassTable kStreetClass = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
constexpr ClassTable kWallClass = {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Types from 24 on belong to no class.
bool flagOf(const ClassTable& table, std::uint32_t type) { return type < kTypes && table[type] != 0; }

} // namespace

bool isStreetClass(std::uint32_t type) { return flagOf(kStreetClass, type); }

bool isWallClass(std::uint32_t type) { return flagOf(kWallClass, type); }

bool isConnectable(std::uint32_t type) { return isStreetClass(type) || isWallClass(type); }

bool inClass(std::uint32_t type, bool street) { return street ? isStreetClass(type) : isWallClass(type); }

bool isCommittedStreet(std::uint32_t type) { return type == WallRoad || type == Street; }

} // namespace Shared::DbAccessRoads
