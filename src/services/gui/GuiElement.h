#pragma once
// An object of the GUI bound to one clip of a movie by the clip's path: reads and writes the
// clip's members and the movie's variables under the path, and calls movie functions on it.

#include "core/WideString.h"
#include "platform/movie/Value.h"
#include "services/gui/CGFxObject.h"

#include <cstdint>
#include <span>
#include <string>

namespace movie {
class MovieView;
} // namespace movie

namespace NGFxGUI {

class CGFxPlayer;
class GuiMovieBase;

class GuiElement : public CGFxObject {
    NGFXGUI_TYPE(GuiElement, CGFxObject)

public:
    // Element kinds.
    static constexpr std::int32_t kKindElement = 1;
    static constexpr std::int32_t kKindButton = 2;
    static constexpr std::int32_t kKindList = 3;
    static constexpr std::int32_t kKindListHorizontal = 4;
    static constexpr std::int32_t kKindPullDownMenu = 5;
    static constexpr std::int32_t kKindSlider = 6;
    static constexpr std::int32_t kKindListRow = 7;
    static constexpr std::int32_t kKindTextField = 8;
    static constexpr std::int32_t kKindScrollText = 9;
    static constexpr std::int32_t kKindTextInput = 10;
    static constexpr std::int32_t kKindScreen = 11;

    // The longest clip path an element takes, and the size of its path buffer with the room
    // behind the path in which member paths are formed.
    static constexpr int kMaxPath = 245;
    static constexpr int kPathBuffer = 256;
    // The GUI's report channel.
    static constexpr std::uint32_t kReportChannel = 555;

    explicit GuiElement(const char* path);
    ~GuiElement() override;

    // Binds the element to the clip at its path (undefined when the movie has none there).
    virtual void bindClip();
    virtual void releaseClip();
    virtual void notify() {}
    virtual void update(float) {}
    virtual void afterDisplay() {}
    virtual void onNotifyValue(std::int32_t) {}

    // None gives the key 0xFFFFFFFF and an empty path; a path of 246 characters or more is
    // refused and the element keeps its key and path.
    void setPath(const char* path);
    const char* getPath() const { return m_path.c_str(); }
    std::uint32_t key() const { return m_key; }
    std::int32_t pathLength() const { return m_pathLength; }
    // The path, a dot and the member, cut to the path buffer; empty when the path is.
    const char* memberPath(const char* member) const;

    std::int32_t kind() const { return m_kind; }
    bool isVisible() const { return m_visible; }
    // The visible flag and the clip's "_visible" together.
    void setShown(bool visible)
    {
        m_visible = visible;
        setVariableBool("_visible", visible);
    }
    bool isReleased() const { return m_released; }
    GuiMovieBase* movie() const { return m_movie; }
    void setMovie(GuiMovieBase* movie) { m_movie = movie; }
    const movie::Value& clip() const { return m_clip; }
    // The movie's instance, or none.
    movie::MovieView* view() const;
    // The player of the element's movie, or none.
    CGFxPlayer* player() const;

    // Movie variables under the member path.
    bool getVariableBool(const char* member) const;
    double getVariableNumber(const char* member, double fallback) const;
    std::int32_t getVariableInteger(const char* member, std::int32_t fallback) const;
    bool setVariableBool(const char* member, bool value);
    bool setVariableNumber(const char* member, double value);
    bool setVariableInteger(const char* member, std::int32_t value);
    movie::Value getTextFieldText() const;

    // Members of the bound clip; reported when the clip is not an object.
    double getElementDouble(const char* member, double fallback) const;
    bool getElementBool(const char* member) const;
    std::int32_t getElementInteger(const char* member) const;
    void setElement(const char* member, bool value);
    void setElement(const char* member, double value);
    void setElement(const char* member, const char* value);
    void setElement(const char* member, const char16_t* value);
    void setElement(const char* member, const Core::WideString& value);
    void setElementUndefined(const char* member);
    double getClipNumber(const char* member, double fallback) const;
    void setClipNumber(const char* member, double value);

    // Invokes "<path>.<method>"; false when the instance, the path or the method is none.
    static bool invokeOnPath(const char* path, movie::MovieView* view, const char* method, const movie::Value* args,
                             std::size_t count);
    void gotoAndPlay(const char* label);
    void gotoAndStop(const char* label);
    void gotoAndPlayChild(const char* child, const char* label);
    void gotoAndStopChild(const char* child, const char* label);
    void gotoAndStopFrame(std::int32_t frame);
    void gotoAndStopChildFrame(const char* child, std::int32_t frame);
    void restartIcon();

    // The standard mask of a mouse handler.
    static constexpr std::int32_t kStandardMouseMask = 13;
    void addMouseHandler(std::int32_t mask);
    void addFocusHandler();
    void addInputHandler();

protected:
    void setKind(std::int32_t kind) { m_kind = kind; }
    void setVisibleFlag(bool visible) { m_visible = visible; }

private:
    // The member's value of the clip, or none with a report when the clip is not an object.
    bool clipIsObject(const char* member, const char* function) const;
    void setElementValue(const char* member, const movie::Value& value, const char* function);
    // Invokes the method on the clip's own path or on a child of it.
    void invokeOn(const char* child, const char* method, const movie::Value& argument);

    std::int32_t m_kind = kKindElement;
    bool m_visible = false;
    bool m_released = true;
    std::int32_t m_pathLength = 0;
    std::uint32_t m_key = 0xFFFFFFFFu;
    std::string m_path;
    mutable std::string m_work; // member paths
    GuiMovieBase* m_movie = nullptr;
    movie::Value m_clip;
};

} // namespace NGFxGUI
