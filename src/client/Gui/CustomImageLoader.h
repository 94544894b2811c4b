#pragma once
// The movies' pictures from the game: "img://3d/…" names pictures the game
// draws (render targets), "img://archive…" a DDS picture of the file tree.

#include "core/RefPtr.h"
#include "services/gui/GuiImageLoader.h"

namespace Client {

class ClientData;

class CustomImageLoader : public NGFxGUI::ImageLoader {};

class CustomImageLoader_Dx9 : public CustomImageLoader {
public:
    static Core::RefPtr<CustomImageLoader_Dx9> create(ClientData* client);

    explicit CustomImageLoader_Dx9(ClientData* client) : m_client(client) {}
    Core::RefPtr<NGFxGUI::ImageInfo> LoadImage(const char* address) override;

private:
    ClientData* m_client;
};

} // namespace Client
