#pragma once
// A playing instance of a movie: its clip tree with the state scripts and the GUI change, the
// movie's variables on dotted paths, the built-in methods, key, character and mouse events, hit
// tests, advancing and drawing. What the movie's scripts would tell the system comes out
// through the external interface as (clip path, arguments), argument 0 the code:
//
//   1 (path, class name)        first frame: every clip with a class
//   2, 3 (path, key code)       a key down, up that no text field takes
//   4 (path)                    the action after a release on a clip with presses
//   6, 7 (path, button, x, y[, right button])   every mouse-button down and up, named by the
//                               topmost clip with the mouse-button bit, else "null"
//   8 (path, buttons held, x, y)                the mouse moved over a clip with the move bit
//   9, 10 (path)                the mouse rolled over, out of a clip with the roll bit
//   11 (path, 0, x, y, delta)   the wheel, named as 6 and 7
//   12, 13, 14 (path)           press, release on, release outside a clip with presses (left)
//   15 (path, buttons held, x, y)               every mouse move ("_level0")
//   17, 18 (text field path)    a text field with a focus handler gains, loses the focus
//   19 (text field path)        the text of a field with an input handler changed by typing
//   16, 22, 23 (video clip path, ...)           its net stream's reports (NetStream.h)
//   5 (path)                    a clip entered a frame that asks for its button's state refresh
//                               (reported at the next advance)
//
// Mouse coordinates are pixels of the movie's stage (the window's, moved by the viewport);
// buttons are numbered 1 left, 2 right, 3 middle.

#include "platform/movie/DisplayNode.h"
#include "platform/movie/MovieDefinition.h"
#include "platform/movie/NetStream.h"
#include "platform/movie/Renderer.h"
#include "platform/movie/TextMetrics.h"
#include "platform/movie/Value.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace movie {

class MovieView;

// Receives the movie's calls to the system. Installed in a view without being owned by it.
class ExternalInterface {
public:
    virtual void callback(MovieView& view, const char* method, std::span<const Value> args) = 0;

protected:
    ~ExternalInterface() = default;
};

struct KeyEvent {
    static constexpr int kKeyDown = 5;
    static constexpr int kKeyUp = 6;
    int type = kKeyDown;
    int code = 0; // virtual-key code
};

struct MouseEvent {
    static constexpr int kMove = 1;
    static constexpr int kButtonDown = 2;
    static constexpr int kButtonUp = 3;
    static constexpr int kWheel = 4;
    int type = kMove;
    float x = 0.0f; // pixels of the window's client area
    float y = 0.0f;
    float wheelDelta = 0.0f;
    int button = 0; // 0 left, 1 right, 2 middle
};

// Where the view's stage lies in the window: the buffer (the stage's part that is drawn) and
// the visible area, in pixels, and the stage's scale.
struct Viewport {
    int bufferWidth = 1920;
    int bufferHeight = 1200;
    int left = 0;
    int top = 0;
    int width = 1920;
    int height = 1200;
    float scale = 1.0f;
    float aspectRatio = 1.0f;
};

class MovieView {
public:
    MovieView(std::shared_ptr<const MovieDefinition> definition, const TextMetrics& metrics = fixedTextMetrics());
    ~MovieView();
    MovieView(const MovieView&) = delete;
    MovieView& operator=(const MovieView&) = delete;

    const MovieDefinition& definition() const { return *m_definition; }
    const TextMetrics& metrics() const { return *m_metrics; }
    DisplayNode& root() const { return *m_root; }

    // Variables on dotted paths from "_level0" ("_level0.menu.textfeld.text", "_parent" steps
    // to the parent): a clip, a member or a variable; undefined when the path leads nowhere.
    Value getVariable(std::string_view path) const;
    // Sets the member or variable at the end of the path; false when its holder is missing.
    // Sticky variables are what the GUI sets; the clips of our movies never reload, so they stay.
    bool setVariable(std::string_view path, const Value& value, bool sticky = true);
    // A method named by a clip path and the method ("_level0.menu.gotoAndStop"), or one of the
    // movie's functions ("Selection.setFocus", "addMovieClipMouseHandler", ...). Every call is
    // written to the call log. False when there is no such method.
    bool invoke(std::string_view method, std::span<const Value> args, Value* result = nullptr);
    bool invoke(std::string_view method, std::initializer_list<Value> args, Value* result = nullptr)
    {
        return invoke(method, std::span<const Value>(args.begin(), args.size()), result);
    }

