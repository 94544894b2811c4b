#pragma once
// The main overlay's movie: the game-speed and chat buttons, the centred user message, the
// scenario text, the network chat (recent lines, input line, history), the avatar list and the
// mouse and info tooltips.
#include <string>

std::string mainOverlayMovie();
