/*
 * Runs one movie at run time: it keeps the node tree under _level0, resolves dotted paths into it,
 * and turns host input into numbered calls to the external receiver. Mouse positions go from
 * window to movie to _level0 coordinates, and pickIn then finds the node. Keys and characters go
 * to the focused text field, or keys to _level0 when no input field has the focus. advance runs
 * streams, then timelines, then queued state reports. Calls out may change the tree, so nodes are
 * remembered through weak pointers and changed state is stored before a call leaves. Painter draws
 * the tree parents first.
 */
#include "platform/movie/MovieView.h"

#include "platform/movie/FontLibrary.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace movie {

namespace {

// A path has to begin with this name to be found by getVariable. It is also the target of the
// calls that belong to no single clip, such as the general mouse move and the unclaimed keys.
constexpr const char* kRootName = "_level0";
// Sent in place of a clip's path when no clip under the pointer takes the event, so the receiver
// still gets its call.
constexpr const char* kNoClip = "null";

// Virtual-key codes the text fields act on.
constexpr int kKeyBack = 8;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;

// Splits at each dot and keeps empty parts: "a..b" gives "a", "" and "b", and an empty path gives
// one empty part. The result thus has at least one part, which getVariable relies on when it looks
// at front(). The parts point into the caller's text and must not outlive it.
std::vector<std::string_view> splitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

// Truncates towards zero, so 2.9 gives 2 and -2.9 gives -2; a value that is no finite number gives
// the fallback.
int integerOf(const Value& value, int fallback)
{
    if (!value.isNumber() || !std::isfinite(value.toNumber())) {
        return fallback;
    }
    const double number = std::trunc(value.toNumber());
    // The limits are tested before the cast, because casting a double outside int's range is
    // undefined behaviour.
    return number < -2147483648.0 ? INT32_MIN : number > 2147483647.0 ? INT32_MAX : static_cast<int>(number);
}

// The fallback stands in for an argument that is absent, not a number, or not finite. It is
// returned as it is; only a given number is held within a billion either way, which keeps the
// later sums of coordinates finite.
double numberArg(std::span<const Value> args, std::size_t index, double fallback = 0.0)
{
    if (index >= args.size() || !args[index].isNumber() || !std::isfinite(args[index].toNumber())) {
        return fallback;
    }
    return std::clamp(args[index].toNumber(), -1.0e9, 1.0e9);
}

// Absent or unusable arguments give 0, black. Clamping to 0xFFFFFF comes before the cast, so a
// negative number becomes black instead of an undefined conversion.
std::uint32_t colourArg(std::span<const Value> args, std::size_t index)
{
    return static_cast<std::uint32_t>(std::clamp(numberArg(args, index), 0.0, 16777215.0));
}

// A rectangle in _level0's coordinates.
struct RootRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    // Left and top edges belong to the rectangle, right and bottom do not, so a point on the seam
    // of two touching rectangles lies in just one of them.
    bool contains(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    // Rectangles that do not meet give one with its edges crossed, such as left 50 and right 20.
    // isEmpty recognises that, so test the result before computing sizes from it.
    RootRect cut(const RootRect& other) const
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
};

// The node's own rectangle (0, 0, width, height) in _level0's coordinates.
RootRect rootRectOf(const DisplayNode& node)
{
    const double x0 = node.originX();
    const double y0 = node.originY();
    const double x1 = x0 + node.scaleX() * node.width;
    const double y1 = y0 + node.scaleY() * node.height;
    // A negative scale puts the far corner before the origin: origin 100, scale -1 and width 40
    // give 60 to 100. Sorting the corners keeps contains and isEmpty valid for mirrored nodes.
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// Tells what hitTest may count as something visible: a clip needs a fill colour, while texts and
// images count without one.
bool isShape(const DisplayNode& node)
{
    switch (node.kind()) {
    case NodeKind::Clip: return node.colour.has_value();
    case NodeKind::Text:
    case NodeKind::Image: return true;
    }
    return false;
}

struct Colour {
    float red;
    float green;
    float blue;
};

// Splits 0xRRGGBB into parts from 0 to 1: 0xFF0080 gives red 1, green 0 and blue 128/255, about
// 0.5.
Colour colourOf(std::uint32_t rgb)
{
    return {static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f, static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(rgb & 0xFFu) / 255.0f};
}

} // namespace

MovieView::MovieView(std::shared_ptr<const MovieDefinition> definition, const TextMetrics& metrics)
    : m_definition(std::move(definition)), m_metrics(&metrics)
{
    // The root is built from the definition, so m_definition has to be set by now. It also
    // receives this view by reference, and no parent.
    m_root = std::make_shared<DisplayNode>(*this, nullptr, m_definition->root);
    // Until the host sets another viewport, the buffer and the visible part are the movie's own
    // size.
    m_viewport.bufferWidth = m_viewport.width = m_definition->width;
    m_viewport.bufferHeight = m_viewport.height = m_definition->height;
}

MovieView::~MovieView() = default;

// Walks from _level0 one member at a time. A path with another first part, or a member that turns
// out undefined on the way, gives an undefined value and the rest of the path is not looked at.
Value MovieView::getVariable(std::string_view path) const
{
    const std::vector<std::string_view> parts = splitPath(path);
    if (parts.front() != kRootName) {
        return Value();
    }
    Value current = Value::displayObject(m_root);
    for (std::size_t i = 1; i < parts.size() && !current.isUndefined(); ++i) {
        current = current.getMember(parts[i]);
    }
    return current;
}

// Resolves everything before the last dot as the holder and sets the last part on it:
// "_level0.a.b" sets "b" on "_level0.a". A path without a dot is refused, so _level0 itself cannot
// be replaced. The third parameter has no effect.
bool MovieView::setVariable(std::string_view path, const Value& value, bool)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    Value holder = getVariable(path.substr(0, dot));
    return holder.setMember(path.substr(dot + 1), value);
}

std::shared_ptr<DisplayNode> MovieView::findNode(std::string_view path) const { return getVariable(path).node(); }

std::string MovieView::labelOf(std::string_view path) const
{
    const auto node = findNode(path);
    return node ? node->currentLabel() : std::string();
}

