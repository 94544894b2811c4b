#pragma once
// A movie as its file describes it, shared by every view made from it. Movie files (".swf",
// ".gfx") are our XML:
//
//   <movie width="1920" height="1200" background="#000000">
//     <clip name="trade" class="GuiTrade" x="0" y="0" width="1920" height="1200" color="#20304A"
//           visible="1" alpha="100" xscale="100" yscale="100" cursor="1" label="Init">
//       <frame label="Init"/>
//       <frame label="Normal"/>
//       <text name="textfeld" x="10" y="10" width="300" height="24" size="18" align="left"
//             verticalAlign="top" multiline="0" type="dynamic" maxChars="0" restrict="0-9"
//             selectable="0" color="#FFFFFF" text="Title"/>
//       <image name="icon" src="img://3d/shipyard" x="0" y="0" width="64" height="64"/>
//       <array name="_audioTracks"><item type="string" value="English"/></array>
//     </clip>
//   </movie>
//
// A glyph library is a movie that names the fonts the text fields draw with, by a font name
// (what a text field's "font" asks for, "$NormalFont" below) and a font file of the system's
// font folders:
//
//   <movie><font name="$NormalFont" file="DejaVuSans.ttf"/></movie>
//
// A text field without "font" draws with the library's first font.
//
// The stage's root clip is "_level0"; a clip's path is its ancestors' names and its own, joined
// by dots ("_level0.trade.textfeld"). A text element takes "htmlText" instead of "text" for HTML.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace movie {

enum class NodeKind : std::uint8_t { Clip, Text, Image };
enum class TextAlign : std::uint8_t { Left, Right, Center };
enum class VerticalAlign : std::uint8_t { Top, Center, Bottom };

// The limits the reader holds a file to.
struct MovieLimits {
    static constexpr std::size_t kMaxBytes = 4u << 20;
    static constexpr int kMaxDepth = 32;
    static constexpr std::size_t kMaxNodes = 20000;
    static constexpr std::size_t kMaxName = 64;
    static constexpr std::size_t kMaxText = 4096;
    static constexpr std::size_t kMaxFrames = 256;
    static constexpr std::size_t kMaxItems = 1024;
    static constexpr int kMaxStage = 8192;
    static constexpr double kMaxCoordinate = 100000.0;
    static constexpr double kMaxScale = 10000.0;
    static constexpr double kMaxFontSize = 500.0;
    static constexpr int kMaxChars = 65535;
    static constexpr int kMaxCursor = 15;
    static constexpr std::size_t kMaxFonts = 64;
};

using ItemDefinition = std::variant<bool, double, std::u16string>;

struct ArrayDefinition {
    std::string name;
    std::vector<ItemDefinition> items;
};

struct NodeDefinition {
    NodeKind kind = NodeKind::Clip;
    std::string name;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double xscale = 100.0;
    double yscale = 100.0;
    double alpha = 100.0; // percent
    bool visible = true;

    // Clips.
    std::optional<std::uint32_t> colour; // 0xRRGGBB: the clip is a filled rectangle
    std::vector<std::string> labels;     // frame labels, frame 1 first
    std::size_t frame = 0;               // the current frame, 0-based
    int cursor = -1;                     // the cursor shape over the clip; -1: the parent's
    std::string className;               // the class the GUI makes for the clip
    std::vector<ArrayDefinition> arrays;
    std::vector<NodeDefinition> children;

    // Text fields.
    std::u16string text;
    bool html = false;
    double size = 12.0;
    TextAlign align = TextAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    bool multiline = false;
    bool input = false;
    int maxChars = 0; // 0: no limit
    std::optional<std::u16string> restriction;
    bool selectable = false;
    std::uint32_t textColour = 0;
    std::string font; // the font name; empty: the glyph library's first font

    // Images.
    std::string source;
};

struct FontDefinition {
    std::string name;
    std::string file; // a plain file name, looked for in the system's font folders
};

struct MovieDefinition {
    int width = 1920;
    int height = 1200;
    std::uint32_t background = 0;
    NodeDefinition root; // "_level0"
    std::vector<FontDefinition> fonts;
    std::size_t nodeCount = 1;
};

} // namespace movie
