#pragma once
// The market window's movie: its dialog with the three tabs, the trade list with its overlay,
// the goods list and the town information.
#include <string>

std::string tradeMovie();
