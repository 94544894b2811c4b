#pragma once
// The glyphs the text fields show, rasterised once per font, glyph and pixel size into one
// 512 × 512 coverage texture (D3DFMT_A8 through the render seam). Glyphs sit in rows of slots
// 48 pixels high with 2 pixels between them; a glyph drawn larger than a slot is rasterised at
// the largest size that fits and stretched. When no row has room the atlas starts empty again.

#include "platform/movie/FontFace.h"
#include "platform/render/D3d9.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace movie {

class GlyphAtlas {
public:
    static constexpr int kSize = 512;
    static constexpr int kSlotHeight = 48;
    static constexpr int kPadding = 2;

    struct Entry {
        int x = 0; // the bitmap's place in the atlas
        int y = 0;
        int width = 0; // 0: nothing to draw (a space)
        int height = 0;
        int left = 0; // as GlyphBitmap, in the rasterised size's pixels
        int top = 0;
        double scale = 1.0; // drawn pixels per atlas pixel
    };

    GlyphAtlas();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph at the pixel size, rasterised and placed on first use. Entries stay valid until
    // the atlas starts again (generation() changes).
    const Entry& glyph(const FontFace& face, std::uint32_t index, int pixelSize);
    std::uint32_t generation() const { return m_generation; }
    std::size_t glyphCount() const { return m_entries.size(); }
    // The coverage at an atlas pixel (for tests).
    std::uint8_t coverageAt(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * kSize + x]; }

    // The atlas texture on the device with every glyph placed so far; made on first use, its
    // changed rows written through a lock. None when the device refuses it.
    IDirect3DTexture9* texture(IDirect3DDevice9* device);
    // Drops the texture (the device goes); the glyphs stay and are written again.
    void releaseTexture();

private:
    void clear();
    bool place(int width, int height, int& x, int& y);

    using Key = std::tuple<std::uint32_t, std::uint32_t, int>; // font serial, glyph, pixel size
    std::map<Key, Entry> m_entries;
    std::vector<std::uint8_t> m_pixels;
    int m_rowY = 0; // the current row's top
    int m_rowX = 0; // where the next glyph of the row goes
    std::uint32_t m_generation = 0;
    int m_dirtyTop = 0; // rows [top, bottom) changed since the last upload
    int m_dirtyBottom = 0;
    IDirect3DTexture9* m_texture = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

} // namespace movie
