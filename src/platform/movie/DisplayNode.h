#pragma once
// One display object of a movie view: a clip, a text field or an image, with the state the
// movie's scripts and the GUI change (position, size, visibility, frames, variables, text) and
// the handlers the GUI asked for. Nodes belong to their view; values refer to them weakly.

#include "platform/movie/MovieDefinition.h"
#include "platform/movie/TextMetrics.h"
#include "platform/movie/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace movie {

class FontFace;
class MovieView;
struct LaidText;

// A line drawn by a clip's drawing functions, in the clip's coordinates.
struct DrawnLine {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    std::uint32_t colour = 0; // 0xRRGGBB
    double alpha = 1.0;       // 0 to 1
    double width = 1.0;
};

// A rectangle in _level0's coordinates.
struct MaskRect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
};

class DisplayNode : public std::enable_shared_from_this<DisplayNode> {
public:
    // Mouse handler bits ("addMovieClipMouseHandler" masks): the clip is named in the movie's
    // mouse-down and mouse-up reports; it reports moves over it; presses, releases and actions;
    // the mouse rolling over and out of it.
    static constexpr int kMouseButtons = 0x1;
    static constexpr int kMouseMoves = 0x2;
    static constexpr int kMousePresses = 0x4;
    static constexpr int kMouseRolls = 0x8;

    DisplayNode(MovieView& view, DisplayNode* parent, const NodeDefinition& definition);

    NodeKind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    DisplayNode* parent() const { return m_parent; }
    MovieView& view() const { return *m_view; }
    const std::vector<std::shared_ptr<DisplayNode>>& children() const { return m_children; }
    DisplayNode* child(std::string_view name) const;
    // "_level0.a.b".
    std::string path() const;

    // Members as scripts see them: children, the built-in members of the kind, then the
    // node's own variables. Unknown members read undefined; setting one makes a variable.
    Value getMember(std::string_view name) const;
    bool setMember(std::string_view name, const Value& value);
    // The frame methods of clips and the text format methods of text fields.
    bool invoke(std::string_view method, std::span<const Value> args, Value* result);

    // Placement in the parent's coordinates; sizes before scaling.
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double xscale = 100.0;
    double yscale = 100.0;
    double alpha = 100.0;
    bool visible = true;

    // Clips.
    std::optional<std::uint32_t> colour;
    std::optional<std::uint32_t> border;
    std::vector<std::string> labels;
    std::size_t frame = 0;
    bool playing = false; // set through gotoFrame, play and stop, which tell the view
    int cursor = -1;
    std::string className;
    std::map<std::string, Value, std::less<>> variables;
    int mouseMask = 0;
    bool focusHandler = false; // reports gaining and losing the keyboard focus
    bool inputHandler = false; // reports text changes
    std::map<std::string, std::vector<DrawnLine>, std::less<>> drawings; // by drawing group
    std::optional<MaskRect> mask; // the subtree is drawn and hit only inside it

    // Text fields.
    std::u16string text; // as set: HTML when html
    bool html = false;
    double size = 12.0;
    TextAlign align = TextAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    bool multiline = false;
    bool input = false;
    int maxChars = 0;
    std::optional<std::u16string> restriction;
    bool selectable = false;
    std::uint32_t textColour = 0;
    std::string font;
    std::size_t caret = 0;
    std::size_t selectionBegin = 0;
    std::size_t selectionEnd = 0;

    // Images.
    std::string source;

    // The text without markup, and the font size that measures it.
    std::u16string plainText() const;
    // The text laid out in the face for drawing, kept while the text and its layout stay.
    const LaidText& laidText(const FontFace& face) const;
    double effectiveSize() const;
    TextExtent textExtent() const;
    // Whether the restrict set lets the character in.
    bool accepts(char16_t character) const;

    // The scale of x and y of this node's coordinates against _level0's (the root's own scale
    // apart) and the node's origin there.
    double scaleX() const;
    double scaleY() const;
    double originX() const;
    double originY() const;

    // The label of the current frame, or of the last labelled frame before it.
    const std::string& currentLabel() const;
    // Frame by label (unknown labels change nothing) or by 1-based number (clamped); shows what
    // the frame shows and plays on from it unless asked to stop or the frame is a stop frame.
    void gotoFrame(const Value& frame, bool play);
    // The timeline one frame on (from the last to the first); false when the clip stopped.
    bool stepFrame();
    void setPlaying(bool play);
    // The texts the clip's frames show, translated for this view (none keeps a text).
    void translateFrameTexts(const std::function<std::optional<std::u16string>(std::u16string_view)>& translate);

private:
    struct KeptLayout;

    void addChildren(const NodeDefinition& definition);
    // Shows the frame's changes and asks for its report.
    void enterFrame(std::size_t index, bool report);
    Value textFormat() const;
    void applyTextFormat(const Value& format);

    MovieView* m_view;
    DisplayNode* m_parent;
    NodeKind m_kind;
    std::string m_name;
    std::vector<std::shared_ptr<DisplayNode>> m_children;
    mutable std::shared_ptr<KeptLayout> m_layout;
    // The definition's frames (the view keeps the definition) and the nodes they change: this
    // node or nodes below it, which live as long as it does.
    const std::vector<FrameDefinition>* m_frames = nullptr;
    std::vector<DisplayNode*> m_frameTargets;
    std::map<const FrameChange*, std::u16string> m_frameTexts; // the translated ones
};

} // namespace movie
