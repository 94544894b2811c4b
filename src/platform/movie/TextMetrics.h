#pragma once
// How big a text field's text is ("textWidth", "textHeight"). Each view is made with one way of
// measuring: the glyphs' real advances in the game, fixed metrics in tests, where a character is
// half the font size wide and a line 1.2 font sizes high.

#include <string>
#include <string_view>

namespace movie {

struct TextExtent {
    double width = 0.0;
    double height = 0.0;
};

struct TextLayout {
    std::u16string_view text; // plain text: lines end at '\n' or '\r'
    double size = 12.0;       // font size in pixels
    bool multiline = false;
    double width = 0.0; // a multi-line field's width: longer lines wrap; 0 or less: no wrapping
    std::string_view font;  // the field's font name (empty: the first font)
};

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual TextExtent measure(const TextLayout& layout) const = 0;
};

class FixedTextMetrics final : public TextMetrics {
public:
    static constexpr double kCharacterWidth = 0.5; // font sizes
    static constexpr double kLineHeight = 1.2;     // font sizes

    TextExtent measure(const TextLayout& layout) const override;
};

// The shared fixed metrics.
const TextMetrics& fixedTextMetrics();

// The plain text of a field's HTML: tags dropped, "<br>" and the end of a paragraph followed
// by more text become line breaks, the entities &amp; &lt; &gt; &quot; &apos; and &nbsp; their
// characters. The first "<font size='N'>" gives the size (unchanged without one).
std::u16string plainTextOfHtml(std::u16string_view html, double* size = nullptr);

} // namespace movie
