#pragma once
// The ship reorganisation window's movie: the two ship lists with their holders, the captain
// block and the sailor control of two convoys, and the drag image.
#include <string>

std::string organizeShipsMovie();
