#pragma once
// A movie as its file describes it, shared by every view made from it. Movie files (".swf",
// ".gfx") are our XML:
//
//   <movie width="1920" height="1200" background="#000000" frameRate="30">
//     <clip name="trade" class="GuiTrade" x="0" y="0" width="1920" height="1200" color="#20304A"
//           border="#A08050" visible="1" alpha="100" xscale="100" yscale="100" cursor="1" label="Init">
//       <frame label="Init" stop="1"/>
//       <frame label="Normal" stop="1"><set color="#7A4E24"/><set target="icon.pic" visible="1"/></frame>
//       <frame label="Release" stop="1" report="5"/>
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
// A clip's frames are its timeline. A frame may change what the clip shows, as a keyframe does:
// each <set> names a clip, text field or image below the clip by its path from the clip
// ("target", none: the clip itself) and gives what it shows in that frame: "visible", "alpha",
// "x", "y" (any node), "color" and "border" (clips; "none" for none), "src" (images), "text"
// (text fields). Whatever one frame of a clip sets, every frame shows: a frame that does not set
// it shows it as the file places it. Going to a frame shows its changes; a playing clip steps
// its timeline at the movie's frame rate (looping at its end) and stops at a "stop" frame. A
// frame with report="5" asks the system to refresh the state of the button the clip is (the
// movie's state-refresh report), once the clip has entered it. A "border" is a line of two
// units just inside the clip's box.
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
    static constexpr std::size_t kMaxTargetDepth = 8;        // names in a frame change's target
    static constexpr std::size_t kMaxFrameChanges = 200000;  // in a movie, every frame's counted
    static constexpr int kMaxFrameRate = 120;
};

// What a frame shows of one node: one property of the clip itself or of a node below it.
enum class FrameProperty : std::uint8_t { Visible, Alpha, X, Y, Colour, Border, Source, Text };

struct FrameChange {
    std::uint16_t target = 0; // index into the clip's frame targets
    FrameProperty property = FrameProperty::Visible;
    bool flag = false;        // Visible; for Colour and Border: whether there is one
    double number = 0.0;      // Alpha, X, Y
    std::uint32_t colour = 0; // Colour, Border: 0xRRGGBB
    std::string source;       // Source
    std::u16string text;      // Text
};

struct FrameDefinition {
    bool stop = false;
    bool reportsState = false; // report 5 once entered
    std::vector<FrameChange> changes;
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
    std::optional<std::uint32_t> border; // 0xRRGGBB: a line just inside the clip's box
    std::vector<std::string> labels;     // frame labels, frame 1 first ("" for a frame without one)
    std::vector<FrameDefinition> frames; // what each labelled frame shows, as many as labels
    // The nodes the frames change, by their names from the clip down (none: the clip itself).
    std::vector<std::vector<std::string>> frameTargets;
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
    int frameRate = 30; // timeline frames per second
    NodeDefinition root; // "_level0"
    std::vector<FontDefinition> fonts;
    std::size_t nodeCount = 1;
};

} // namespace movie
