#pragma once
#include <string>

// The town view's shell: its three developer buttons.
std::string townViewMovie();
