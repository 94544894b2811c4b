#pragma once
// The game's image loader for the movies' "img://" addresses.

#include "services/gui/GuiImageLoader.h"

namespace Client {

class CustomImageLoader : public NGFxGUI::ImageLoader {};

} // namespace Client
