#pragma once
// The element that stands for one window or dialog inside a movie: the base of every screen and
// dialog. It holds the screen's focus, its key bindings, its active text input, its tweens and
// the drag and drop of list rows, and plays the screen's open and close sounds.

#include "core/Messaging/MessageQueue.h"
#include "services/gui/GuiAnimation.h"
#include "services/gui/GuiGroupElement.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace NGFxGUI {

class GuiList;
class GuiMovieBase;
class GuiTooltipp;

class GuiScreen : public GuiGroupElement {
    NGFXGUI_TYPE(GuiScreen, GuiGroupElement)

public:
    // Tween restart matching: the member path, the second id, the id; 8 keeps "from".
    static constexpr std::uint32_t kMatchPath = 1;
    static constexpr std::uint32_t kMatchSecondId = 2;
    static constexpr std::uint32_t kMatchId = 4;
    static constexpr std::uint32_t kRestartFromStart = 8;
    // List flags of the drag and drop roles.
    static constexpr std::uint32_t kDropInList = 0x08;
    static constexpr std::uint32_t kDropOutside = 0x10;
    static constexpr std::uint32_t kDropOnOtherList = 0x20;
    // Cursor types the screen asks for.
    static constexpr std::int32_t kCursorArrow = 0;
    static constexpr std::int32_t kCursorDrag = 2;

    explicit GuiScreen(const char* path);
    ~GuiScreen() override;

    // The element binding, then the clip goes to its frame "Init".
    void bindClip() override;
    void onMouseMove(double x, double y, double button) override;
    bool onMouseDown(std::int32_t button, double x, double y, bool buttonFlag) override;
    bool onMouseUp(std::int32_t button, double x, double y) override;
    bool onKeyDown(std::int32_t key) override;
    bool onKeyUp(std::int32_t key) override;
    bool onMouseWheel(double delta) override;

    virtual void onShow() {}
    virtual void onHide() {}
    virtual void updateAnimations();
    // The player advances every element of a movie each frame; a screen's frame is its
    // per-frame update (its tweens, and whatever the screen class adds to them).
    void update(float dt) override;
    // The screen class creates and binds its elements here and makes itself the active screen.
    virtual bool bindElements() { return true; }
    virtual bool onKeyPress(std::int32_t key);
    virtual bool onKeyRelease(std::int32_t key);
    virtual void onScreenValue(std::int32_t) {}
    virtual void onDragStart(GuiList*, GuiElement*, GuiElement*) {}
    virtual void onDropOutside(GuiList*, GuiElement*) {}
    virtual void onDropInList(GuiList*, GuiElement*, std::int32_t) {}
    virtual void onDropOnOtherList(GuiList*, GuiElement*, GuiList*, std::int32_t) {}

    // None or an empty name: no sound.
    void setOpenSound(const char* name);
    void setCloseSound(const char* name) { m_closeSound = name != nullptr ? name : ""; }
    void show();
    void hide();

    void setFocus(GuiFocusElement* element);
    void clearFocus();
    // Forgets the focused element without taking its focus.
    void clearFocusedElement() { m_focused = nullptr; }
    GuiFocusElement* focusedElement() const { return m_focused; }
    void setActiveTextInput(GuiElement* element);
    GuiElement* activeTextInput() const { return m_activeTextInput; }
    // Forgets the active text input without deactivating it (the movie has done that).
    void forgetActiveTextInput() { m_activeTextInput = nullptr; }
    bool confirmTextInput();
    bool cancelTextInput();

    // Binds the key code to the element of the path (replacing an earlier binding).
    void mapKeyDown(std::int32_t key, const char* path);
    void mapKeyUp(std::int32_t key, const char* path);
    // The path the key code is bound to at key down; none without a binding.
    const std::string* keyDownPath(std::int32_t key) const;
    GuiFocusElement* findFocusElement(const char* path) const;

    bool startAnimation(const char* memberPath, std::int32_t frames, std::int32_t mode, std::int32_t id,
                        std::int32_t secondId, std::uint32_t matchFlags, double from, double to);
    bool stopAnimation(std::int32_t id, std::int32_t secondId);
    const std::vector<GuiAnimation>& animations() const { return m_tweens; }

    // A movie variable such as "_level0._xmouse" as a number; the default when it is none.
    double getMovieNumber(const char* path, double fallback) const;

    // Subscribes the tooltip's method to the GUI message of (element id, kind) on the movie's
    // queue, keeping the connection with the movie.
    static void connectTooltip(std::int32_t kind, std::int32_t elementId, GuiMovieBase* movie, GuiTooltipp* tooltip,
                               void (GuiTooltipp::*method)(const Core::Message&));

    // Lists made with a drag flag take part in the screen's row drag and drop.
    void addDragList(GuiList* list) { m_dragLists.push_back(list); }

protected:
    // The first drag list that lies under the point.
    GuiList* dragListAt(double x, double y) const;

private:
    void moveDragImage(double x, double y);
    void startRowDrag(double x, double y);
    void drop(double x, double y);
    void playSound(const std::string& name) const;
    void setCursor(std::int32_t type) const;

    std::string m_openSound;
    std::string m_closeSound;
    bool m_dragging = false;
    double m_dragOffsetX = 0.0;
    double m_dragOffsetY = 0.0;
    GuiElement* m_dragImage = nullptr;
    GuiFocusElement* m_focused = nullptr;
    GuiFocusElement* m_pressedElement = nullptr;
    GuiElement* m_dragRow = nullptr;
    GuiElement* m_activeTextInput = nullptr;
    std::map<std::int32_t, std::string> m_keyDownMap;
    std::map<std::int32_t, std::string> m_keyUpMap;
    std::vector<GuiAnimation> m_tweens;
    GuiList* m_dragList = nullptr;
    GuiList* m_hoverList = nullptr;
    std::vector<GuiList*> m_dragLists;
};

} // namespace NGFxGUI

#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
