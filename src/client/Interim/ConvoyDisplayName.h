#pragma once
// Stand-in for the display names of convoys and cart trains until the text helpers of the fleet
// screens exist: every convoy is named by the text id "ID_GUI_KONVOI" and every cart train by
// "ID_GUI_TREK", whoever owns them.
#include "core/WideString.h"

namespace Database {
class Convoy;
class Trek;
} // namespace Database

namespace Client {

void convoyDisplayName(const Database::Convoy& convoy, Core::WideString& text);
void cartTrainDisplayName(const Database::Trek& trek, Core::WideString& text);

} // namespace Client
