#pragma once
// The fleet list's movie: its dialog with the three pages, the four fleet lists with their row
// clips, the trade-route summary and figures and the expedition page.
#include <string>

std::string convoiListMovie();
