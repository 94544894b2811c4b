#pragma once
// The movies' pictures from the game. "img://3d/<name>" names a picture the game draws:
//
//   shipyard       the shipyard's ship preview              512 × 512
//   minimap        the current view's minimap               246 × 184
//   mediterranean  the expedition map                       537 × 251
//   loading        the loading screen's capture             100 × 100
//   cartdepot      the cart depot's preview                 512 × 512
//
// tested in this order, a name that begins with one of them being enough, without regard to
// case; a missing game texture still gives a picture of the size, which shows nothing.
// "img://archive<path>" is a DDS picture of the file tree. Anything else gives none.

#include "client/Gui/CustomImageLoader.h"
#include "core/RefPtr.h"

#include <cstddef>
#include <cstdint>

namespace Render {
class Texture;
} // namespace Render

namespace Client {

class ClientData;

class CustomImageLoader_Dx9 : public CustomImageLoader {
public:
    static constexpr const char* kGamePrefix = "img://3d/";
    static constexpr const char* kArchivePrefix = "img://archive";

    // None without a client.
    static Core::RefPtr<CustomImageLoader_Dx9> create(ClientData* client);

    explicit CustomImageLoader_Dx9(ClientData* client) : m_client(client) {}
    Core::RefPtr<NGFxGUI::ImageInfo> LoadImage(const char* address) override;

private:
    Core::RefPtr<NGFxGUI::ImageInfo> loadGamePicture(const char* name) const;
    Core::RefPtr<NGFxGUI::ImageInfo> loadArchivePicture(const char* path) const;
    Render::Texture* minimapTexture() const;

    ClientData* m_client;
};

} // namespace Client
