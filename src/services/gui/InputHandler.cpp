/*
 * Feeds the GUI player with keyboard and mouse input. init takes a keyboard and an action map from
 * the input manager and binds a fixed key table; each update then polls the cursor and hands the
 * map's queued actions to the player as key events. Mouse buttons and the wheel arrive as window
 * messages and use the cursor position the last update stored. The fixed keys live in the map's
 * default context, keys assigned to controls in numbered contexts, so one key can serve several
 * controls. A key capture empties the default context until it ends.
 */
#include "services/gui/InputHandler.h"

#include "input/CActionMap.h"
#include "input/CInputManager.h"
#include "input/CKeyboardDevice.h"
#include "platform/movie/MovieView.h"
#include "platform/render/D3d9.h"
#include "platform/window/WindowMessages.h"
#include "render/Device_Dx9.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiHost.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace NGFxGUI {

namespace {

constexpr std::int32_t kKeyboardType = CActionMap::kKeyboard;
constexpr std::int32_t kButtonKind = InputEvent::kButton;
// A button event's value when the key went down.
constexpr std::int32_t kPressed = 128;
// Both the size of captureKey's buffer and the most it asks for in one read.
constexpr std::uint32_t kReadBatch = 128;
constexpr const char16_t* kDeviceProperty = u"Device";

// A row is action, scan code, modifiers and key code. plainKeyCode relies on actions 1 to 71 being
// the rows without modifiers.
std::vector<InputHandler::FixedKey> makeFixedKeys()
{
    std::vector<InputHandler::FixedKey> keys = {
        {1, 0xC8, 0, 38}, {2, 0xD0, 0, 40}, {3, 0xCB, 0, 37}, {4, 0xCD, 0, 39}, {5, 0x0F, 0, 9},
    };
    // A to Z, alphabetically.
    constexpr std::int32_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // Scan codes follow the keyboard's layout and need a table, while actions and key codes can be
    // counted: i = 25 gives action 31, scan code 0x2C and 'Z'.
    for (std::int32_t i = 0; i < 26; ++i) {
        keys.push_back({6 + i, letters[i], 0, 'A' + i});
    }
    // Zero stands apart because its scan code comes after that of 9, which is 0x02 + 8 = 0x0A.
    keys.push_back({32, 0x0B, 0, '0'});
    for (std::int32_t i = 0; i < 9; ++i) {
        keys.push_back({33 + i, 0x02 + i, 0, '1' + i});
    }
    // i = 9 gives action 51, scan code 0x44 and key code 121. The scan codes of F11 and F12 do not
    // continue this run, so they are listed below.
    for (std::int32_t i = 0; i < 10; ++i) {
        keys.push_back({42 + i, 0x3B + i, 0, 112 + i}); // F1 to F10
    }
    const InputHandler::FixedKey rest[] = {
        {52, 0x57, 0, 122}, {53, 0x58, 0, 123}, {54, 0x39, 0, 32},  {55, 0xC9, 0, 33},  {56, 0xD1, 0, 34},
        {57, 0xC7, 0, 36},  {58, 0xCF, 0, 35},  {59, 0x01, 0, 27},  {60, 0xD3, 0, 46},  {61, 0x0E, 0, 8},
        {62, 0x1C, 0, 13},  {63, 0x1D, 0, 17},  {64, 0x2A, 0, 16},  {65, 0x38, 0, 18},  {66, 0x0D, 0, 187},
        {67, 0x0C, 0, 189}, {68, 0x4E, 0, 107}, {69, 0x4A, 0, 109}, {70, 0x1B, 0, 221}, {71, 0x35, 0, 191},
        // With right control held: the action number is the key code.
        {78, 0x43, 3, 78},  {79, 0x44, 3, 79},  {80, 0xC8, 3, 80},  {81, 0xD0, 3, 81},  {82, 0xCB, 3, 82},
        {83, 0xCD, 3, 83},  {84, 0x58, 3, 84},  {85, 0x57, 3, 85},  {86, 0x3F, 3, 0},
    };
    keys.insert(keys.end(), std::begin(rest), std::end(rest));
    return keys;
}

// The key code of a fixed action 1 to 71, or nothing.
std::optional<std::int32_t> plainKeyCode(std::int32_t action)
{
    // Higher actions are turned away although the table has rows for them, so popActions sends
    // their action number instead: action 6 becomes 65, action 72 or above is not translated.
    if (action < 1 || action > 71) {
        return std::nullopt;
    }
    for (const InputHandler::FixedKey& key : InputHandler::fixedKeys()) {
        if (key.action == action) {
            return key.keyCode;
        }
    }
    return std::nullopt;
}

} // namespace