// Logs the call, then offers it in a fixed order: plain names and "Selection" go straight to
// invokeFunction; for other paths the net streams come first, then the holder's own method, and
// last, for _level0 alone, the movie's functions. False means that nobody took it.
bool MovieView::invoke(std::string_view method, std::span<const Value> args, Value* result)
{
    std::string line(method);
    line += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        line += (i == 0 ? "" : ", ") + args[i].describe();
    }
    line += ')';
    m_callLog.push_back(std::move(line));

    const std::size_t dot = method.rfind('.');
    if (dot == std::string_view::npos) {
        return invokeFunction(method, args, result);
    }
    const std::string_view holderPath = method.substr(0, dot);
    const std::string_view name = method.substr(dot + 1);
    if (holderPath == "Selection") {
        return invokeFunction(method, args, result);
    }
    Value holder = getVariable(holderPath);
    // Streams are asked before the holder, so a stream can take a method its clip would otherwise
    // answer. A stream is not given result, which is then left untouched.
    for (const auto& stream : m_streams) {
        if (stream->invoke(holder, name, args)) {
            return true;
        }
    }
    if (holder.invoke(name, args, result)) {
        return true;
    }
    return holderPath == kRootName && invokeFunction(name, args, result);
}

// Carries out the functions that the movie itself offers, found by name. A known name returns true
// even when its clip argument leads to no node, in which case nothing is changed; false is kept
// for unknown names.
bool MovieView::invokeFunction(std::string_view name, std::span<const Value> args, Value* result)
{
    // Accepts a clip either as a display object or as the text of its path. The shared pointer it
    // returns keeps the node alive while the function works on it.
    const auto nodeArg = [this, args](std::size_t index) -> std::shared_ptr<DisplayNode> {
        if (index >= args.size()) {
            return nullptr;
        }
        if (args[index].isDisplayObject()) {
            return args[index].node();
        }
        return args[index].isString() ? findNode(args[index].toUtf8()) : nullptr;
    };
    // Callers that want no answer pass a null result.
    const auto answer = [result](Value value) {
        if (result != nullptr) {
            *result = std::move(value);
        }
    };

    if (name == "Selection.setFocus") {
        const auto node = nodeArg(0);
        // A target that is missing or is not a text field takes the focus away from the present
        // field.
        setFocus(node && node->kind() == NodeKind::Text ? node.get() : nullptr);
        answer(Value(true));
        return true;
    }
    if (name == "Selection.getFocus") {
        DisplayNode* focused = focusedText();
        answer(focused != nullptr ? Value::fromUtf8(focused->path()) : Value::null());
        return true;
    }
    if (name == "Selection.setSelection") {
        if (DisplayNode* text = focusedText()) {
            const auto length = static_cast<double>(text->plainText().size());
            // Positions are held within the text, and a missing end means the end of the text. The
            // range is stored in order while the caret stays where the selection ended: (5, 2) on
            // a long enough text stores 2 to 5 with the caret at 2.
            const auto begin = static_cast<std::size_t>(std::clamp(numberArg(args, 0), 0.0, length));
            const auto end = static_cast<std::size_t>(std::clamp(numberArg(args, 1, length), 0.0, length));
            text->selectionBegin = std::min(begin, end);
            text->selectionEnd = std::max(begin, end);
            text->caret = end;
        }
        return true;
    }
    if (name == "addMovieClipMouseHandler") {
        if (const auto node = nodeArg(0)) {
            // The mask replaces the former one, and a missing mask counts as 0, which takes the
            // clip out of the mouse events.
            node->mouseMask = integerOf(args.size() > 1 ? args[1] : Value(), 0);
        }
        return true;
    }
    if (name == "addMovieClipFocusHandler" || name == "addMovieClipInputHandler") {
        if (const auto node = nodeArg(0)) {
            (name == "addMovieClipFocusHandler" ? node->focusHandler : node->inputHandler) = true;
        }
        return true;
    }
    if (name == "getGlobalXPos" || name == "getGlobalYPos") {
        const auto node = nodeArg(0);
        answer(Value(!node ? 0.0 : name == "getGlobalXPos" ? node->originX() : node->originY()));
        return true;
    }
    if (name == "initVideo") {
        // (video clip): its parent gets the clip's net stream, once.
        const auto clip = nodeArg(0);
        // A second stream for the same clip would be advanced and offered calls beside the first
        // one. When attach gives no stream nothing is kept, so a later initVideo tries again.
        const bool known = clip && std::any_of(m_streams.begin(), m_streams.end(),
                                               [&clip](const auto& stream) { return stream->clip() == clip; });
        if (clip && !known) {
            if (auto stream = NetStream::attach(*this, *clip)) {
                m_streams.push_back(std::move(stream));
            }
        }
        return true;
    }
    if (name == "makeNewMask") {
        // (scroll clip, text field, x, top, width, height): the text field is cut to the
        // rectangle, given in the scroll clip's coordinates.
        const auto scroll = nodeArg(0);
        const auto text = nodeArg(1);
        if (scroll && text) {
            // The rectangle is turned into _level0 coordinates here, once: with the scroll clip at
            // 100 and scaled by 2, x 10 and width 50 become left 120 and width 100. The stored
            // numbers do not follow the scroll clip when it moves later.
            const double left = scroll->originX() + scroll->scaleX() * numberArg(args, 2);
            const double top = scroll->originY() + scroll->scaleY() * numberArg(args, 3);
            text->mask = MaskRect{left, top, std::fabs(scroll->scaleX() * numberArg(args, 4)),
                                   std::fabs(scroll->scaleY() * numberArg(args, 5))};
        }
        return true;
    }
    // The drawing functions of the statistics and minimap clips: (clip, ...).
    static constexpr struct {
        std::string_view clear;
        std::string_view group;
    } kClears[] = {{"clearStatistik", "statistik"},
                   {"clearMinimapLines", "minimapLines"},
                   {"clearMinimapShips", "minimapShips"}};
    // Lines are kept per node in named groups, so clearing the minimap's ships leaves its other
    // lines in place. These group names must match those that the drawing functions below use.
    for (const auto& entry : kClears) {
        if (name == entry.clear) {
            if (const auto node = nodeArg(0)) {
                node->drawings.erase(std::string(entry.group));
            }
            return true;
        }
    }
    if (name == "drawStatistikGrid") {
        // (clip, x, y, width, height, columns, colour, alpha in percent): the frame and the
        // columns' dividing lines.
        if (const auto node = nodeArg(0)) {
            const double x = numberArg(args, 1);
            const double y = numberArg(args, 2);
            const double w = numberArg(args, 3);
            const double h = numberArg(args, 4);
            // The limit bounds how many lines one call can add; a count below zero draws the two
            // horizontal lines alone.
            const int columns = std::clamp(integerOf(args.size() > 5 ? args[5] : Value(), 0), 0, 1000);
            const std::uint32_t colour = colourArg(args, 6);
            const double alpha = std::clamp(numberArg(args, 7, 100.0), 0.0, 100.0) / 100.0;
            auto& lines = node->drawings["statistik"];
            lines.push_back({x, y, x + w, y, colour, alpha, 1.0});
            lines.push_back({x, y + h, x + w, y + h, colour, alpha, 1.0});
            for (int i = 0; i < columns; ++i) {
                // The first line stands on the left edge and the last on the right: 5 columns over
                // a width of 100 give offsets 0, 25, 50, 75 and 100. A single column stands at x,
                // as the division would be by zero.
                const double at = columns > 1 ? x + w * i / (columns - 1) : x;
                lines.push_back({at, y, at, y + h, colour, alpha, 1.0});
            }
        }
        return true;
    }
    if (name == "drawStatistikLine" || name == "drawMinimapLine" || name == "drawMinimapShipsRect") {
        // (clip, x0, y0, x1, y1, colour[, alpha 0..1, width]).
        if (const auto node = nodeArg(0)) {
            // Alpha here runs from 0 to 1 and defaults to 1, unlike the grid's percentage. The
            // coordinates stay in the clip's own units; Painter::line applies the clip's position
            // and scale when drawing.
            DrawnLine line{numberArg(args, 1), numberArg(args, 2), numberArg(args, 3), numberArg(args, 4),
                           colourArg(args, 5), std::clamp(numberArg(args, 6, 1.0), 0.0, 1.0),
                           std::clamp(numberArg(args, 7, 1.0), 0.0, 1000.0)};
            // The caller's name chooses the group, and thereby which clear function removes the
            // line again.
            const char* group = name == "drawStatistikLine" ? "statistik"
                                : name == "drawMinimapLine" ? "minimapLines"
                                                            : "minimapShips";
            node->drawings[group].push_back(line);
        }
        return true;
    }
    return false;
}

