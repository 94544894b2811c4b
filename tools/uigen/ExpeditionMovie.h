#pragma once
// The expedition window's movie: the map element (the rendered map, six port buttons, the coast
// with its spot and highlight, the port information), the return-town list, OK and Cancel.
#include <string>

std::string expeditionMovie();
