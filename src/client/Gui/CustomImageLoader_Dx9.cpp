/*
 * Turns a picture address into an image object, choosing the source by the address's prefix,
 * without regard to case. Game pictures wrap a texture that a UI proxy or the town view draws;
 * archive pictures are read whole through the GUI player's file opener and decoded as DDS. An
 * address with neither prefix gives none. Each step towards a texture or file may be absent, and
 * is checked for null on the way.
 */
#include "client/Gui/CustomImageLoader_Dx9.h"

#include "client/ClientData.h"
#include "client/Gui/CustomImageInfo_Dx9.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/TownView.h"
#include "client/View/ViewMgr.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/FileOpener.h"
#include "services/gui/PictureInfo.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace Client {

namespace {

constexpr int kArchiveOpenFlags = movie::FileOpener::kOpenRead | movie::FileOpener::kOpenBuffered; // 33

bool startsWithNoCase(const char* text, const char* prefix)
{
    // A text shorter than the prefix stops at its own terminator, which differs from the prefix
    // character there, so nothing is read past its end.
    for (; *prefix != '\0'; ++text, ++prefix) {
        // tolower is undefined for negative values, which a plain char above 0x7F can have.
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) {
            return false;
        }
    }
    return true;
}

} // namespace

Core::RefPtr<CustomImageLoader_Dx9> CustomImageLoader_Dx9::create(ClientData* client)
{
    return client != nullptr ? Core::makeRef<CustomImageLoader_Dx9>(client) : nullptr;
}

Core::RefPtr<NGFxGUI::ImageInfo> CustomImageLoader_Dx9::LoadImage(const char* address)
{
    if (address == nullptr) {
        return nullptr;
    }
    if (startsWithNoCase(address, kGamePrefix)) {
        // The names are matched without the prefix, so its length is skipped.
        return loadGamePicture(address + std::strlen(kGamePrefix));
    }
    if (startsWithNoCase(address, kArchivePrefix)) {
        return loadArchivePicture(address + std::strlen(kArchivePrefix));
    }
    return nullptr;
}

Render::Texture* CustomImageLoader_Dx9::minimapTexture() const
{
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    if (views == nullptr) {
        return nullptr;
    }
    // Only the town view draws a minimap so far; the view manager has no picture of its own
    // to fall back on yet.
    if (const auto* town = dynamic_cast<const TownView*>(views->currentView())) {
        return town->minimapTexture();
    }
    return nullptr;
}

Core::RefPtr<NGFxGUI::ImageInfo> CustomImageLoader_Dx9::loadGamePicture(const char* name) const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    const auto make = [](Render::Texture* texture, std::uint32_t width, std::uint32_t height) {
        // The base-class reference takes its own count before the temporary from makeRef ends with
        // the statement.
        return Core::RefPtr<NGFxGUI::ImageInfo>(Core::makeRef<CustomImageInfo_Dx9>(texture, width, height).get());
    };
    // Only the beginning has to match, so "shipyard" with anything after it lands here too. A
    // known name gives an image object of the stated size even while its texture is null;
    // GetTexture then returns none.
    if (startsWithNoCase(name, "shipyard")) {
        return make(proxies != nullptr ? proxies->shipyard().getPreviewTexture() : nullptr, 512, 512);
    }
    if (startsWithNoCase(name, "minimap")) {
        return make(minimapTexture(), 246, 184);
    }
    if (startsWithNoCase(name, "mediterranean")) {
        const MediterraneanMap* map = proxies != nullptr ? proxies->expedition().map() : nullptr;
        // The size comes from constants, so it holds without a map as well.
        return make(map != nullptr ? map->texture() : nullptr, MediterraneanMap::kPictureWidth,
                    MediterraneanMap::kPictureHeight);
    }
    if (startsWithNoCase(name, "loading")) {
        return make(proxies != nullptr ? proxies->game().loadingCaptureTexture() : nullptr, 100, 100);
    }
    if (startsWithNoCase(name, "cartdepot")) {
        return make(proxies != nullptr ? proxies->cartDepot().previewImage() : nullptr, 512, 512);
    }
    return nullptr;
}

Core::RefPtr<NGFxGUI::ImageInfo> CustomImageLoader_Dx9::loadArchivePicture(const char* path) const
{
    NGFxGUI::CGFxPlayer* player = m_client != nullptr ? m_client->getGuiPlayer() : nullptr;
    NGFxGUI::FileOpener* opener = player != nullptr ? player->fileOpener() : nullptr;
    if (opener == nullptr) {
        return nullptr;
    }
    std::unique_ptr<movie::File> file = opener->OpenFile(path, kArchiveOpenFlags, movie::FileOpener::kModeDefault);
    if (!file || !file->IsValid()) {
        return nullptr;
    }
    const std::int32_t length = file->GetLength();
    // Ruled out before the cast below, which would turn a negative length into a huge size.
    if (length <= 0) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::int32_t got = 0;
    // Read may deliver less than asked: of 100 bytes, 60 may come first, and the next call asks
    // for the other 40 at offset 60. Zero or a negative result ends the loop.
    while (got < length) {
        const std::int32_t step = file->Read(bytes.data() + got, length - got);
        if (step <= 0) {
            break;
        }
        got += step;
    }
    file->Close();
    // A file cut short is refused rather than decoded with zeros at its end.
    if (got != length) {
        return nullptr;
    }
    return Core::RefPtr<NGFxGUI::ImageInfo>(NGFxGUI::PictureInfo::fromDds(std::move(bytes)).get());
}

} // namespace Client
