#pragma once
// The movies written by a generator of their own (the clip trees the screens bind), instead of
// the minimal movie every window gets.
#include <string>

// The authored movie of the window ("GuiTrade"), or an empty text when it has none.
std::string authoredMovie(const std::string& name);
