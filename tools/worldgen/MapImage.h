#pragma once
// A picture of the world map for people: land and water, rivers, the sea graph's nodes, towns
// with their numbers, the land ways and the hideout sites, as a PNG file's bytes.
#include <string>

namespace Worldgen {

class SeaMap;

std::string worldMapPng(const SeaMap& seaMap);

} // namespace Worldgen
