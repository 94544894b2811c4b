#pragma once
// One font file: HarfBuzz shapes text with it (advances and offsets in pixels of a font size)
// and FreeType rasterises its glyphs into 8-bit coverage bitmaps. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace movie {

struct ShapedGlyph {
    std::uint32_t index = 0;   // the glyph in the font
    std::uint32_t cluster = 0; // the first character of the text it stands for
    double advance = 0.0;      // pixels
    double offsetX = 0.0;
    double offsetY = 0.0; // up
};

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0; // from the pen to the bitmap's left edge, pixels
    int top = 0;  // from the baseline up to the bitmap's top row
    std::vector<std::uint8_t> coverage; // width × height, top row first
};

class FontFace {
public:
    // The font of the file; none (with why) when FreeType or HarfBuzz cannot read it.
    static std::unique_ptr<FontFace> open(const std::string& file, std::string* error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // A number of its own for each font opened in the process.
    std::uint32_t serial() const { return m_serial; }
    const std::string& file() const { return m_file; }

    std::vector<ShapedGlyph> shape(std::u16string_view text, double size) const;
    // Above the baseline, and from line to line, for a font size.
    double ascender(double size) const;
    double lineHeight(double size) const;
    // The glyph at a whole pixel size; empty for a glyph without outline (a space).
    GlyphBitmap rasterise(std::uint32_t glyph, int pixelSize) const;

private:
    struct Handles;
    explicit FontFace(std::unique_ptr<Handles> handles, std::string file);

    std::unique_ptr<Handles> m_handles;
    std::string m_file;
    std::uint32_t m_serial;
};

} // namespace movie
