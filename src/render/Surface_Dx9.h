#pragma once
#include "platform/render/D3d9.h"
#include "render/Surface.h"

#include <cstdint>

namespace Render {

// The Direct3D 9 surface: one IDirect3DSurface9 (counted), none until it is made.
class Surface_Dx9 : public Surface {
public:
    // The device's creator of "Render::Surface": a new surface without a Direct3D surface.
    static Core::ReferencedObject* createObject(Device* device, std::uint32_t argument);

    Surface_Dx9() = default;
    // Takes its own reference to the surface.
    explicit Surface_Dx9(IDirect3DSurface9* surface);
    ~Surface_Dx9() override;

    bool loadFromFile(Device* device, const char* name, bool systemMemory) override;
    bool loadFromMemory(Device* device, const Core::Buffer& buffer, std::uint32_t colourKey,
                        bool systemMemory) override;
    bool create(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t formatIndex,
                bool systemMemory) override;
    bool lock(const RECT* rect, void** bits, std::int32_t* pitch) override;
    void unlock() override;
    // 0 without a surface.
    std::uint32_t width() const override;
    std::uint32_t height() const override;
    // The unknown row without a surface or for a format outside the table.
    std::uint32_t formatIndex() const override;
    bool isSystemMemory() const override;

    IDirect3DSurface9* surface() const { return m_surface; }

private:
    // The description, or false without a surface.
    bool describe(D3DSURFACE_DESC& desc) const;

    IDirect3DSurface9* m_surface = nullptr;
};

} // namespace Render