    // Where the video clips' net streams read the files they play; none reads nothing.
    void setFileSource(NetStream::FileSource source) { m_fileSource = std::move(source); }
    const NetStream::FileSource& fileSource() const { return m_fileSource; }

    void setExternalInterface(ExternalInterface* handler) { m_external = handler; }
    ExternalInterface* externalInterface() const { return m_external; }
    // Told the cursor shape under the mouse whenever it changes (0 when no clip names one).
    void setCursorHandler(std::function<void(int)> handler) { m_cursorHandler = std::move(handler); }

    // Moves the movie on; the first call plays the first frame. Playing clips step their
    // timelines at the movie's frame rate (at most a few frames in one call); then the frames
    // entered since the last call report.
    void advance(float seconds);
    bool firstFramePlayed() const { return m_firstFrame; }
    double time() const { return m_time; }

    void handleKeyEvent(const KeyEvent& event);
    void handleCharEvent(char16_t character);
    void handleMouseEvent(const MouseEvent& event);
    // Whether a shape that is drawn (a coloured clip, a text field, an image) lies under the
    // window pixel.
    bool hitTest(float x, float y) const;

    void setViewport(const Viewport& viewport) { m_viewport = viewport; }
    const Viewport& viewport() const { return m_viewport; }
    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    void setBackgroundAlpha(float alpha) { m_backgroundAlpha = alpha; }
    float backgroundAlpha() const { return m_backgroundAlpha; }

    // Draws the visible shapes in tree order, children over their clip.
    void display(Renderer& renderer) const;

    // The mouse in the stage's pixels and in _level0's coordinates.
    float mouseX() const { return m_mouseX; }
    float mouseY() const { return m_mouseY; }
    double rootMouseX() const;
    double rootMouseY() const;
    // The text field with the keyboard focus, or null.
    DisplayNode* focusedText() const { return m_focus.lock().get(); }
    // Moves the keyboard focus (none with null), telling the focus handlers.
    void setFocus(DisplayNode* text);

    // The node of an absolute path, or null.
    std::shared_ptr<DisplayNode> findNode(std::string_view path) const;

    // For the nodes: a clip that plays, a clip whose frame asks for its state refresh.
    void startPlaying(DisplayNode& clip);
    void queueStateReport(DisplayNode& clip);

    // For tests: the calls made into the movie ("_level0.menu.gotoAndStop(\"Init\")"), the
    // current label of a clip, and the callbacks a script of the movie would make.
    const std::vector<std::string>& callLog() const { return m_callLog; }
    void clearCallLog() { m_callLog.clear(); }
    std::string labelOf(std::string_view path) const;
    void fireCallback(std::string_view path, std::initializer_list<Value> args);
    void fireCallback(std::string_view path, std::span<const Value> args);

private:
    void emit(const std::string& path, std::initializer_list<Value> args);
    void stepTimelines(double seconds);
    bool invokeFunction(std::string_view name, std::span<const Value> args, Value* result);
    std::shared_ptr<DisplayNode> pick(float x, float y, int mouseBits) const;
    std::shared_ptr<DisplayNode> textAt(float x, float y) const;
    void updateMouse(float x, float y);
    void editText(DisplayNode& text, char16_t character);
    void deleteBack(DisplayNode& text);
    void textChanged(DisplayNode& text);

    std::shared_ptr<const MovieDefinition> m_definition;
    const TextMetrics* m_metrics;
    std::shared_ptr<DisplayNode> m_root;
    ExternalInterface* m_external = nullptr;
    std::function<void(int)> m_cursorHandler;
    Viewport m_viewport;
    bool m_visible = true;
    float m_backgroundAlpha = 1.0f;
    bool m_firstFrame = false;
    double m_time = 0.0;
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    int m_buttonsHeld = 0; // bit 0 left, 1 right, 2 middle
    int m_cursor = 0;
    std::weak_ptr<DisplayNode> m_rolled;  // the clip with the roll bit under the mouse
    std::weak_ptr<DisplayNode> m_pressed; // the clip a left press went to
    std::weak_ptr<DisplayNode> m_focus;
    std::vector<std::string> m_callLog;
    NetStream::FileSource m_fileSource;
    std::vector<std::shared_ptr<NetStream>> m_streams; // one a video clip ("initVideo")
    double m_frameTime = 0.0; // seconds of the timelines' current frame gone by
    std::vector<std::weak_ptr<DisplayNode>> m_playing;
    std::vector<std::weak_ptr<DisplayNode>> m_reports;
};

} // namespace movie
