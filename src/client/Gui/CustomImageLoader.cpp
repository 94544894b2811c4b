/*
 * Supplies a loader that makes no picture: each address, null included, gives an empty result.
 */
#include "client/Gui/CustomImageLoader.h"

namespace Client {

Core::RefPtr<CustomImageLoader_Dx9> CustomImageLoader_Dx9::create(ClientData* client)
{
    return Core::makeRef<CustomImageLoader_Dx9>(client);
}

Core::RefPtr<NGFxGUI::ImageInfo> CustomImageLoader_Dx9::LoadImage(const char*)
{
    return nullptr;
}

} // namespace Client
