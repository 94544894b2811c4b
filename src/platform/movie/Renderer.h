#pragma once
// Draws the movie views through the Direct3D 9 seam: every shape is a quad (a parallelogram in
// window pixels) in one colour, blended over what is drawn already. Per quad the vertex shader
// gets two constants, c0 = (corner x, corner y, first edge x, first edge y) and c1 = (second edge
// x, second edge y, viewport width, viewport height), the pixel shader c0 = (red, green, blue,
// alpha), and one strip of two triangles is drawn, so the recording device's log shows each quad.
// A textured quad (a glyph of the atlas, an image) also sets c2 = (u, v, u extent, v extent) of
// the texture on stage 0, and the textured pixel shader's c1 = (1 for coverage, else 0): coverage
// (the glyph atlas) gives the quad's colour its alpha, an image is tinted by the colour.

#include "platform/movie/GlyphAtlas.h"
#include "platform/render/D3d9.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace movie {

struct Quad {
    float x = 0.0f; // the corner, in pixels of the viewport
    float y = 0.0f;
    float ux = 0.0f; // the edge along the shape's width
    float uy = 0.0f;
    float vx = 0.0f; // the edge along its height
    float vy = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

// The part of the window a movie is drawn into, in pixels.
struct ViewportRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class FontLibrary;

// A texture's part a quad shows: u, v of its corner and the extents along its edges.
struct TextureRect {
    float u = 0.0f;
    float v = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

class Renderer {
public:
    // The texture of an image node's source, made on the device with a reference for the
    // renderer (none: the image is not drawn). Asked once per source while bound.
    using ImageSource = std::function<IDirect3DTexture9*(IDirect3DDevice9* device, const std::string& source)>;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Binds the renderer to the device (again after a reset), making its shaders, vertex
    // declaration and quad buffer; false when the device refuses one of them.
    bool bind(IDirect3DDevice9* device);
    // Releases what the renderer made and forgets the device.
    void unbind();
    // While the device is lost nothing is drawn.
    void setDeviceLost(bool lost) { m_lost = lost; }
    bool isUsable() const { return m_device != nullptr && !m_lost; }
    IDirect3DDevice9* device() const { return m_device; }

    // One frame of the GUI: a scene of its own on the device.
    bool beginFrame();
    void endFrame();
    // Sets the viewport and the drawing states for one movie.
    void beginMovie(const ViewportRect& viewport);
    void drawQuad(const Quad& quad);
    void drawTexturedQuad(const Quad& quad, IDirect3DTexture9* texture, const TextureRect& part, bool coverage);

    // The fonts text is drawn with (none: text fields are not drawn). Not owned.
    void setFonts(const FontLibrary* fonts) { m_fonts = fonts; }
    const FontLibrary* fonts() const { return m_fonts; }
    GlyphAtlas& glyphAtlas() { return m_atlas; }
    void setImageSource(ImageSource source);
    // The image's texture from the image source, kept while bound; none without one.
    IDirect3DTexture9* imageTexture(const std::string& source);

    std::size_t quadsDrawn() const { return m_quads; }

private:
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DVertexShader9* m_vertexShader = nullptr;
    IDirect3DPixelShader9* m_pixelShader = nullptr;
    IDirect3DPixelShader9* m_texturedShader = nullptr;
    IDirect3DVertexDeclaration9* m_declaration = nullptr;
    IDirect3DVertexBuffer9* m_corners = nullptr;
    UINT m_cornerRegister = 0;
    UINT m_edgeRegister = 1;
    UINT m_colourRegister = 0;
    UINT m_uvRegister = 2;
    UINT m_texturedColourRegister = 0;
    UINT m_modeRegister = 1;
    IDirect3DTexture9* m_boundTexture = nullptr; // on stage 0 now; null: the colour shader is set
    const FontLibrary* m_fonts = nullptr;
    GlyphAtlas m_atlas;
    ImageSource m_imageSource;
    std::map<std::string, IDirect3DTexture9*, std::less<>> m_images;
    ViewportRect m_viewport;
    bool m_lost = false;
    bool m_inFrame = false;
    std::size_t m_quads = 0;
};

} // namespace movie
