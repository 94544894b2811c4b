#pragma once
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>

namespace Render {

// Turns ".ibuf" files into Direct3D index buffers under a byte budget.
class IndexBufferManager_Dx9 : public Core::ResourceManagerBase {
public:
    static constexpr std::uint32_t kManagerId = 0xFF80000Au;
};

} // namespace Render
