#pragma once
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>

namespace Render {

// Turns texture files into Direct3D textures under a byte budget.
class TextureManager_Dx9 : public Core::ResourceManagerBase {
public:
    static constexpr std::uint32_t kManagerId = 0xFF80000Cu;

    // Stores the number of top mip levels to skip (0..8) and applies it to the loaded textures.
    void setDetail(std::uint32_t level);
    // Releases the fallback and streaming textures.
    void releaseDefaults();
};

} // namespace Render
