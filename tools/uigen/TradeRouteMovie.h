#pragma once
#include <string>

// The movie of the trade-route editor: the map tab with the towns, the stop flags and the route's
// legs, and the lists tab with the stops, the three goods lists and the stop's settings.
std::string tradeRouteMovie();
