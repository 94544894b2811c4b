#pragma once
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>

namespace Render {

// Turns ".vbuf" files into Direct3D vertex buffers under a byte budget.
class VertexBufferManager_Dx9 : public Core::ResourceManagerBase {
public:
    static constexpr std::uint32_t kManagerId = 0xFF800009u;
};

} // namespace Render
