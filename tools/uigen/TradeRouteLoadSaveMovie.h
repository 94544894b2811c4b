#pragma once
#include <string>

// The movie of the saved trade routes' window: the list of routes, the name input and the save,
// load and delete buttons.
std::string tradeRouteLoadSaveMovie();
