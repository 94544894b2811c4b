#pragma once
#include "platform/render/D3d9.h"
#include "render/Surface.h"

namespace Render {

// The Direct3D 9 surface: one IDirect3DSurface9 (counted), none until it is made. Loading and
// creating the surface come with the surface's own operations.
class Surface_Dx9 : public Surface {
public:
    Surface_Dx9() = default;
    // Takes its own reference to the surface.
    explicit Surface_Dx9(IDirect3DSurface9* surface) : m_surface(surface)
    {
        if (m_surface != nullptr) {
            m_surface->AddRef();
        }
    }
    ~Surface_Dx9() override { safeRelease(m_surface); }

    IDirect3DSurface9* surface() const { return m_surface; }

private:
    IDirect3DSurface9* m_surface = nullptr;
};

} // namespace Render
