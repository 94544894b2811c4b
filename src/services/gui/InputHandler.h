#pragma once
// The GUI's input: once a frame it reads the keyboard through the "ui" action map and the
// pointer's position, and turns them into key and mouse-move events for the GUI player; the
// window's key, character and mouse-button messages come in through forwardWindowMessage. It also
// binds the user's control keys into the same map, captures one key for the control assignment
// and tells whether a shift key is held. Main thread only.

#include "core/Messaging/Delegate.h"
#include "core/ReferencedObject.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <vector>

class CActionMap;
class CInputManager;
class CKeyboardDevice;
struct tagMSG;

namespace Client {
class GuiHost;
} // namespace Client

namespace Render {
class Device;
} // namespace Render

namespace NGFxGUI {

class CGFxPlayer;

class InputHandler : public Core::ReferencedObject {
public:
    // The scan code that stands for no key.
    static constexpr std::int32_t kNoKey = 238;
    static constexpr const char* kActionMapName = "ui";
    // Right control with F5: shows or hides the GUI.
    static constexpr std::int32_t kToggleDisplayAction = 86;
    // The modifier bits that right control sets in the map.
    static constexpr std::uint32_t kRightControlMask = 3;
    static constexpr std::int32_t kRightControlScanCode = 157;
    static constexpr std::int32_t kLeftShiftScanCode = 42;
    static constexpr std::int32_t kRightShiftScanCode = 54;

    // One row of the fixed key table: the action, the key's scan code, the modifiers the binding
    // needs and the key code the screens see (0 for the display toggle, which sends none).
    struct FixedKey {
        std::int32_t action;
        std::int32_t scanCode;
        std::int32_t modifiers;
        std::int32_t keyCode;
    };
    static const std::vector<FixedKey>& fixedKeys();

    InputHandler();
    ~InputHandler() override;

    // Binds the handler to the window with the process's input manager.
    void init(HWND window);
    // The same with the manager given (tests give one whose polling they step); the handler
    // releases it at shutdown.
    void init(HWND window, CInputManager* manager);
    // The player the handler's key and mouse events go to (none: they go nowhere).
    void setPlayer(CGFxPlayer* player) { m_player = player; }
    CGFxPlayer* player() const { return m_player; }
    // Once a frame, before the GUI player's update.
    void update();
    void handleMouseMessage(const tagMSG& message);
    bool isShiftDown();
    void removeControlKeys(std::uint32_t controlId);
    // Scan code kNoKey binds nothing.
    void bindControlKey(std::uint32_t controlId, std::int32_t scanCode, std::int32_t modifiers);
    void onWindowActivated(Render::Device* device);
    void onWindowDeactivated(Render::Device* device);
    void shutdown();

    // Key capture for the control assignment: while it lasts the first key pressed is kept and
    // no key reaches the screens. Ending it (finished or cancelled) binds the fixed key table again.
    void startKeyCapture();
    void endKeyCapture();
    bool isCaptureMode() const { return m_captureMode; }
    // The scan code of the key captured, kNoKey while none.
    std::int32_t capturedKey() const { return m_capturedKey; }

    // The keyboard the GUI reads (the options name keys with it); null without one.
    CKeyboardDevice* keyboard() const { return m_keyboard; }
    CActionMap* actionMap() const { return m_actionMap; }
    // The ids of the map's contexts that hold control keys, ascending.
    const std::vector<std::uint32_t>& controlContexts() const { return m_controlContexts; }

private:
    void bindFixedKeys();
    void captureKey();
    void updateMouse();
    void popActions();
    // The key's button on the keyboard, -1 without the key or a keyboard.
    std::int32_t buttonOf(std::int32_t scanCode) const;
    // The entries cleared to 0 leave the list; the rest in ascending order.
    void compactContexts();
    void releaseDevices();

    std::int32_t m_cursorX = 0;
    std::int32_t m_cursorY = 0;
    std::int32_t m_lastX = -1;
    std::int32_t m_lastY = -1;
    std::int32_t m_originX = 0;
    std::int32_t m_originY = 0;
    HWND m_window = nullptr;
    CGFxPlayer* m_player = nullptr;
    CInputManager* m_manager = nullptr;
    CKeyboardDevice* m_keyboard = nullptr; // one counted reference
    CActionMap* m_actionMap = nullptr;     // one counted reference
    std::vector<std::uint32_t> m_controlContexts;
    bool m_windowActive = false;
    bool m_buttonsSwapped = false;
    std::int32_t m_capturedKey = kNoKey;
    bool m_captureMode = false;
    Core::DelegateBase::ConnectionRef m_activationConnection;
    Core::DelegateBase::ConnectionRef m_deactivationConnection;
};

// Hands a window message to the GUI: key messages to the record's player (not as game keys: they
// feed an active text input), characters to that player, mouse buttons and the wheel to the
// record's input handler. Nothing while the record has no player.
void forwardWindowMessage(const tagMSG& message, Client::GuiHost* gui);

} // namespace NGFxGUI
