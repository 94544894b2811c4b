/*
 * Rasterises glyphs on first use into a byte image in memory, remembers where each one sits, and
 * copies changed rows to a Direct3D texture on demand. glyph() finds or adds an entry and widens
 * the dirty row range; texture() uploads that range and empties it, so a caller asks for its
 * glyphs first and for the texture afterwards. The memory image is the master copy, from which a
 * dropped texture is filled again without rasterising.
 */
#include "platform/movie/GlyphAtlas.h"


#include <algorithm>
#include <cmath>
#include <cstring>

namespace movie {

GlyphAtlas::GlyphAtlas() : m_pixels(static_cast<std::size_t>(kSize) * kSize, 0) {}

GlyphAtlas::~GlyphAtlas() { releaseTexture(); }

// References handed out by glyph() dangle after this, and the raised generation is how their
// holders notice. All rows become dirty so that the old glyphs' pixels are wiped from the texture
// too.
void GlyphAtlas::clear()
{
    m_entries.clear();
    std::fill(m_pixels.begin(), m_pixels.end(), std::uint8_t{0});
    m_rowX = 0;
    m_rowY = 0;
    ++m_generation;
    m_dirtyTop = 0;
    m_dirtyBottom = kSize;
}

bool GlyphAtlas::place(int width, int height, int& x, int& y)
{
    if (width + kPadding > kSize || height > kSlotHeight) {
        return false;
    }
    // Rows lie 50 pixels apart and start at 0, 50 and so on up to 450; one at 500 would need 550
    // of the 512 rows.
    if (m_rowX + width + kPadding > kSize) {
        m_rowX = 0;
        m_rowY += kSlotHeight + kPadding;
    }
    if (m_rowY + kSlotHeight + kPadding > kSize) {
        return false;
    }
    x = m_rowX + kPadding;
    y = m_rowY + kPadding;
    m_rowX += width + kPadding;
    return true;
}

const GlyphAtlas::Entry& GlyphAtlas::glyph(const FontFace& face, std::uint32_t index, int pixelSize)
{
    pixelSize = std::max(pixelSize, 1);
    const Key key{face.serial(), index, pixelSize};
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        return found->second;
    }
    // Large sizes are rasterised smaller until the glyph fits a slot.
    int rasterSize = std::min(pixelSize, kSlotHeight - kPadding);
    GlyphBitmap bitmap = face.rasterise(index, rasterSize);
    // A bitmap can be taller than its nominal size: one 60 high at size 46 is made again at 46 *
    // 46 / 60 = 35.
    if (bitmap.height > kSlotHeight - kPadding) {
        rasterSize = std::max(1, rasterSize * (kSlotHeight - kPadding) / bitmap.height);
        bitmap = face.rasterise(index, rasterSize);
    }
    Entry entry;
    entry.scale = static_cast<double>(pixelSize) / rasterSize;
    // A bitmap that is empty or still too tall keeps width 0, and its entry is stored all the
    // same, so it is not rasterised again.
    if (bitmap.width > 0 && bitmap.height > 0 && bitmap.height <= kSlotHeight - kPadding) {
        int x = 0;
        int y = 0;
        if (!place(bitmap.width, bitmap.height, x, y)) {
            clear();
            if (!place(bitmap.width, bitmap.height, x, y)) {
                return m_entries.emplace(key, entry).first->second;
            }
        }
        for (int row = 0; row < bitmap.height; ++row) {
            std::memcpy(&m_pixels[static_cast<std::size_t>(y + row) * kSize + static_cast<std::size_t>(x)],
                        &bitmap.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.width)],
                        static_cast<std::size_t>(bitmap.width));
        }
        entry.x = x;
        entry.y = y;
        entry.width = bitmap.width;
        entry.height = bitmap.height;
        entry.left = bitmap.left;
        entry.top = bitmap.top;
        if (m_dirtyTop >= m_dirtyBottom) {
            m_dirtyTop = y;
            m_dirtyBottom = y + bitmap.height;
        } else {
            m_dirtyTop = std::min(m_dirtyTop, y);
            m_dirtyBottom = std::max(m_dirtyBottom, y + bitmap.height);
        }
    }
    return m_entries.emplace(key, entry).first->second;
}

IDirect3DTexture9* GlyphAtlas::texture(IDirect3DDevice9* device)
{
    if (device == nullptr) {
        return nullptr;
    }
    if (m_device != device) {
        releaseTexture();
    }
    if (m_texture == nullptr) {
        if (FAILED(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &m_texture, nullptr))) {
            m_texture = nullptr;
            return nullptr;
        }
        // The atlas holds its own reference to the device until releaseTexture().
        device->AddRef();
        m_device = device;
        m_dirtyTop = 0;
        m_dirtyBottom = kSize;
    }
    if (m_dirtyTop < m_dirtyBottom) {
        // The whole level is locked (not every device locks a part); only the changed rows are written.
        D3DLOCKED_RECT locked;
        // After a failed lock the dirty range stays, so the next call tries again.
        if (SUCCEEDED(m_texture->LockRect(0, &locked, nullptr, 0)) && locked.pBits != nullptr) {
            for (int row = m_dirtyTop; row < m_dirtyBottom; ++row) {
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                            &m_pixels[static_cast<std::size_t>(row) * kSize], kSize);
            }
            m_texture->UnlockRect(0);
            m_dirtyTop = m_dirtyBottom = 0;
        }
    }
    return m_texture;
}

void GlyphAtlas::releaseTexture()
{
    safeRelease(m_texture);
    safeRelease(m_device);
    m_dirtyTop = 0;
    m_dirtyBottom = kSize;
}

} // namespace movie