void MovieView::fireCallback(std::string_view path, std::initializer_list<Value> args)
{
    fireCallback(path, std::span<const Value>(args.begin(), args.size()));
}

void MovieView::fireCallback(std::string_view path, std::span<const Value> args)
{
    if (m_external != nullptr) {
        // The receiver takes a C string, and a string_view need not end in a zero, so the path is
        // copied first.
        const std::string method(path);
        m_external->callback(*this, method.c_str(), args);
    }
}

// The way out for the view's own events. The path names the clip concerned and the first argument
// is the event's number; without a receiver the event is dropped.
void MovieView::emit(const std::string& path, std::initializer_list<Value> args)
{
    if (m_external != nullptr) {
        const std::vector<Value> all(args);
        m_external->callback(*this, path.c_str(), all);
    }
}

// Moves the movie on by the given seconds. Zero, negative and non-finite times count as no time,
// so the clock never runs backwards, yet the streams are still called and waiting reports still go
// out.
void MovieView::advance(float seconds)
{
    if (std::isfinite(seconds) && seconds > 0.0f) {
        m_time += seconds;
    }
    // The streams' reports may change the movie: each is held while it advances.
    for (const auto& stream : std::vector<std::shared_ptr<NetStream>>(m_streams)) {
        stream->advance(std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0);
    }
    if (m_firstFrame) {
        stepTimelines(std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0);
        return;
    }
    // Set before the calls go out, so that an advance made from inside one of them does not
    // announce the clips a second time.
    m_firstFrame = true;
    // The first frame's scripts name every clip that gets an object of the system, parents
    // before their children. The nodes are gathered first: the calls may change the movie.
    std::vector<std::weak_ptr<DisplayNode>> classed;
    std::vector<DisplayNode*> pending{m_root.get()};
    while (!pending.empty()) {
        DisplayNode* node = pending.back();
        pending.pop_back();
        if (!node->className.empty()) {
            classed.push_back(node->shared_from_this());
        }
        // The last entry of the list is taken first, so children are added in reverse to come out
        // in their own order. With children A and B, B is added first, then A, and A with its
        // whole subtree is visited before B.
        for (auto child = node->children().rbegin(); child != node->children().rend(); ++child) {
            pending.push_back(child->get());
        }
    }
    for (const auto& weak : classed) {
        // An earlier call may have removed this clip; it is then skipped.
        if (const auto node = weak.lock()) {
            emit(node->path(), {Value(1), Value::fromUtf8(node->className)});
        }
    }
    // The time given to the first call does not move the timelines. This step adds none and serves
    // to send the state reports queued so far.
    stepTimelines(0.0);
}

// Collects time in m_frameTime and spends it in whole frames, so the timelines keep their rate
// whatever the host's frame length. The reports go out after the steps, even when no step was due.
void MovieView::stepTimelines(double seconds)
{
    // A slow frame catches up a few timeline frames; the time beyond them is dropped.
    constexpr int kMostSteps = 4;
    // A rate below 1 is taken as 1, which also rules out a division by zero.
    const double frameLength = 1.0 / std::max(m_definition->frameRate, 1);
    m_frameTime += seconds;
    int steps = 0;
    while (m_frameTime >= frameLength && steps < kMostSteps) {
        m_frameTime -= frameLength;
        ++steps;
    }
    if (steps == kMostSteps) {
        // At most one frame is carried over. At 25 frames a second, a pause of 0.5 s makes 4 steps
        // of 0.04 s, and the 0.34 s left are cut to 0.04 s, so the next call makes at least one
        // step.
        m_frameTime = std::min(m_frameTime, frameLength);
    }
    for (int step = 0; step < steps && !m_playing.empty(); ++step) {
        // Entering a frame may start or stop other clips: the clips playing now step once.
        const std::vector<std::weak_ptr<DisplayNode>> playing(m_playing);
        for (const auto& weak : playing) {
            // Weak pointers let a clip be destroyed by the step of another one; it is passed over
            // here and removed from m_playing below.
            if (const auto clip = weak.lock()) {
                clip->stepFrame();
            }
        }
        // Stopped clips leave the list only after the round, because the steps themselves may add
        // to m_playing.
        std::erase_if(m_playing, [](const std::weak_ptr<DisplayNode>& weak) {
            const auto clip = weak.lock();
            return !clip || !clip->playing;
        });
    }
    // The reports may go to a frame that reports again: that one waits for the next call.
    const std::vector<std::weak_ptr<DisplayNode>> reports(std::move(m_reports));
    // The list is emptied before sending, so a report queued by a receiver lands in a fresh list
    // and cannot keep this loop going forever.
    m_reports.clear();
    for (const auto& weak : reports) {
        if (const auto clip = weak.lock()) {
            const std::string path = clip->path();
            emit(path, {Value(5), Value::fromUtf8(path)});
        }
    }
}