const std::vector<InputHandler::FixedKey>& InputHandler::fixedKeys()
{
    // Built on the first call and shared from then on.
    static const std::vector<FixedKey> keys = makeFixedKeys();
    return keys;
}

InputHandler::InputHandler() = default;

InputHandler::~InputHandler()
{
    // The delegates call back into this object, so they are cut before anything it holds is
    // released.
    m_activationConnection.reset();
    m_deactivationConnection.reset();
    // shutdown leaves null here and in m_keyboard, so a reference it gave back is not released a
    // second time.
    if (m_actionMap != nullptr) {
        m_actionMap->release();
    }
    if (m_keyboard != nullptr) {
        m_keyboard->release();
    }
}

void InputHandler::init(HWND window) { init(window, GetInputManager()); }

void InputHandler::init(HWND window, CInputManager* manager)
{
    m_window = window;
    m_manager = manager;
    m_manager->init(nullptr, window, CInputManager::kInterfaceVersion);

    // The window carries its render device as a property. Without one no activation calls arrive,
    // and m_windowActive keeps the true it gets below.
    if (auto* device = static_cast<Render::Device_Dx9*>(GetPropW(window, kDeviceProperty))) {
        m_activationConnection = device->activatedDelegate().connect(this, &InputHandler::onWindowActivated);
        m_deactivationConnection = device->deactivatedDelegate().connect(this, &InputHandler::onWindowDeactivated);
    }

    // The new device is fetched before the old reference is given back, so a repeated init that
    // gets the same keyboard does not let go of it in between. The action map follows the same
    // order.
    CKeyboardDevice* keyboard = m_manager->getKeyboard(0);
    if (m_keyboard != nullptr) {
        m_keyboard->release();
    }
    m_keyboard = keyboard;
    CActionMap* map = m_manager->createActionMap(kActionMapName);
    if (m_actionMap != nullptr) {
        m_actionMap->release();
    }
    m_actionMap = map;

    m_buttonsSwapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    // Differs from an ordinary cursor position, so the first update sends a move.
    m_lastX = -1;
    m_lastY = -1;
    m_windowActive = true;
    m_originX = 0;
    m_originY = 0;

    // Without a keyboard (a machine without input devices) the GUI runs on the window's messages.
    if (m_keyboard != nullptr) {
        m_keyboard->setExclusive(false);
        m_keyboard->acquire();
    }
    // Has to follow the keyboard's setup, because buttonOf asks the device for each row's button.
    bindFixedKeys();
}

void InputHandler::bindFixedKeys()
{
    if (m_actionMap == nullptr) {
        return;
    }
    // Bindings go into the selected context, so the default one is chosen before anything is
    // bound.
    m_actionMap->selectDefaultContext();
    // Ties right control to its mask, which the rows with modifiers depend on.
    m_actionMap->bindModifier(kKeyboardType, 0, buttonOf(kRightControlScanCode), kRightControlMask);
    for (const FixedKey& key : fixedKeys()) {
        m_actionMap->bind(kKeyboardType, 0, key.action, kButtonKind, buttonOf(key.scanCode), key.modifiers);
    }
}

// Bindings are stored with the device's own button numbers, so scan codes are translated here,
// both when binding and when bindControlKey compares. Without a keyboard the answer is -1.
std::int32_t InputHandler::buttonOf(std::int32_t scanCode) const
{
    return m_keyboard != nullptr ? m_keyboard->findButton(scanCode) : -1;
}

void InputHandler::update()
{
    // Runs ahead of the action map's update, so the capture gets the first look at the keyboard's
    // events.
    if (m_captureMode) {
        captureKey();
    }
    if (m_actionMap != nullptr) {
        m_actionMap->update();
    }
    updateMouse();
    popActions();
}

