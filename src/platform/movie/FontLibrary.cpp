/*
 * Keeps fonts under names and lays text out in them. Fonts named by a glyph library are searched
 * for in fixed system folders and opened as FontFace objects; a lookup goes through the name map
 * first and falls back on the first font added. Layout splits multiline text into paragraphs,
 * shapes each one and wraps its glyphs into lines, and measuring returns the width and height of
 * such a layout.
 */
#include "platform/movie/FontLibrary.h"

#include "platform/movie/MovieReader.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <filesystem>
#include <system_error>

namespace movie {

FontLibrary::FontLibrary() = default;
FontLibrary::~FontLibrary() = default;

const std::vector<std::string>& FontLibrary::fontFolders()
{
    static const std::vector<std::string> folders = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype",
                                                     "/usr/share/fonts", "/usr/local/share/fonts"};
    return folders;
}

std::vector<std::string> FontLibrary::addFonts(const MovieDefinition& glyphLibrary)
{
    std::vector<std::string> problems;
    for (const FontDefinition& font : glyphLibrary.fonts) {
        std::string error;
        if (!addFont(font.name, font.file, &error)) {
            problems.push_back(std::move(error));
        }
    }
    return problems;
}

bool FontLibrary::addFont(const std::string& name, const std::string& fileName, std::string* error)
{
    // A glyph library only names a file; it never leads out of the font folders.
    if (!isFontFileName(fileName)) {
        if (error != nullptr) {
            *error = "the font file name \"" + fileName.substr(0, 64) + "\" is not a plain file name";
        }
        return false;
    }
    // The first folder that holds the file decides: if the font does not open there, later folders
    // are not tried. The error_code overload keeps a folder that cannot be examined from throwing.
    for (const std::string& folder : fontFolders()) {
        const std::filesystem::path path = std::filesystem::path(folder) / fileName;
        std::error_code failed;
        if (std::filesystem::is_regular_file(path, failed)) {
            return addFontFile(name, path.string(), error);
        }
    }
    if (error != nullptr) {
        *error = "the font file \"" + fileName + "\" is in none of the font folders";
    }
    return false;
}

bool FontLibrary::addFontFile(const std::string& name, const std::string& path, std::string* error)
{
    // Opened before the list is touched, so a failure leaves a font already held under this name
    // in place. Replacing keeps the entry's position, which matters because the first entry is the
    // fallback of face().
    std::unique_ptr<FontFace> face = FontFace::open(path, error);
    if (!face) {
        return false;
    }
    const auto same = std::find_if(m_faces.begin(), m_faces.end(), [&name](const Named& n) { return n.name == name; });
    if (same != m_faces.end()) {
        same->face = std::move(face);
    } else {
        m_faces.push_back({name, std::move(face)});
    }
    return true;
}

void FontLibrary::mapFont(const std::string& from, const std::string& to) { m_map.insert_or_assign(from, to); }

const FontFace* FontLibrary::face(std::string_view name) const
{
    if (m_faces.empty()) {
        return nullptr;
    }
    // One step only: the mapped name is not looked up in the map again.
    if (const auto mapped = m_map.find(name); mapped != m_map.end()) {
        name = mapped->second;
    }
    for (const Named& named : m_faces) {
        if (named.name == name) {
            return named.face.get();
        }
    }
    return m_faces.front().face.get();
}

namespace {

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// The paragraph's glyphs in lines no wider than `room` (none: one line), broken after spaces;
// a word longer than a line is cut between glyphs.
void wrapParagraph(std::u16string_view paragraph, const std::vector<ShapedGlyph>& glyphs, double room,
                   std::vector<LaidLine>& lines)
{
    LaidLine line;
    std::size_t lastSpace = SIZE_MAX; // index in line.glyphs of the last space
    for (const ShapedGlyph& glyph : glyphs) {
        const bool space = glyph.cluster < paragraph.size() && paragraph[glyph.cluster] == u' ';
        // A space never starts a new line, so spaces may run past `room`. The line must hold
        // something already, so that a glyph wider than `room` still gets placed.
        if (room > 0.0 && !space && !line.glyphs.empty() && line.width + glyph.advance > room) {
            LaidLine next;
            // With room 50 and advances of 10, "abc def" breaks at e: the line is cut back to
            // "abc" (30), the space is dropped, and d opens the next line, where e and f follow.
            // Without a space the line stays whole and the current glyph starts the next one.
            if (lastSpace != SIZE_MAX) {
                next.glyphs.assign(line.glyphs.begin() + static_cast<std::ptrdiff_t>(lastSpace) + 1, line.glyphs.end());
                line.glyphs.resize(lastSpace);
            }
            line.width = 0.0;
            for (const ShapedGlyph& kept : line.glyphs) {
                line.width += kept.advance;
            }
            for (const ShapedGlyph& moved : next.glyphs) {
                next.width += moved.advance;
            }
            lines.push_back(std::move(line));
            line = std::move(next);
            // The index pointed into the finished line, and the moved glyphs hold no space.
            lastSpace = SIZE_MAX;
        }
        if (space) {
            lastSpace = line.glyphs.size();
        }
        line.glyphs.push_back(glyph);
        line.width += glyph.advance;
    }
    // Reached without glyphs too, so an empty paragraph still takes up a line.
    lines.push_back(std::move(line));
}

} // namespace

LaidText layOutText(const FontFace& face, const TextLayout& layout)
{
    LaidText laid;
    laid.ascender = face.ascender(layout.size);
    laid.lineHeight = face.lineHeight(layout.size);
    laid.size = layout.size;
    if (layout.text.empty()) {
        return laid;
    }
    if (!layout.multiline) {
        std::u16string joined;
        joined.reserve(layout.text.size());
        // Breaks are removed, not turned into spaces, so two lines "ab" and "cd" become "abcd".
        std::copy_if(layout.text.begin(), layout.text.end(), std::back_inserter(joined),
                     [](char16_t c) { return !isBreak(c); });
        wrapParagraph(joined, face.shape(joined, layout.size), 0.0, laid.lines);
    } else {
        std::size_t start = 0;
        // Runs one past the last character to close the last paragraph; a text ending in a break
        // therefore gets a final empty line.
        for (std::size_t i = 0; i <= layout.text.size(); ++i) {
            if (i < layout.text.size() && !isBreak(layout.text[i])) {
                continue;
            }
            const std::u16string_view paragraph = layout.text.substr(start, i - start);
            wrapParagraph(paragraph, face.shape(paragraph, layout.size), layout.width, laid.lines);
            // CR LF counts as one break: in "a", CR, LF, "b" the break at index 1 makes the next
            // paragraph start at 3.
            if (i + 1 < layout.text.size() && layout.text[i] == u'\r' && layout.text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    for (const LaidLine& line : laid.lines) {
        laid.width = std::max(laid.width, line.width);
    }
    laid.height = static_cast<double>(laid.lines.size()) * laid.lineHeight;
    return laid;
}

TextExtent ShapedTextMetrics::measure(const TextLayout& layout) const
{
    // Null only while no font has been added; the fixed metrics answer then.
    const FontFace* face = m_fonts->face(layout.font);
    if (face == nullptr) {
        return fixedTextMetrics().measure(layout);
    }
    const LaidText laid = layOutText(*face, layout);
    return {laid.width, laid.height};
}

} // namespace movie