// Adds the clip to the list that stepTimelines works through. It is entered once, since a second
// entry would step it twice in each frame. The clip must already be owned by a shared_ptr, as
// shared_from_this demands.
void MovieView::startPlaying(DisplayNode& clip)
{
    const std::shared_ptr<DisplayNode> node = clip.shared_from_this();
    if (std::none_of(m_playing.begin(), m_playing.end(),
                     [&node](const std::weak_ptr<DisplayNode>& weak) { return weak.lock() == node; })) {
        m_playing.push_back(node);
    }
}

// Several changes of one clip before the next sending make one report, in the place of the first
// change.
void MovieView::queueStateReport(DisplayNode& clip)
{
    const std::shared_ptr<DisplayNode> node = clip.shared_from_this();
    if (std::none_of(m_reports.begin(), m_reports.end(),
                     [&node](const std::weak_ptr<DisplayNode>& weak) { return weak.lock() == node; })) {
        m_reports.push_back(node);
    }
}

// Undoes the root's own offset and percentage scale: with the root at x 100 and 50 percent, a
// mouse at 300 gives 400. A scale of 0 is treated as 100 percent to avoid dividing by zero.
double MovieView::rootMouseX() const
{
    const double scale = m_root->xscale != 0.0 ? m_root->xscale / 100.0 : 1.0;
    return (m_mouseX - m_root->x) / scale;
}

double MovieView::rootMouseY() const
{
    const double scale = m_root->yscale != 0.0 ? m_root->yscale / 100.0 : 1.0;
    return (m_mouseY - m_root->y) / scale;
}

namespace {

// The topmost node that the test accepts and whose visible subtree lies under the point (in
// _level0's coordinates): children are looked at from the top down before their clip.
template <class Accept>
std::pair<std::shared_ptr<DisplayNode>, bool> pickIn(const std::shared_ptr<DisplayNode>& node, double x, double y,
                                                     const Accept& accept)
{
    // An invisible node hides its whole subtree from picking, and so does a mask that the point
    // lies outside of.
    if (!node->visible) {
        return {nullptr, false};
    }
    if (node->mask) {
        const MaskRect& m = *node->mask;
        if (!RootRect{m.left, m.top, m.left + m.width, m.top + m.height}.contains(x, y)) {
            return {nullptr, false};
        }
    }
    // The second part of the result says whether the point lies in the subtree at all, accepted or
    // not. A child outside its parent's rectangle still counts, so a clip with no size of its own
    // can be hit through its children.
    bool contains = rootRectOf(*node).contains(x, y);
    const auto& children = node->children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        auto [picked, inside] = pickIn(*child, x, y, accept);
        if (picked) {
            return {std::move(picked), true};
        }
        contains = contains || inside;
    }
    // Reached when no child was accepted. A click on a plain picture inside a button clip thus
    // ends up at the button, the nearest clip above it that accepts.
    if (contains && accept(*node)) {
        return {node, true};
    }
    return {nullptr, contains};
}

} // namespace

// Takes movie coordinates, with the viewport already removed, and finds the topmost node whose
// mouse mask shares at least one bit with mouseBits.
std::shared_ptr<DisplayNode> MovieView::pick(float x, float y, int mouseBits) const
{
    const double rx = (x - m_root->x) / (m_root->xscale != 0.0 ? m_root->xscale / 100.0 : 1.0);
    const double ry = (y - m_root->y) / (m_root->yscale != 0.0 ? m_root->yscale / 100.0 : 1.0);
    return pickIn(m_root, rx, ry, [mouseBits](const DisplayNode& node) { return (node.mouseMask & mouseBits) != 0; })
        .first;
}

std::shared_ptr<DisplayNode> MovieView::textAt(float x, float y) const
{
    const double rx = (x - m_root->x) / (m_root->xscale != 0.0 ? m_root->xscale / 100.0 : 1.0);
    const double ry = (y - m_root->y) / (m_root->yscale != 0.0 ? m_root->yscale / 100.0 : 1.0);
    // Only the field's own rectangle counts: a text field has no children.
    return pickIn(m_root, rx, ry,
                  [rx, ry](const DisplayNode& node) {
                      return node.kind() == NodeKind::Text && (node.input || node.selectable) &&
                             rootRectOf(node).contains(rx, ry);
                  })
        .first;
}

// Takes window coordinates, unlike pick, and therefore removes the viewport first: with the
// viewport's left at 100 and scale 2, an x of 300 becomes 100. It tells whether something drawn
// lies under the point; a hidden movie has nothing.
bool MovieView::hitTest(float x, float y) const
{
    const float sx = (x - static_cast<float>(m_viewport.left)) / (m_viewport.scale != 0.0f ? m_viewport.scale : 1.0f);
    const float sy = (y - static_cast<float>(m_viewport.top)) / (m_viewport.scale != 0.0f ? m_viewport.scale : 1.0f);
    if (!m_visible) {
        return false;
    }
    const double rx = (sx - m_root->x) / (m_root->xscale != 0.0 ? m_root->xscale / 100.0 : 1.0);
    const double ry = (sy - m_root->y) / (m_root->yscale != 0.0 ? m_root->yscale / 100.0 : 1.0);
    return pickIn(m_root, rx, ry,
                  [rx, ry](const DisplayNode& node) {
                      // The own rectangle is tested again because pickIn also offers a clip when
                      // only a child lies under the point. Without this, a coloured clip would
                      // count outside its fill.
                      return isShape(node) && node.alpha > 0.0 && rootRectOf(node).contains(rx, ry);
                  })
        .first != nullptr;
}