void InputHandler::captureKey()
{
    if (m_keyboard == nullptr) {
        return;
    }
    m_keyboard->update();
    InputEvent events[kReadBatch];
    std::uint32_t count = kReadBatch;
    // Reads on until the buffer is empty even after a key is found: the first press wins and later
    // ones are dropped. The captured key then holds over further updates until a capture starts or
    // ends.
    while (m_keyboard->readEvents(events, &count)) {
        for (std::uint32_t i = 0; i < count && m_capturedKey == kNoKey; ++i) {
            if (events[i].kind == kButtonKind && events[i].value > 127) {
                m_capturedKey = m_keyboard->getButtonInstance(events[i].control);
            }
        }
        // readEvents reports the number delivered through count, so the capacity is restored
        // before the next read.
        count = kReadBatch;
    }
}

void InputHandler::updateMouse()
{
    POINT cursor;
    GetCursorPos(&cursor);
    // Stored before the early return below, so a click has the current position even when no move
    // is sent.
    m_cursorX = cursor.x;
    m_cursorY = cursor.y;
    // A resting pointer sends nothing. Activation sets the last position to -1, which passes this
    // test once more.
    if (!m_windowActive || (cursor.x == m_lastX && cursor.y == m_lastY)) {
        return;
    }
    POINT origin;
    ClientToScreen(m_window, &origin);
    m_originX = origin.x;
    m_originY = origin.y;
    m_lastX = cursor.x;
    m_lastY = cursor.y;
    if (CGFxPlayer* player = m_player) {
        movie::MouseEvent event;
        event.type = movie::MouseEvent::kMove;
        event.x = static_cast<float>(cursor.x - origin.x);
        event.y = static_cast<float>(cursor.y - origin.y);
        player->handleMouseEvent(event);
    }
    // Direct3D's own cursor follows the pointer whether or not there is a player.
    if (auto* device = static_cast<Render::Device_Dx9*>(GetPropW(m_window, kDeviceProperty))) {
        if (IDirect3DDevice9* d3d = device->d3dDevice()) {
            d3d->SetCursorPosition(cursor.x, cursor.y, D3DCURSOR_IMMEDIATE_UPDATE);
        }
    }
}

void InputHandler::popActions()
{
    if (m_actionMap == nullptr) {
        return;
    }
    // Events are popped even without a player, so old keys do not pile up and reach one that is
    // set later.
    while (m_actionMap->hasEvents()) {
        InputEvent event;
        m_actionMap->popEvent(&event);
        const bool press = event.value == kPressed;
        CGFxPlayer* player = m_player;
        // At this point control holds an action number, not a key. The toggle acts on the press,
        // and its release is swallowed as well, so the player sees neither.
        if (event.control == kToggleDisplayAction) {
            if (press && player != nullptr) {
                player->displayEnabled = !player->displayEnabled;
            }
            continue;
        }
        std::int32_t code = event.control;
        if (const std::optional<std::int32_t> plain = plainKeyCode(event.control)) {
            code = *plain;
        } else if (event.kind != kButtonKind) {
            // An action outside the table's plain range keeps its number as the code, but only
            // when it came from a button.
            continue;
        }
        if (player != nullptr) {
            // The true marks keys from the action map; forwardWindowMessage passes false for keys
            // from window messages.
            player->handleKeyEvent({press ? movie::KeyEvent::kKeyDown : movie::KeyEvent::kKeyUp, code}, true);
        }
    }
}

