#pragma once
// What the movies' pictures at "img://" addresses come from: the game installs an image loader
// in the player, which answers an image info per address (or none). An info offers its picture
// under a size of its own and gives the runtime's texture that shows it.

#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace movie {
class BoundTexture;
class Renderer;
} // namespace movie

namespace NGFxGUI {

class ImageInfo : public Core::ReferencedObject {
public:
    // The kinds of image infos.
    static constexpr int kKindPicture = 1;
    static constexpr int kKindCustom = 2;

    struct Rect {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    // The size in pixels under which the picture is offered to the movies.
    virtual std::uint32_t GetWidth() const = 0;
    virtual std::uint32_t GetHeight() const = 0;
    // The texture that shows the picture on the renderer's device, or none.
    virtual movie::BoundTexture* GetTexture(movie::Renderer* renderer) = 0;
    // (0, 0) to (width, height).
    virtual Rect GetRect() const
    {
        return {0, 0, static_cast<std::int32_t>(GetWidth()), static_cast<std::int32_t>(GetHeight())};
    }
    virtual int kind() const = 0;
};

class ImageLoader : public Core::ReferencedObject {
public:
    virtual Core::RefPtr<ImageInfo> LoadImage(const char* address) = 0;
};

} // namespace NGFxGUI