// Sends what a new position means: leaving the old clip, entering the new one, moving over a clip
// that asked for moves, and in every case the general move to _level0. The cursor is settled last,
// so it reflects changes made by those calls.
void MovieView::updateMouse(float x, float y)
{
    m_mouseX = x;
    m_mouseY = y;
    const auto rolled = pick(x, y, DisplayNode::kMouseRolls);
    const auto previous = m_rolled.lock();
    if (rolled != previous) {
        // Stored before the calls, so a position handled from within one compares with the new
        // clip and does not report the same change twice.
        m_rolled = rolled;
        // The old clip may have lost its roll bit since it was entered; it then gets no leaving
        // call.
        if (previous && (previous->mouseMask & DisplayNode::kMouseRolls) != 0) {
            emit(previous->path(), {Value(10), Value::fromUtf8(previous->path())});
        }
        if (rolled) {
            emit(rolled->path(), {Value(9), Value::fromUtf8(rolled->path())});
        }
    }
    if (const auto moved = pick(x, y, DisplayNode::kMouseMoves)) {
        const std::string path = moved->path();
        emit(path, {Value(8), Value::fromUtf8(path), Value(m_buttonsHeld), Value(x), Value(y)});
    }
    emit(kRootName, {Value(15), Value::fromUtf8(kRootName), Value(m_buttonsHeld), Value(x), Value(y)});

    if (m_cursorHandler) {
        const double rx = rootMouseX();
        const double ry = rootMouseY();
        const auto under = pickIn(m_root, rx, ry, [rx, ry](const DisplayNode& node) {
                               return rootRectOf(node).contains(rx, ry);
                           }).first;
        int shape = 0;
        // The nearest node upwards that names a cursor decides; a negative value means that it has
        // none of its own. If nobody names one, the shape is 0.
        for (const DisplayNode* node = under.get(); node != nullptr; node = node->parent()) {
            if (node->cursor >= 0) {
                shape = node->cursor;
                break;
            }
        }
        // The handler is called on a change of shape, not for every mouse move.
        if (shape != m_cursor) {
            m_cursor = shape;
            m_cursorHandler(shape);
        }
    }
}

// Translates one host event into the movie's calls. Window positions become movie positions here,
// and those are the ones the receiver gets.
void MovieView::handleMouseEvent(const MouseEvent& event)
{
    if (!std::isfinite(event.x) || !std::isfinite(event.y)) {
        return;
    }
    const float scale = m_viewport.scale != 0.0f ? m_viewport.scale : 1.0f;
    const float x = (event.x - static_cast<float>(m_viewport.left)) / scale;
    const float y = (event.y - static_cast<float>(m_viewport.top)) / scale;
    // Buttons outside 0 to 2 are taken as the nearest of these, which keeps the shift below valid.
    // The receiver counts from 1, while m_buttonsHeld has bit 0 for button 0: buttons 0 and 1 held
    // together make 3.
    const int button = std::clamp(event.button, 0, 2);
    const int number = button + 1;
    const auto named = [this, x, y](int bits) {
        const auto node = pick(x, y, bits);
        return node ? node->path() : std::string(kNoClip);
    };
    switch (event.type) {
    case MouseEvent::kMove: updateMouse(x, y); break;
    case MouseEvent::kButtonDown: {
        // Stored before the calls, so code that asks for the mouse from within them finds this
        // event's position.
        m_mouseX = x;
        m_mouseY = y;
        m_buttonsHeld |= 1 << button;
        const std::string path = named(DisplayNode::kMouseButtons);
        emit(path, {Value(6), Value::fromUtf8(path), Value(number), Value(x), Value(y), Value(button == 1)});
        if (button != 0) {
            break;
        }
        // Looked up after the button call, which may have changed the movie. A press beside every
        // field gives null here and so ends the focus.
        const auto text = textAt(x, y);
        setFocus(text.get());
        if (const auto pressed = pick(x, y, DisplayNode::kMousePresses)) {
            m_pressed = pressed;
            emit(pressed->path(), {Value(12), Value::fromUtf8(pressed->path())});
        }
        break;
    }
    case MouseEvent::kButtonUp: {
        m_mouseX = x;
        m_mouseY = y;
        m_buttonsHeld &= ~(1 << button);
        if (button == 0) {
            const auto pressed = m_pressed.lock();
            // Cleared before the calls, so the press is finished once, whatever they lead to.
            m_pressed.reset();
            if (pressed) {
                const std::string path = pressed->path();
                // Released over the pressed clip's visible subtree, or outside it.
                const double rx = rootMouseX();
                const double ry = rootMouseY();
                // The test accepts any node because the second part alone matters: whether the
                // point is still in the pressed clip's subtree. If it is, 13 and then 4 are sent,
                // otherwise 14.
                const bool over = pickIn(pressed, rx, ry, [](const DisplayNode&) { return true; }).second;
                if (over) {
                    emit(path, {Value(13), Value::fromUtf8(path)});
                    emit(path, {Value(4), Value::fromUtf8(path)});
                } else {
                    emit(path, {Value(14), Value::fromUtf8(path)});
                }
            }
        }
        const std::string path = named(DisplayNode::kMouseButtons);
        emit(path, {Value(7), Value::fromUtf8(path), Value(number), Value(x), Value(y)});
        break;
    }
    case MouseEvent::kWheel: {
        // The wheel goes to the topmost clip that takes any of the four kinds of mouse event, not
        // just buttons.
        const std::string path = named(DisplayNode::kMouseButtons | DisplayNode::kMouseMoves |
                                       DisplayNode::kMousePresses | DisplayNode::kMouseRolls);
        const float delta = std::isfinite(event.wheelDelta) ? event.wheelDelta : 0.0f;
        emit(path, {Value(11), Value::fromUtf8(path), Value(0), Value(x), Value(y), Value(delta)});
        break;
    }
    default: break;
    }
}

// Moves the focus to the text, or takes it away for null; the field that has it already is left
// alone, caret included. The caller must hold the field alive, since the call about the lost focus
// comes first and may change the tree.
void MovieView::setFocus(DisplayNode* text)
{
    const auto previous = m_focus.lock();
    if (previous.get() == text) {
        return;
    }
    // The new focus, caret and empty selection are in place before either call, so a receiver
    // asking for the focus gets the new field.
    m_focus = text != nullptr ? text->weak_from_this() : std::weak_ptr<DisplayNode>();
    if (text != nullptr) {
        const std::size_t length = text->plainText().size();
        text->caret = length;
        text->selectionBegin = text->selectionEnd = length;
    }
    if (previous && previous->focusHandler) {
        emit(previous->path(), {Value(18), Value::fromUtf8(previous->path())});
    }
    if (text != nullptr && text->focusHandler) {
        emit(text->path(), {Value(17), Value::fromUtf8(text->path())});
    }
}

