#pragma once
#include <string>

// The sea map's shell: the exit button and the list of towns to enter.
std::string seaMapMovie();