void InputHandler::handleMouseMessage(const tagMSG& message)
{
    CGFxPlayer* player = m_player;
    if (player == nullptr) {
        return;
    }
    movie::MouseEvent event;
    // Uses the values updateMouse stored, not the position in the message: a cursor at 500 with an
    // origin of 100 gives 400.
    event.x = static_cast<float>(m_cursorX - m_originX);
    event.y = static_cast<float>(m_cursorY - m_originY);
    // With swapped buttons WM_LBUTTONDOWN goes out as button 1 and WM_RBUTTONDOWN as 0. The
    // setting is read in init and not again here.
    const int left = m_buttonsSwapped ? 1 : 0;
    const int right = m_buttonsSwapped ? 0 : 1;
    switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        event.type = message.message == WM_LBUTTONDOWN ? movie::MouseEvent::kButtonDown : movie::MouseEvent::kButtonUp;
        event.button = left;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        event.type = message.message == WM_RBUTTONDOWN ? movie::MouseEvent::kButtonDown : movie::MouseEvent::kButtonUp;
        event.button = right;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        event.type = message.message == WM_MBUTTONDOWN ? movie::MouseEvent::kButtonDown : movie::MouseEvent::kButtonUp;
        event.button = 2;
        break;
    case WM_MOUSEWHEEL: {
        // The signed high word; whole notches only, the rest is dropped.
        const auto delta = static_cast<std::int16_t>((message.wParam >> 16) & 0xFFFFu);
        event.type = movie::MouseEvent::kWheel;
        event.wheelDelta = delta > 0 ? static_cast<float>(WHEEL_DELTA) : -static_cast<float>(WHEEL_DELTA);
        // Each notch is an event of its own: a delta of -240 sends two events of -120, and a delta
        // of 60 sends none because 60 / 120 is 0. The return then skips the common send at the
        // end, which would add one more.
        for (int notch = std::abs(static_cast<int>(delta)) / WHEEL_DELTA; notch > 0; --notch) {
            player->handleMouseEvent(event);
        }
        return;
    }
    default: return;
    }
    player->handleMouseEvent(event);
}

bool InputHandler::isShiftDown()
{
    if (m_keyboard == nullptr) {
        return false;
    }
    return m_keyboard->isButtonDown(m_keyboard->findButton(kLeftShiftScanCode)) ||
           m_keyboard->isButtonDown(m_keyboard->findButton(kRightShiftScanCode));
}

// Zero marks a context dropped during a loop over the ids, where erasing at once would upset the
// iteration. The sort puts the lowest id first, so bindControlKey tries low contexts before higher
// ones.
void InputHandler::compactContexts()
{
    std::erase(m_controlContexts, 0u);
    std::sort(m_controlContexts.begin(), m_controlContexts.end());
}

void InputHandler::removeControlKeys(std::uint32_t controlId)
{
    if (m_actionMap == nullptr) {
        return;
    }
    const auto action = static_cast<std::int32_t>(controlId);
    for (std::uint32_t& id : m_controlContexts) {
        // An id that can no longer be selected is stale and is dropped on the way.
        if (!m_actionMap->selectContext(id)) {
            m_actionMap->removeContext(id);
            id = 0;
            continue;
        }
        bool more = m_actionMap->firstBinding();
        while (more) {
            CActionMap::ActionBinding binding;
            m_actionMap->getBinding(&binding);
            if (binding.deviceType != kKeyboardType || binding.kind != kButtonKind || binding.action != action) {
                more = m_actionMap->nextBinding();
                continue;
            }
            m_actionMap->eraseBinding();
            // After an erase the walk starts over instead of going on from the old place. It ends
            // when no binding of the control is left, so a control with several keys in one
            // context loses them all.
            more = m_actionMap->firstBinding();
            if (!more) {
                // The control was the context's last: the context goes.
                m_actionMap->selectDefaultContext();
                m_actionMap->removeContext(id);
                id = 0;
            }
        }
        m_actionMap->selectDefaultContext();
    }
    compactContexts();
}