void MovieView::textChanged(DisplayNode& text)
{
    if (text.inputHandler) {
        emit(text.path(), {Value(19), Value::fromUtf8(text.path())});
    }
}

// A focused input field keeps the keys to itself: key-down events edit it or move the caret, and
// other key events are swallowed. With no such field, _level0 gets 3 for a key released and 2
// otherwise.
void MovieView::handleKeyEvent(const KeyEvent& event)
{
    const auto focused = m_focus.lock();
    if (focused && focused->input) {
        if (event.type != KeyEvent::kKeyDown) {
            return;
        }
        DisplayNode& text = *focused;
        const std::size_t length = text.plainText().size();
        switch (event.code) {
        case kKeyBack: deleteBack(text); break;
        case kKeyDelete:
            // Deleting forwards is done by stepping over the next character and deleting back. In
            // "abc" with the caret at 1 and nothing selected, the caret goes to 2, "b" is removed,
            // and it is at 1 again.
            if (text.caret < length) {
                ++text.caret;
                deleteBack(text);
            }
            break;
        case kKeyLeft: text.caret = text.caret > 0 ? text.caret - 1 : 0; break;
        case kKeyRight: text.caret = std::min(text.caret + 1, length); break;
        case kKeyHome: text.caret = 0; break;
        case kKeyEnd: text.caret = length; break;
        default: break;
        }
        text.selectionBegin = text.selectionEnd = text.caret;
        return;
    }
    const int code = event.type == KeyEvent::kKeyUp ? 3 : 2;
    emit(kRootName, {Value(code), Value(event.code)});
}

// Typed characters reach only a focused input field. Either kind of line break is stored as '\n',
// and a field of one line ignores it.
void MovieView::handleCharEvent(char16_t character)
{
    const auto focused = m_focus.lock();
    if (!focused || !focused->input) {
        return;
    }
    if (character == u'\r' || character == u'\n') {
        if (focused->multiline) {
            editText(*focused, u'\n');
        }
        return;
    }
    // Control characters are not text. Backspace, for one, also arrives as a character, while its
    // work is done by handleKeyEvent.
    if (character < 0x20 || character == 0x7F) {
        return;
    }
    editText(*focused, character);
}

// Puts one character in the place of the selection, or at the caret if nothing is selected, and
// reports the change. Characters that the field does not accept leave it as it was.
void MovieView::editText(DisplayNode& text, char16_t character)
{
    if (!text.accepts(character)) {
        return;
    }
    std::u16string plain = text.plainText();
    // The text may have become shorter since the selection was made, so both ends are held within
    // its present length before erasing.
    const std::size_t begin = std::min(text.selectionBegin, plain.size());
    const std::size_t end = std::min(std::max(text.selectionEnd, begin), plain.size());
    if (begin != end) {
        plain.erase(begin, end - begin);
        text.caret = begin;
    }
    // The room is measured after the selection is taken out, so a full field still lets selected
    // text be replaced: 5 of 5 with 2 selected leaves 3. A limit of 0 or less means none.
    if (text.maxChars > 0 && plain.size() >= static_cast<std::size_t>(text.maxChars)) {
        return;
    }
    const std::size_t at = std::min(text.caret, plain.size());
    plain.insert(at, 1, character);
    text.text = std::move(plain);
    // The edit was made on the plain text, so what is stored no longer carries markup and must not
    // be read as such.
    text.html = false;
    text.caret = at + 1;
    text.selectionBegin = text.selectionEnd = text.caret;
    textChanged(text);
}

// Removes the selection if there is one, otherwise the character before the caret. At the start of
// the text with nothing selected it returns without a report, as nothing changed.
void MovieView::deleteBack(DisplayNode& text)
{
    std::u16string plain = text.plainText();
    const std::size_t begin = std::min(text.selectionBegin, plain.size());
    const std::size_t end = std::min(std::max(text.selectionEnd, begin), plain.size());
    if (begin != end) {
        plain.erase(begin, end - begin);
        text.caret = begin;
    } else if (text.caret > 0 && text.caret <= plain.size()) {
        plain.erase(text.caret - 1, 1);
        --text.caret;
    } else {
        return;
    }
    text.text = std::move(plain);
    text.html = false;
    text.selectionBegin = text.selectionEnd = text.caret;
    textChanged(text);
}

namespace {

// Draws a subtree through the renderer. Node geometry is worked out in _level0 coordinates, where
// masks are cut too, and turned into pixels by pixelX and pixelY at the end.
struct Painter {
    Renderer& renderer;
    const DisplayNode& root;
    double pixelScale;

    // Applies the root's offset and percentage scale, then the viewport's scale: root x 10, 50
    // percent and pixel scale 2 bring 100 to (10 + 50) * 2 = 120.
    double pixelX(double rx) const { return (root.x + root.xscale / 100.0 * rx) * pixelScale; }
    double pixelY(double ry) const { return (root.y + root.yscale / 100.0 * ry) * pixelScale; }

    void rect(const RootRect& r, std::uint32_t rgb, double alpha) const
    {
        const double x0 = pixelX(r.left);
        const double y0 = pixelY(r.top);
        const double x1 = pixelX(r.right);
        const double y1 = pixelY(r.bottom);
        const Colour c = colourOf(rgb);
        Quad quad;
        // The root's scale may be negative and swap the corners, so the smaller one is the start
        // and the lengths are made positive.
        quad.x = static_cast<float>(std::min(x0, x1));
        quad.y = static_cast<float>(std::min(y0, y1));
        quad.ux = static_cast<float>(std::fabs(x1 - x0));
        quad.vy = static_cast<float>(std::fabs(y1 - y0));
        quad.red = c.red;
        quad.green = c.green;
        quad.blue = c.blue;
        quad.alpha = static_cast<float>(alpha);
        renderer.drawQuad(quad);
    }

