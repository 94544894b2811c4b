#pragma once
#include "platform/render/D3d9.h"
#include "render/IndexBuffer.h"

#include <vector>

namespace Render {

// The Direct3D 9 index buffer handle.
class IndexBuffer_Dx9 : public IndexBuffer {
public:
    using IndexBuffer::IndexBuffer;

    // The ".ibuf" archive form of a buffer without its index bytes (contents flag 0).
    static std::vector<char> archiveForm(const D3DINDEXBUFFER_DESC& description);

    // Appends the buffer's archive form with its index bytes.
    void saveToBuffer(std::vector<char>& bytes);
};

} // namespace Render
