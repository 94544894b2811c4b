#pragma once
// The logbook window's movie: its dialog with the five page tabs, the advisor list, the mission
// panel, the info list with its details, the company result, the statistic graph and the
// achievement panel.
#include <string>

std::string logbookMovie();