    // The clip's border: four strips of two units just inside its box (the part inside the cut).
    void border(const DisplayNode& node, std::uint32_t rgb, double alpha, const std::optional<RootRect>& cut) const
    {
        constexpr double kWidth = 2.0;
        const RootRect box = rootRectOf(node);
        if (box.isEmpty()) {
            return;
        }
        // Capped at half the box, so opposite strips cannot overlap. A box 3 units high gets
        // strips of 1.5 above and below; the side strips then have no height and are skipped.
        const double w = std::min(kWidth * std::fabs(node.scaleX()), (box.right - box.left) / 2.0);
        const double h = std::min(kWidth * std::fabs(node.scaleY()), (box.bottom - box.top) / 2.0);
        // The side strips lie between the upper and lower ones. Were they to share the corners, a
        // translucent border would be blended twice there.
        const RootRect strips[] = {{box.left, box.top, box.right, box.top + h},
                                   {box.left, box.bottom - h, box.right, box.bottom},
                                   {box.left, box.top + h, box.left + w, box.bottom - h},
                                   {box.right - w, box.top + h, box.right, box.bottom - h}};
        for (RootRect strip : strips) {
            if (cut) {
                strip = strip.cut(*cut);
            }
            if (!strip.isEmpty()) {
                rect(strip, rgb, alpha);
            }
        }
    }

    // Draws a line as a quad with one edge along it and the other across it, as long as the
    // thickness. The ends go to pixels first, so the line keeps an even width under unequal
    // scales; the thickness follows the horizontal scale.
    void line(const DisplayNode& node, const DrawnLine& drawn, double alpha) const
    {
        const double ax = pixelX(node.originX() + node.scaleX() * drawn.x0);
        const double ay = pixelY(node.originY() + node.scaleY() * drawn.y0);
        const double bx = pixelX(node.originX() + node.scaleX() * drawn.x1);
        const double by = pixelY(node.originY() + node.scaleY() * drawn.y1);
        const double dx = bx - ax;
        const double dy = by - ay;
        const double length = std::hypot(dx, dy);
        const double thickness = drawn.width * std::fabs(node.scaleX() * root.xscale / 100.0) * pixelScale;
        // A line without length is a square of its thickness.
        const double nx = length > 0.0 ? -dy / length * thickness : 0.0;
        const double ny = length > 0.0 ? dx / length * thickness : thickness;
        const Colour c = colourOf(drawn.colour);
        Quad quad;
        // Half the thickness is taken back so that the line runs through the quad's middle: from
        // (0, 10) to (100, 10) with thickness 2 it covers y 9 to 11. A line without length at (5,
        // 5) covers 4 to 6 both ways.
        quad.x = static_cast<float>(ax - nx / 2.0 - (length > 0.0 ? 0.0 : thickness / 2.0));
        quad.y = static_cast<float>(ay - ny / 2.0);
        quad.ux = static_cast<float>(length > 0.0 ? dx : thickness);
        quad.uy = static_cast<float>(dy);
        quad.vx = static_cast<float>(nx);
        quad.vy = static_cast<float>(ny);
        quad.red = c.red;
        quad.green = c.green;
        quad.blue = c.blue;
        quad.alpha = static_cast<float>(alpha * drawn.alpha);
        renderer.drawQuad(quad);
    }

    // The text in the field's box, 2 units inside its edges, lines placed by the alignments;
    // each glyph a quad of the glyph atlas in the text colour.
    void text(const DisplayNode& node, double alpha, const std::optional<RootRect>& cut) const
    {
        const FontLibrary* fonts = renderer.fonts();
        const FontFace* face = fonts != nullptr ? fonts->face(node.font) : nullptr;
        if (face == nullptr) {
            return;
        }
        if (node.text.empty()) {
            return;
        }
        const LaidText& laid = node.laidText(*face);
        const double unitY = std::fabs(node.scaleY() * root.yscale / 100.0 * pixelScale); // pixels per unit
        if (laid.lines.empty() || !std::isfinite(unitY) || unitY <= 0.0) {
            return;
        }
        // Glyphs are made at the size they have on screen: size 12 at 1.5 pixels per unit gives
        // 18. The limits keep a tiny text at 1 pixel or more and bound what the atlas is asked
        // for.
        const int pixelSize = static_cast<int>(std::clamp(std::lround(laid.size * unitY), 1L, 2000L));
        GlyphAtlas& atlas = renderer.glyphAtlas();
        // The entries of every glyph first: should the atlas start again on the way, once more.
        std::vector<GlyphAtlas::Entry> entries;
        for (int attempt = 0; attempt < 2; ++attempt) {
            entries.clear();
            const std::uint32_t generation = atlas.generation();
            for (const LaidLine& line : laid.lines) {
                for (const ShapedGlyph& glyph : line.glyphs) {
                    entries.push_back(atlas.glyph(*face, glyph.index, pixelSize));
                }
            }
            // An unchanged generation means that all entries belong to the same atlas contents. If
            // it changed, the earlier entries point to places that no longer hold their glyphs,
            // and the second round fetches them anew.
            if (atlas.generation() == generation) {
                break;
            }
        }
        IDirect3DTexture9* texture = atlas.texture(renderer.device());
        if (texture == nullptr) {
            return;
        }
        constexpr double kGutter = 2.0;
        double top = kGutter;
        if (node.verticalAlign == VerticalAlign::Center) {
            // For a box 30 high and a text 20 high this gives 5, and alignment to the bottom gives
            // 30 - 2 - 20 = 8. A text higher than its box starts above it.
            top = (node.height - laid.height) / 2.0;
        } else if (node.verticalAlign == VerticalAlign::Bottom) {
            top = node.height - kGutter - laid.height;
        }
        const Colour c = colourOf(node.textColour);
        const bool cutting = cut.has_value();
        const RootRect pixelCut = cutting ? RootRect{pixelX(cut->left), pixelY(cut->top), pixelX(cut->right),
                                                     pixelY(cut->bottom)}
                                          : RootRect{};
        constexpr float kAtlas = static_cast<float>(GlyphAtlas::kSize);
        const double originX = node.originX();
        const double originY = node.originY();
        const double scaleX = node.scaleX();
        const double scaleY = node.scaleY();
        std::size_t next = 0;
        for (std::size_t row = 0; row < laid.lines.size(); ++row) {
            const LaidLine& line = laid.lines[row];
            double pen = kGutter;
            if (node.align == TextAlign::Center) {
                pen = (node.width - line.width) / 2.0;
            } else if (node.align == TextAlign::Right) {
                pen = node.width - kGutter - line.width;
            }
            const double baseline = top + static_cast<double>(row) * laid.lineHeight + laid.ascender;
            for (const ShapedGlyph& glyph : line.glyphs) {
                // Entries were gathered in this same order of lines and glyphs, so the counter
                // must move on for every glyph, including those skipped below.
                const GlyphAtlas::Entry& entry = entries[next++];
                const double penX = pixelX(originX + scaleX * (pen + glyph.offsetX));
                const double penY = pixelY(originY + scaleY * (baseline - glyph.offsetY));
                // Moved on before the skips, because a glyph without a picture, such as a space,
                // still takes up its width.
                pen += glyph.advance;
                if (entry.width == 0) {
                    continue;
                }
                Quad quad;
                // The pen is rounded to whole pixels so that a glyph keeps the same sharpness
                // wherever it stands. The pen itself stays unrounded, so the errors do not add up
                // along the line.
                quad.x = static_cast<float>(std::round(penX) + entry.left * entry.scale);
                quad.y = static_cast<float>(std::round(penY) - entry.top * entry.scale);
                quad.ux = static_cast<float>(entry.width * entry.scale);
                quad.vy = static_cast<float>(entry.height * entry.scale);
                // The cut works by whole glyphs: one that lies entirely outside is skipped, and
                // one that crosses the edge is drawn in full.
                if (cutting && (quad.x >= pixelCut.right || quad.x + quad.ux <= pixelCut.left ||
                                quad.y >= pixelCut.bottom || quad.y + quad.vy <= pixelCut.top)) {
                    continue;
                }
                quad.red = c.red;
                quad.green = c.green;
                quad.blue = c.blue;
                quad.alpha = static_cast<float>(alpha);
                // Texture coordinates are fractions of the atlas's side, not pixels.
                const TextureRect part{static_cast<float>(entry.x) / kAtlas, static_cast<float>(entry.y) / kAtlas,
                                       static_cast<float>(entry.width) / kAtlas,
                                       static_cast<float>(entry.height) / kAtlas};
                renderer.drawTexturedQuad(quad, texture, part, true);
            }
        }
    }

