#pragma once
// The fonts the movies' text fields draw with: the fonts a glyph library names, found in the
// system's font folders, and the locale's font map (a font name replaced by another). A text
// field's font is its name after the map, else the first font of the library.
//
// TextLayout and measuring with the real glyph advances live here too: lines of shaped glyphs,
// wrapped at spaces in multi-line fields with a width.

#include "platform/movie/FontFace.h"
#include "platform/movie/MovieDefinition.h"
#include "platform/movie/TextMetrics.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace movie {

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Where font files named by a glyph library are looked for, in order.
    static const std::vector<std::string>& fontFolders();

    // Opens the fonts the glyph library names; what could not be opened, one text each.
    std::vector<std::string> addFonts(const MovieDefinition& glyphLibrary);
    // A font under a name from a plain file name of the font folders, or from a path.
    bool addFont(const std::string& name, const std::string& fileName, std::string* error);
    bool addFontFile(const std::string& name, const std::string& path, std::string* error);
    // Text fields asking for `from` draw with `to`.
    void mapFont(const std::string& from, const std::string& to);

    bool empty() const { return m_faces.empty(); }
    // The font a text field of that font name draws with; none while the library is empty.
    const FontFace* face(std::string_view name) const;

private:
    struct Named {
        std::string name;
        std::unique_ptr<FontFace> face;
    };
    std::vector<Named> m_faces;
    std::map<std::string, std::string, std::less<>> m_map;
};

struct LaidLine {
    std::vector<ShapedGlyph> glyphs;
    double width = 0.0;
};

struct LaidText {
    std::vector<LaidLine> lines;
    double width = 0.0; // the widest line
    double height = 0.0;
    double ascender = 0.0;
    double lineHeight = 0.0;
    double size = 0.0; // the font size laid out
};

// The text in lines of glyphs at the font size (plain text, lines ending at '\r' or '\n'; a
// single-line field drops its line breaks).
LaidText layOutText(const FontFace& face, const TextLayout& layout);

// Measures with the library's fonts; with an empty library, with the fixed metrics.
class ShapedTextMetrics final : public TextMetrics {
public:
    explicit ShapedTextMetrics(const FontLibrary& fonts) : m_fonts(&fonts) {}
    TextExtent measure(const TextLayout& layout) const override;

private:
    const FontLibrary* m_fonts;
};

} // namespace movie
