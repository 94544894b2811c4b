#pragma once
// The convoy-naming pop-up's movie: its title, question, name input, OK and Cancel.
#include <string>

std::string createConvoyMovie();