    // The image's texture stretched over its box (the part inside the cut).
    void image(const DisplayNode& node, double alpha, const std::optional<RootRect>& cut) const
    {
        IDirect3DTexture9* texture = renderer.imageTexture(node.source);
        const RootRect whole = rootRectOf(node);
        if (texture == nullptr || whole.isEmpty()) {
            return;
        }
        // The cut narrows the quad and the texture part alike, so the picture is trimmed and not
        // squeezed. An image from 0 to 200 cut to 50 to 150 shows the texture from 0.25 over a
        // width of 0.5.
        const RootRect r = cut ? whole.cut(*cut) : whole;
        if (r.isEmpty()) {
            return;
        }
        const double w = whole.right - whole.left;
        const double h = whole.bottom - whole.top;
        Quad quad;
        quad.x = static_cast<float>(pixelX(r.left));
        quad.y = static_cast<float>(pixelY(r.top));
        quad.ux = static_cast<float>(pixelX(r.right) - pixelX(r.left));
        quad.vy = static_cast<float>(pixelY(r.bottom) - pixelY(r.top));
        quad.red = quad.green = quad.blue = 1.0f;
        quad.alpha = static_cast<float>(alpha);
        const TextureRect part{static_cast<float>((r.left - whole.left) / w),
                               static_cast<float>((r.top - whole.top) / h), static_cast<float>((r.right - r.left) / w),
                               static_cast<float>((r.bottom - r.top) / h)};
        renderer.drawTexturedQuad(quad, texture, part, false);
    }

    // Draws the node's own parts and then its children on top, in the order that pickIn searches
    // backwards. The cut is passed by value, so a node's mask reaches its descendants and not its
    // siblings.
    void node(const DisplayNode& node, double parentAlpha, std::optional<RootRect> cut) const
    {
        if (!node.visible) {
            return;
        }
        // Node alpha is a percentage and multiplies down the tree: 50 inside a parent drawn at 0.5
        // gives 0.25.
        const double alpha = parentAlpha * node.alpha / 100.0;
        if (node.mask) {
            const MaskRect& m = *node.mask;
            const RootRect own{m.left, m.top, m.left + m.width, m.top + m.height};
            // Nested masks intersect, so an inner mask can narrow the visible part but not widen
            // it.
            cut = cut ? cut->cut(own) : own;
        }
        if (node.kind() == NodeKind::Clip && node.colour && alpha > 0.0) {
            RootRect r = rootRectOf(node);
            if (cut) {
                r = r.cut(*cut);
            }
            if (!r.isEmpty()) {
                rect(r, *node.colour, alpha);
            }
        }
        if (node.kind() == NodeKind::Clip && node.border && alpha > 0.0) {
            // The parameter named node hides the method of that name, and this-> is what reaches
            // the method in the recursive call below.
            this->border(node, *node.border, alpha, cut);
        }
        if (node.kind() == NodeKind::Text && alpha > 0.0) {
            text(node, alpha, cut);
        }
        if (node.kind() == NodeKind::Image && alpha > 0.0) {
            image(node, alpha, cut);
        }
        for (const auto& [group, lines] : node.drawings) {
            for (const DrawnLine& drawn : lines) {
                line(node, drawn, alpha);
            }
        }
        for (const auto& child : node.children()) {
            this->node(*child, alpha, cut);
        }
    }
};

} // namespace

// Draws the background and then the tree, changing nothing in the view. beginMovie has to come
// first, as it gives the renderer the viewport for the quads that follow.
void MovieView::display(Renderer& renderer) const
{
    if (!m_visible) {
        return;
    }
    renderer.beginMovie({m_viewport.left, m_viewport.top, m_viewport.bufferWidth, m_viewport.bufferHeight});
    const Painter painter{renderer, *m_root, m_viewport.scale};
    if (m_backgroundAlpha > 0.0f) {
        const double w = m_definition->width;
        const double h = m_definition->height;
        const Colour c = colourOf(m_definition->background);
        Quad quad;
        // The background covers the movie's defined size and takes the viewport's scale alone; the
        // root's offset and scale do not move it.
        quad.ux = static_cast<float>(w * m_viewport.scale);
        quad.vy = static_cast<float>(h * m_viewport.scale);
        quad.red = c.red;
        quad.green = c.green;
        quad.blue = c.blue;
        quad.alpha = std::min(m_backgroundAlpha, 1.0f);
        renderer.drawQuad(quad);
    }
    // The walk starts fully opaque and uncut; alpha and masks come from the nodes, and the
    // background's alpha has no effect on them.
    painter.node(*m_root, 1.0, std::nullopt);
}

} // namespace movie
