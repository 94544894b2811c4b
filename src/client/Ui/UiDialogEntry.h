#pragma once
// One open confirmation dialog: its kind, the movie it is shown in, the class name it was made
// from and a value kept at -1. The entry holds its movie by a counted reference, so the movie
// it names stays a valid object even after the GUI player has closed and purged it.

#include "core/RefPtr.h"
#include "services/gui/GuiMovieBase.h"

#include <cstdint>
#include <string>

namespace Client {

struct UiDialogEntry {
    std::int32_t kind = 0;
    Core::RefPtr<NGFxGUI::GuiMovieBase> dialog; // none when the movie could not be made
    std::string className;
    std::int32_t id = -1;
};

} // namespace Client
