/*
 * Opens one font file in both HarfBuzz and FreeType and keeps the handles of the two together.
 * HarfBuzz turns text into glyph indices and positions, and those indices can go to rasterise(),
 * since both libraries read face 0 of the same file. Shaping and metrics start from font units and
 * are scaled to the asked size, whereas rasterising sets a whole pixel size on the FreeType face
 * that later calls share.
 */
#include "platform/movie/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <atomic>
#include <cstring>

namespace movie {

// A handle stays null until it is created, so open() can drop a half-filled object at a failing
// step.
struct FontFace::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* font = nullptr;
    double unitsPerEm = 2048.0;
    int pixelSize = 0; // the size FreeType is set to

    // Releases in reverse order of creation. The FreeType face has to go before its library,
    // because FT_Done_FreeType also frees the faces still open and a later FT_Done_Face would
    // touch freed memory.
    ~Handles()
    {
        if (font != nullptr) {
            hb_font_destroy(font);
        }
        if (hbFace != nullptr) {
            hb_face_destroy(hbFace);
        }
        if (blob != nullptr) {
            hb_blob_destroy(blob);
        }
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

namespace {

std::atomic<std::uint32_t> g_serials{0};

} // namespace

FontFace::FontFace(std::unique_ptr<Handles> handles, std::string file)
    : m_handles(std::move(handles)), m_file(std::move(file)), m_serial(++g_serials)
{
}

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::open(const std::string& file, std::string* error)
{
    const auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return std::unique_ptr<FontFace>();
    };
    auto handles = std::make_unique<Handles>();
    if (FT_Init_FreeType(&handles->library) != 0) {
        return fail("FreeType does not start");
    }
    if (FT_New_Face(handles->library, file.c_str(), 0, &handles->face) != 0) {
        return fail("FreeType cannot read the font file \"" + file + "\"");
    }
    // The later scaling divides by units_per_EM, so zero is turned away here.
    if (!FT_IS_SCALABLE(handles->face) || handles->face->units_per_EM == 0) {
        return fail("the font file \"" + file + "\" holds no scalable font");
    }
    handles->blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (handles->blob == nullptr) {
        return fail("HarfBuzz cannot read the font file \"" + file + "\"");
    }
    handles->hbFace = hb_face_create(handles->blob, 0);
    handles->font = hb_font_create(handles->hbFace);
    handles->unitsPerEm = handles->face->units_per_EM;
    const int scale = static_cast<int>(handles->face->units_per_EM);
    // With the scale equal to the em, HarfBuzz reports positions in font units and one HarfBuzz
    // font serves any size; shape() does the conversion to pixels.
    hb_font_set_scale(handles->font, scale, scale);
    return std::unique_ptr<FontFace>(new FontFace(std::move(handles), file));
}

std::vector<ShapedGlyph> FontFace::shape(std::u16string_view text, double size) const
{
    std::vector<ShapedGlyph> result;
    if (text.empty()) {
        return result;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    static_assert(sizeof(char16_t) == sizeof(std::uint16_t));
    std::vector<std::uint16_t> units(text.size());
    std::memcpy(units.data(), text.data(), text.size() * sizeof(char16_t));
    // Adding the text as UTF-16 makes each cluster an index of a UTF-16 unit in `text`, which the
    // line wrapping relies on to find spaces.
    hb_buffer_add_utf16(buffer, units.data(), static_cast<int>(units.size()), 0, static_cast<int>(units.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(m_handles->font, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // For 2048 units per em and size 12, an advance of 1024 units becomes 6 pixels.
    const double unit = size / m_handles->unitsPerEm;
    result.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        ShapedGlyph glyph;
        glyph.index = infos[i].codepoint;
        glyph.cluster = infos[i].cluster;
        glyph.advance = positions[i].x_advance * unit;
        glyph.offsetX = positions[i].x_offset * unit;
        glyph.offsetY = positions[i].y_offset * unit;
        result.push_back(glyph);
    }
    hb_buffer_destroy(buffer);
    return result;
}

double FontFace::ascender(double size) const
{
    return m_handles->face->ascender * size / m_handles->unitsPerEm;
}

double FontFace::lineHeight(double size) const
{
    return m_handles->face->height * size / m_handles->unitsPerEm;
}

GlyphBitmap FontFace::rasterise(std::uint32_t glyph, int pixelSize) const
{
    GlyphBitmap bitmap;
    FT_Face face = m_handles->face;
    if (pixelSize < 1) {
        return bitmap;
    }
    // The size is state of the FreeType face, so it is set only on a change, and remembered only
    // once FreeType has taken it; after a failure the next call tries again.
    if (m_handles->pixelSize != pixelSize) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
            return bitmap;
        }
        m_handles->pixelSize = pixelSize;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return bitmap;
    }
    // The glyph slot belongs to the face and the next load overwrites it, hence the copy.
    const FT_Bitmap& source = face->glyph->bitmap;
    if (source.pixel_mode != FT_PIXEL_MODE_GRAY || source.width == 0 || source.rows == 0) {
        return bitmap;
    }
    bitmap.width = static_cast<int>(source.width);
    bitmap.height = static_cast<int>(source.rows);
    bitmap.left = face->glyph->bitmap_left;
    bitmap.top = face->glyph->bitmap_top;
    bitmap.coverage.resize(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
    for (int row = 0; row < bitmap.height; ++row) {
        // FreeType's rows are `pitch` bytes apart, which can be more than the width, while
        // coverage is packed: with width 5 and pitch 8, row 2 is read from byte 16 and written at
        // byte 10.
        const unsigned char* from = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
        std::memcpy(bitmap.coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.width),
                    from, static_cast<std::size_t>(bitmap.width));
    }
    return bitmap;
}

} // namespace movie
