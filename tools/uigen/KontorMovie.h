#pragma once
// The trading office's movie: its dialog with the five page buttons over the picture, the
// private, result, store, goods and administrator pages, the goods and administrator lists and
// the administrator's good picker.
#include <string>

std::string kontorMovie();
