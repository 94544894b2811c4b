#pragma once
// What the movies' pictures at "img://" addresses come from: the game installs
// an image loader in the player, which answers an image info per address (or
// none).

#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace NGFxGUI {

class ImageInfo : public Core::ReferencedObject {
public:
    // The size in pixels under which the picture is offered to the movies.
    virtual std::uint32_t GetWidth() const = 0;
    virtual std::uint32_t GetHeight() const = 0;
};

class ImageLoader : public Core::ReferencedObject {
public:
    virtual Core::RefPtr<ImageInfo> LoadImage(const char* address) = 0;
};

} // namespace NGFxGUI
