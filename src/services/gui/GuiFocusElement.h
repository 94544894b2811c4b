#pragma once
// The element the player interacts with: focus, presses, key actions with keyboard navigation
// between elements, the auto repeat of a held element, and the GUI messages reporting all of it.

#include "core/RefPtr.h"
#include "services/gui/GuiElement.h"

#include <cstdint>
#include <map>
#include <string>

namespace NGFxGUI {

class GuiFocusElement : public GuiElement {
    NGFXGUI_TYPE(GuiFocusElement, GuiElement)

public:
    // The name under a key code that makes the key trigger the element.
    static constexpr const char* kActionName = "Action";
    static constexpr const char* kNavigationSound = "vl/gui/menu/hover";

    // The auto repeat: first after 0.3 s, the speed growing by 1.5 a second up to 4.
    static constexpr float kRepeatDelay = 0.3f;
    static constexpr float kRepeatStartSpeed = 1.0f;
    static constexpr float kRepeatSpeedGrowth = 1.5f;
    static constexpr float kRepeatSpeedLimit = 4.0f;

    explicit GuiFocusElement(const char* path);
    GuiFocusElement(const char* path, std::int32_t tooltipId, std::int32_t elementId);
    ~GuiFocusElement() override;

    void update(float dt) override;

    virtual std::int32_t getTooltipId() const { return m_tooltipId; }
    virtual void onFocus() {}
    virtual void onUnfocus() {}
    virtual void onEnabledChanged(bool) {}
    virtual void onFocusableChanged(bool) {}
    // The element's click (buttons report it here); post false is the visual press alone.
    virtual void press(bool) {}
    virtual void onMouseMove(double, double, double) {}
    virtual bool onMouseDown(std::int32_t, double, double, bool) { return false; }
    virtual bool onMouseUp(std::int32_t, double, double) { return false; }
    virtual bool onKeyDown(std::int32_t key);
    virtual bool onKeyUp(std::int32_t key);
    virtual bool onPress(bool buttonFlag);
    virtual bool onRelease();
    virtual bool onReleaseOutside();
    virtual bool onMouseWheel(double) { return false; }
    virtual void onMouseMoveRaw(double x, double y, double button) { onMouseMove(x, y, button); }
    // What the movie reports for the controls by the codes 16 and 20 to 23.
    virtual void onElementCall16() {}
    virtual void onElementCall20(const char*, float, const char*) {}
    virtual void onElementCall21(const char*) {}
    virtual void onElementCall22(std::int32_t, std::int32_t) {}
    virtual void onElementCall23(const char*, const char*) {}

    void setEnabled(bool enabled, bool focusable, bool selectable);
    void setDisabled(bool focusable, bool selectable);
    void focus();
    void unfocus();
    void fireAction();
    // Names the key code: "Action", or the clip path of the element the key moves the focus to.
    void addEventName(std::int32_t key, const char* name);
    const std::string* eventName(std::int32_t key) const;

    void setFocusSound(const char* name) { m_focusSound = name != nullptr ? name : ""; }
    void setUnfocusSound(const char* name) { m_unfocusSound = name != nullptr ? name : ""; }
    // Posts the GUI message of the kind for this element on its movie's queue.
    void post(std::int32_t kind);

    std::int32_t elementId() const { return m_elementId; }
    void setElementId(std::int32_t id) { m_elementId = id; }
    void setTooltipId(std::int32_t id) { m_tooltipId = id; }
    // The value a tooltip's builder reads (GuiTooltipp::attach stores it).
    std::int32_t tooltipData() const { return m_tooltipData; }
    void setTooltipData(std::int32_t data) { m_tooltipData = data; }
    bool isPressed() const { return m_pressed; }
    bool isPressPending() const { return m_pressPending; }
    bool isEnabled() const { return m_enabled; }
    bool isFocusable() const { return m_focusable; }
    bool isSelectable() const { return m_selectable; }
    bool isFocused() const { return m_focused; }
    bool hasWheel() const { return m_wheel; }
    void setWheel(bool wheel) { m_wheel = wheel; }
    std::int32_t lastKey() const { return m_lastKey; }
    void setLastKey(std::int32_t key) { m_lastKey = key; }
    bool forcedAction() const { return m_forcedAction; }
    void setForcedAction(bool forced) { m_forcedAction = forced; }
    bool repeats() const { return m_repeat; }
    void setRepeat(bool repeat) { m_repeat = repeat; }

    // The element holding the auto repeat, or none (one for the whole GUI).
    static const GuiFocusElement* repeatHolder();

private:
    void playSound(const std::string& name) const;
    static void endRepeat();

    std::string m_focusSound;
    std::string m_unfocusSound;
    bool m_pressed = false;
    bool m_pressPending = false;
    std::int32_t m_tooltipId = 0;
    std::int32_t m_tooltipData = 0;
    std::int32_t m_elementId = 0;
    std::int32_t m_lastKey = 0;
    bool m_enabled = true;
    bool m_focusable = true;
    bool m_selectable = true;
    bool m_wheel = true;
    bool m_focused = false;
    bool m_forcedAction = false;
    std::map<std::int32_t, std::string> m_keyNames;
    std::map<std::int32_t, std::string> m_secondKeyNames;
    bool m_repeat = false;
};

} // namespace NGFxGUI