// Puts the key into the first context that does not use it with the same modifiers yet. With
// contexts 1 and 2 and the key taken in 1 by another control, 1 is struck off and 2 becomes the
// candidate; if 2 uses it as well, a new context 3 is made.
void InputHandler::bindControlKey(std::uint32_t controlId, std::int32_t scanCode, std::int32_t modifiers)
{
    if (scanCode == kNoKey || m_actionMap == nullptr) {
        return;
    }
    const auto action = static_cast<std::int32_t>(controlId);
    const std::int32_t key = buttonOf(scanCode);
    std::optional<std::uint32_t> candidate;
    bool found = false;
    for (std::uint32_t& id : m_controlContexts) {
        if (!m_actionMap->selectContext(id)) {
            m_actionMap->removeContext(id);
            id = 0;
            continue;
        }
        // The first free context stays the candidate, but the walk goes on, because a later
        // context may already hold this very binding.
        if (!candidate) {
            candidate = id;
        }
        for (bool more = m_actionMap->firstBinding(); more; more = m_actionMap->nextBinding()) {
            CActionMap::ActionBinding binding;
            m_actionMap->getBinding(&binding);
            if (binding.deviceType != kKeyboardType || binding.kind != kButtonKind || binding.modifiers != modifiers ||
                binding.control != key) {
                continue;
            }
            if (candidate == id) {
                candidate.reset(); // this context uses the key already
            }
            // Key, modifiers and control all match, so there is nothing left to bind.
            if (binding.action == action) {
                found = true;
            }
        }
        m_actionMap->selectDefaultContext();
        if (found) {
            break;
        }
    }
    // The candidate is a copy of the id, so it survives the erasing and sorting.
    compactContexts();
    if (found) {
        return;
    }
    if (!candidate) {
        // Starts at 1 because 0 marks a dropped context, and takes the lowest gap: with 1 and 3 in
        // use it is 2.
        std::uint32_t fresh = 1;
        while (std::find(m_controlContexts.begin(), m_controlContexts.end(), fresh) != m_controlContexts.end()) {
            ++fresh;
        }
        if (!m_actionMap->addContext(fresh, 0)) {
            return;
        }
        m_controlContexts.push_back(fresh);
        std::sort(m_controlContexts.begin(), m_controlContexts.end());
        candidate = fresh;
    }
    if (!m_actionMap->selectContext(*candidate)) {
        return;
    }
    m_actionMap->bind(kKeyboardType, 0, action, kButtonKind, key, modifiers);
    // Leaves the default context selected, as the other methods do.
    m_actionMap->selectDefaultContext();
}

void InputHandler::startKeyCapture()
{
    // A second start changes nothing and keeps a key that was already captured.
    if (m_captureMode) {
        return;
    }
    if (m_actionMap != nullptr) {
        // Unbinds the fixed keys, so the press being captured does not also act on the GUI.
        // endKeyCapture has to follow to bring them back.
        m_actionMap->selectDefaultContext();
        m_actionMap->unbindAll();
    }
    m_captureMode = true;
    m_capturedKey = kNoKey;
}

void InputHandler::endKeyCapture()
{
    // Remembered before the reset, because without a capture the table is still bound and must not
    // be bound a second time. The captured key is cleared here, so it has to be read before this
    // call.
    const bool wasCapturing = m_captureMode;
    m_capturedKey = kNoKey;
    m_captureMode = false;
    // Starting the capture emptied the default context; without its table again no GUI key would
    // work after the first assignment.
    if (wasCapturing) {
        bindFixedKeys();
    }
}

void InputHandler::onWindowActivated(Render::Device*)
{
    m_windowActive = true;
    // Makes the next update send a move even if the pointer has not stirred while the window was
    // inactive.
    m_lastX = -1;
    m_lastY = -1;
}

// From here on updateMouse still stores the cursor but sends no moves.
void InputHandler::onWindowDeactivated(Render::Device*) { m_windowActive = false; }

// Gives back what the manager handed out before the manager itself. The null pointers make a
// second call skip all three; the activation subscriptions stay until the destructor.
void InputHandler::shutdown()
{
    if (m_keyboard != nullptr) {
        m_keyboard->release();
        m_keyboard = nullptr;
    }
    if (m_actionMap != nullptr) {
        m_actionMap->release();
        m_actionMap = nullptr;
    }
    if (m_manager != nullptr) {
        m_manager->release();
        m_manager = nullptr;
    }
}

// Keys and characters go straight to the player and need no InputHandler. Buttons and the wheel go
// through it, because it holds the cursor position and the swapped setting; without one they are
// dropped.
void forwardWindowMessage(const tagMSG& message, Client::GuiHost* gui)
{
    CGFxPlayer* player = gui != nullptr ? gui->player : nullptr;
    if (player == nullptr) {
        return;
    }
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The message already carries a virtual key code, so no table is needed here.
        player->handleKeyEvent({message.message == WM_KEYDOWN ? movie::KeyEvent::kKeyDown : movie::KeyEvent::kKeyUp,
                                static_cast<int>(message.wParam)},
                               false);
        return;
    case WM_CHAR: player->handleCharEvent(static_cast<char16_t>(message.wParam)); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        if (InputHandler* handler = gui != nullptr ? gui->inputHandler() : nullptr) {
            handler->handleMouseMessage(message);
        }
        return;
    default: return;
    }
}

} // namespace NGFxGUI
