/*
 * Turns key and pointer reports into camera inputs, picks, wheel steps and convoy slot calls. init
 * builds the input holder and the buttons, maps the keys, takes the focus and connects the
 * handlers. A key report is traced back to its button by element id, and the button's role decides
 * what happens. The player's raw mouse moves drive edge scrolling, while the holder's own moves
 * drive right-button drags and the town cursor; m_rightDrag pauses the first during the second.
 * The modifier state is kept both here and in the shared screen flags, so the two have to change
 * together.
 */
#include "screens/views/GuiCameraControl.h"

#include "client/GuiSignal.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyTownInfo.h"
#include "client/Ui/UiScreenFlags.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "platform/window/Window.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <cmath>
#include <string>
#include <utility>

namespace NGFxGUI {

// The build stops if the class's type id ever differs from this value.
static_assert(GuiCameraControl::kTypeId == 0x4A4C1942u);

namespace {

using Code = GuiCameraControl::CameraCode;

// An element can exist without a clip behind it, so a non-null pointer alone does not count as
// bound.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// One button of the screen: its clip under the screen's clip, the control that triggers it and
// whether the control's release is mapped too.
struct KeyButton {
    // Not owned. For the digit buttons it points into strings local to init, so such an entry must
    // not be kept after init returns.
    const char* clip;
    std::uint32_t control;
    bool keyUp;
};

// Paired by index with kCameraCodes, so both lists have to change together.
constexpr KeyButton kCameraKeys[] = {
    {"cam_up", 0xDD3EB80Du, true},      {"cam_down", 0xAA8CF981u, true},  {"cam_left", 0xCC148ED2u, true},
    {"cam_right", 0xA4A67C27u, true},   {"cam_forward", 0xC4CCE614u, true}, {"cam_back", 0xDBBDA88Du, true},
};
// In the order of kCameraKeys: entry 1 joins "cam_down" to kDown.
constexpr std::uint32_t kCameraCodes[] = {Code::kUp,    Code::kDown,    Code::kLeft,
                                          Code::kRight, Code::kForward, Code::kBack};
// Only its press is mapped, and init connects no handler to it.
constexpr KeyButton kScrollOption = {"scroll_option", 0xF8F0AEEBu, false};
// init gives entries 0, 1 and 2 the roles Shift, Control and Alt by index, so the order matters.
constexpr KeyButton kModifierKeys[] = {
    {"button_shift", GuiCameraControl::kShiftKey, true},
    {"button_control", GuiCameraControl::kControlKey, true},
    {"button_alt", GuiCameraControl::kAltKey, true},
};
// The hot-slot keys of the digits 1 to 9, then 0.
constexpr std::uint32_t kDigitControls[] = {0x2199C365u, 0xB89092DFu, 0xCF97A249u, 0x51F337EAu, 0x26F4077Cu,
                                            0xBFFD56C6u, 0xC8FA6650u, 0x58457BC1u, 0x2F424B57u, 0xC922D335u};

// The camera inputs that leaving the screen releases, in the order they are released.
constexpr Code kReleasedOnLeave[] = {Code::kUp, Code::kDown, Code::kLeft, Code::kRight, Code::kForward, Code::kBack};

// The edge bits in the order their changes are sent, with their camera codes.
constexpr std::pair<std::uint32_t, Code> kEdgeCodes[] = {
    {GuiCameraControl::kEdgeRight, Code::kRightEdge},
    {GuiCameraControl::kEdgeLeft, Code::kLeftEdge},
    {GuiCameraControl::kEdgeBottom, Code::kBottomEdge},
    {GuiCameraControl::kEdgeTop, Code::kTopEdge},
};

// The edge flag of one axis: the far edge from size − margin − 1 (in unsigned 32-bit arithmetic,
// so that a size below the margin has no far edge) to size + 2, the near edge below the margin.
std::uint32_t axisFlag(double position, std::int32_t size, std::int32_t margin, std::uint32_t far,
                       std::uint32_t near)
{
    // Size 800 with margin 5 gives 794, so the far edge covers positions above 794 up to 802. Size
    // 3 wraps to 4294967293, which no position within size + 2 can exceed.
    const std::uint32_t farStart = static_cast<std::uint32_t>(size) - static_cast<std::uint32_t>(margin) - 1u;
    // Tested before the near edge, so where a very small window makes the two zones overlap, the
    // far edge wins.
    if (static_cast<double>(farStart) < position && position <= static_cast<double>(size) + 2.0) {
        return far;
    }
    // With margin 5 this covers 0 up to but not including 5; a negative position sets no flag.
    if (position >= 0.0 && position < static_cast<double>(margin)) {
        return near;
    }
    return 0;
}

} // namespace

// The context is copied, but its references and pointers are not owned, so what they refer to has
// to outlive the screen.
GuiCameraControl::GuiCameraControl(const char* path, const Context& context) : GuiScreen(path), m_context(context)
{
}

GuiCameraControl::~GuiCameraControl() = default;

// Looks up the current view on each call, so no view pointer is held across a change of view.
// Without views or a current view the input is dropped.
void GuiCameraControl::cameraInput(std::uint32_t code, std::int32_t value) const
{
    Client::ViewMgr* views = m_context.views;
    if (Client::View* view = views != nullptr ? views->currentView() : nullptr) {
        view->cameraInput(code, value);
    }
}

// Every return of false comes before the first key mapping and the first connection, so a missing
// clip leaves no handler behind. After that point the order is screen, focus, connections and
// finally the size.
bool GuiCameraControl::init()
{
    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return false;
    }
    const std::string root = std::string(getPath()) + ".";
    const std::string holderPath = root + "inputholder";
    m_inputHolder =
        Core::makeRef<GuiMouseControlButton>(holderPath.c_str(), ControlParts::freshElementId(), 0, nullptr);
    const movie::MovieView* instance = view();
    // The holder can be created for a path that has no clip, so the path is checked in the movie
    // and the holder is dropped again if nothing is there.
    if (instance == nullptr || !instance->getVariable(holderPath).isDisplayObject()) {
        m_inputHolder.reset();
        return false;
    }

    // Starts afresh, so that a repeated init does not keep the buttons of the earlier one.
    m_buttons.clear();
    // Runs parallel to m_buttons: the lambda below appends one entry to each, and the mapping loop
    // relies on equal indices.
    std::vector<std::pair<KeyButton, std::string>> keys;
    const auto button = [&](const KeyButton& key, Role role, std::uint32_t value) {
        const std::string path = root + key.clip;
        m_buttons.push_back(
            {Core::RefPtr<GuiButton>(createButton(path.c_str(), ControlParts::freshElementId(), 0, nullptr)), role,
             value});
        keys.emplace_back(key, path);
    };
    for (std::size_t i = 0; i < std::size(kCameraKeys); ++i) {
        button(kCameraKeys[i], Role::Camera, kCameraCodes[i]);
    }
    button(kScrollOption, Role::ScrollOption, 0);
    button(kModifierKeys[0], Role::Shift, 0);
    button(kModifierKeys[1], Role::Control, 0);
    button(kModifierKeys[2], Role::Alt, 0);
    // Declared outside the loop because the entries in keys keep pointers to these characters.
    std::string digitClips[10];
    for (std::uint32_t i = 0; i < 10; ++i) {
        // Index 0 gives digit 1, index 8 gives 9 and index 9 gives 0, which matches the order of
        // kDigitControls.
        const std::uint32_t digit = (i + 1) % 10;
        digitClips[i] = "button_" + std::to_string(digit);
        button({digitClips[i].c_str(), kDigitControls[i], false}, Role::Digit, digit);
    }
    // Checked for all buttons before any key is mapped, so one missing clip fails the whole screen
    // instead of leaving it half mapped.
    for (const Bound& entry : m_buttons) {
        if (!bound(entry.button.get())) {
            return false;
        }
    }

    own->addElementByPath(holderPath.c_str(), m_inputHolder.get(), true, kAllMouseEvents);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [key, path] = keys[i];
        const auto control = static_cast<std::int32_t>(key.control);
        mapKeyDown(control, path.c_str());
        if (key.keyUp) {
            mapKeyUp(control, path.c_str());
        }
        m_buttons[i].button->addEventName(control, kActionName);
    }

    // The former screen is hidden before this one takes its place. If this one is already active,
    // neither step is repeated.
    if (own->activeScreen() != this) {
        if (GuiScreen* previous = own->activeScreen()) {
            previous->hide();
        }
        own->setScreen(this);
        show();
    }
    // The old element has to give up the focus before the holder receives it; onPointerBack
    // repeats the same steps.
    if (GuiFocusElement* focused = focusedElement()) {
        focused->unfocus();
        clearFocusedElement();
    }
    setFocus(m_inputHolder.get());
    // Assumes the pointer starts over the view; from here on onPointerLeft and onPointerBack
    // switch the flag.
    m_context.townInfo.cursorInfo().overView = true;

    Core::MessageQueue& queue = own->queue();
    auto& connections = own->connections();
    connections.push_back(
        queue.connect(GuiMessage::messageId(kMovieNumber, kPointerLeft), this, &GuiCameraControl::onPointerLeft));
    connections.push_back(
        queue.connect(GuiMessage::messageId(kMovieNumber, kPointerBack), this, &GuiCameraControl::onPointerBack));
    const std::int32_t holder = m_inputHolder->elementId();
    ControlParts::connectPart(own, holder, GuiMessage::kPressed, this, &GuiCameraControl::onLeftClick);
    ControlParts::connectPart(own, holder, GuiMessage::kRightButtonDown, this, &GuiCameraControl::onRightDown);
    ControlParts::connectPart(own, holder, GuiMessage::kRightButtonUp, this, &GuiCameraControl::onRightUp);
    ControlParts::connectPart(own, holder, GuiMessage::kMouseMove, this, &GuiCameraControl::onPointerMove);
    ControlParts::connectPart(own, holder, GuiMessage::kMouseWheel, this, &GuiCameraControl::onWheel);
    for (const Bound& entry : m_buttons) {
        if (entry.role == Role::ScrollOption) {
            continue; // its press does nothing
        }
        const std::int32_t id = entry.button->elementId();
        ControlParts::connectPart(own, id, GuiMessage::kActionKeyDown, this, &GuiCameraControl::onActionDown);
        // Digits act on the press alone, and their release was not mapped above.
        if (entry.role != Role::Digit) {
            ControlParts::connectPart(own, id, GuiMessage::kActionKeyUp, this, &GuiCameraControl::onActionUp);
        }
    }
    if (CGFxPlayer* gui = player()) {
        // Kept in a member instead of the movie's connection list, so that releaseClip can drop it
        // itself.
        m_mouseConnection = gui->mouseDelegate().connect(this, &GuiCameraControl::onPlayerMouse);
        connections.push_back(gui->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this,
                                                          &GuiCameraControl::onViewportChanged));
        connections.push_back(gui->messageQueue().connect(
            Client::GuiSignal::messageId(Client::GuiSignalId::CameraMoved), this, &GuiCameraControl::onCameraMoved));
    }

    m_inputHolder->setLastPosition(getMovieNumber("_level0._xmouse", 0.0), getMovieNumber("_level0._ymouse", 0.0));
    // Needed once here, since later calls come only when the viewport changes.
    resize();
    return true;
}

// The player's mouse connection is given up before the base class releases the clip, because
// onPlayerMouse works on this screen's state.
void GuiCameraControl::releaseClip()
{
    m_mouseConnection = {};
    GuiScreen::releaseClip();
}

// Changes nothing itself. Each axis adds at most one flag, so a corner gives two: in a window of
// 1280 by 720 at scale 1, the point (1278, 2) gives right and top, 8 | 1 = 9.
std::uint32_t GuiCameraControl::edgeCheck(double x, double y) const
{
    const Client::StateMgr* states = m_context.states;
    if (!m_active || (states != nullptr && states->automaticCamera())) {
        return 0;
    }
    // The window's client area: the render window's, else the GUI's display size.
    const CGFxPlayer* gui = player();
    std::int32_t width = gui != nullptr ? gui->displayWidth : CGFxPlayer::kViewportWidth;
    std::int32_t height = gui != nullptr ? gui->displayHeight : CGFxPlayer::kViewportHeight;
    RECT client;
    HWND window = m_context.window;
    if (window != nullptr && GetClientRect(window, &client)) {
        width = client.right - client.left;
        height = client.bottom - client.top;
    }
    const GuiMovieBase* own = movie();
    // The margin grows with the movie's scale and is cut to whole pixels: 1.5 times 5 gives 7.
    const auto margin = static_cast<std::int32_t>(std::trunc((own != nullptr ? own->scale() : 1.0) * kEdgeMargin));
    return axisFlag(x, width, margin, kEdgeRight, kEdgeLeft) | axisFlag(y, height, margin, kEdgeBottom, kEdgeTop);
}

// Sends only differences, so a pointer resting at an edge does not repeat its input. Going from
// flags 8 to 9 changes bit 1 alone and sends kTopEdge with 1; going from 9 to 0 sends 0 for both
// right and top.
void GuiCameraControl::edgeUpdate(double x, double y)
{
    const std::uint32_t flags = edgeCheck(x, y);
    const std::uint32_t changed = flags ^ m_edges;
    for (const auto& [bit, code] : kEdgeCodes) {
        if ((changed & bit) != 0) {
            cameraInput(code, (flags & bit) != 0 ? 1 : 0);
        }
    }
    m_edges = flags;
    m_edgeX = x;
    m_edgeY = y;
}

void GuiCameraControl::resize()
{
    const CGFxPlayer* gui = player();
    // A missing player or a scale that is not positive counts as 1, which also keeps the divisions
    // below from dividing by zero.
    const double scale = gui != nullptr && gui->uiScale > 0.0 ? gui->uiScale : 1.0;
    // The clip is sized in unscaled units, rounded down: 1366 pixels at scale 1.5 give 910.
    const double width = std::floor((gui != nullptr ? gui->displayWidth : CGFxPlayer::kViewportWidth) / scale);
    const double height = std::floor((gui != nullptr ? gui->displayHeight : CGFxPlayer::kViewportHeight) / scale);
    setVariableNumber("_x", 0.0);
    setVariableNumber("_y", 0.0);
    setVariableNumber("_width", width);
    setVariableNumber("_height", height);
    // The input holder spans the whole board, so that the pointer meets it everywhere.
    setVariableNumber("inputholder._width", width);
    setVariableNumber("inputholder._height", height);
}

// The cast is unchecked, so call this only from handlers connected to element reports. The result
// points into m_buttons and is valid only until that vector changes; an unknown id gives null.
const GuiCameraControl::Bound* GuiCameraControl::boundOf(const Core::Message& message) const
{
    const auto& report = static_cast<const GuiMessage&>(message);
    for (const Bound& entry : m_buttons) {
        if (entry.button && entry.button->elementId() == report.elementId()) {
            return &entry;
        }
    }
    return nullptr;
}

// Writes the member, which the digit keys read for Shift, and the shared flag in one step, so they
// cannot drift apart. Roles that are not modifiers change nothing.
void GuiCameraControl::setModifier(Role role, bool held)
{
    Client::UiScreenFlags& flags = m_context.flags;
    switch (role) {
    case Role::Shift:
        m_shift = held;
        flags.shiftHeld = held;
        break;
    case Role::Control:
        m_control = held;
        flags.controlHeld = held;
        break;
    case Role::Alt:
        m_alt = held;
        flags.altHeld = held;
        break;
    default: break;
    }
}

// Sends 0 for each listed camera code whether or not its key was down, so no record of held keys
// is needed. The modifiers are cleared here and in the shared flags, so Shift counts again only
// after a new key-down report.
void GuiCameraControl::onPointerLeft(const Core::Message&)
{
    m_context.townInfo.cursorInfo().overView = false;
    m_shift = false;
    m_control = false;
    m_alt = false;
    for (const Code code : kReleasedOnLeave) {
        cameraInput(code, 0);
    }
    m_context.flags.shiftHeld = false;
    m_context.flags.controlHeld = false;
    m_context.flags.altHeld = false;
}

// Key reports are wanted at the view again, so whatever was focused gives way to the input holder.
// The modifiers stay as onPointerLeft left them.
void GuiCameraControl::onPointerBack(const Core::Message&)
{
    m_context.townInfo.cursorInfo().overView = true;
    if (GuiFocusElement* focused = focusedElement()) {
        focused->unfocus();
        clearFocusedElement();
    }
    setFocus(m_inputHolder.get());
}

// The left button picks with 0, the right one with 1 in onRightUp. Without a current view, or in a
// view of another kind, the click is ignored.
void GuiCameraControl::onLeftClick(const Core::Message&)
{
    Client::ViewMgr* views = m_context.views;
    if (views == nullptr || views->currentView() == nullptr) {
        return;
    }
    switch (views->currentKind()) {
    case Client::ViewMgr::kTown:
    case Client::ViewMgr::kSeaMap:
    case Client::ViewMgr::kSeaBattle: m_context.townInfo.click(0); break;
    default: break;
    }
}

// Each press starts as a possible click; onPointerMove turns it into a drag.
void GuiCameraControl::onRightDown(const Core::Message&)
{
    m_rightDrag = false;
    cameraInput(Code::kRightButton, 1);
    m_context.flags.rightButtonHeld = true;
}

// The drag mark has to be read before it is cleared: a press without a drag becomes a right click,
// a drag does not. The camera input, the held flag and the town info are released in both cases.
void GuiCameraControl::onRightUp(const Core::Message&)
{
    if (!m_rightDrag) {
        m_context.townInfo.click(1);
    }
    m_rightDrag = false;
    cameraInput(Code::kRightButton, 0);
    m_context.flags.rightButtonHeld = false;
    m_context.townInfo.release();
}

// Multiplies movie coordinates by the movie's scale to get the window pixels that edgeCheck
// expects.
void GuiCameraControl::onPointerMove(const Core::Message& message)
{
    const auto& move = static_cast<const GuiMouseMoveMessage&>(message);
    const GuiMovieBase* own = movie();
    const double scale = own != nullptr ? own->scale() : 1.0;
    const double x = move.to[0] * scale;
    const double y = move.to[1] * scale;
    const double previousX = move.from[0] * scale;
    const double previousY = move.from[1] * scale;
    // In the edge zone neither the drag nor the town cursor is updated; edge scrolling itself is
    // sent from onPlayerMouse.
    if (edgeCheck(x, y) != 0) {
        return;
    }
    // Bit value 2 of the button state: the right button is held.
    if ((static_cast<std::int64_t>(move.value) & 2) != 0) {
        m_rightDrag = true;
        // Only whole pixels are sent, cut towards zero: 4.7 gives 4 and -4.7 gives -4.
        cameraInput(Code::kDragX, static_cast<std::int32_t>(std::trunc(x - previousX)));
        cameraInput(Code::kDragY, static_cast<std::int32_t>(std::trunc(y - previousY)));
    }
    Client::UiProxyTownInfo& info = m_context.townInfo;
    info.cursorInfo().x = static_cast<float>(x);
    info.cursorInfo().y = static_cast<float>(y);
    info.setCursor(static_cast<float>(x), static_cast<float>(y));
}

// Each report counts as one step whatever its size: 3.0 gives 1 and -0.5 gives -1.
void GuiCameraControl::onWheel(const Core::Message& message)
{
    const double delta = static_cast<const GuiMouseWheelMessage&>(message).delta;
    // Neither value has a direction, and without this test both would fall to -1, since neither is
    // greater than 0.
    if (delta == 0.0 || std::isnan(delta)) {
        return;
    }
    m_context.townInfo.wheel(delta > 0.0 ? 1 : -1);
}

void GuiCameraControl::onActionDown(const Core::Message& message)
{
    const Bound* entry = boundOf(message);
    if (entry == nullptr) {
        return;
    }
    switch (entry->role) {
    case Role::Camera: cameraInput(entry->value, 1); break;
    case Role::Shift:
    case Role::Control:
    case Role::Alt: setModifier(entry->role, true); break;
    case Role::Digit: {
        const auto slot = static_cast<std::uint8_t>(entry->value);
        // Shift is taken from the last modifier report, so it has to be pressed before the digit.
        if (m_shift) {
            m_context.convoy.convoyToSlot(slot);
        } else {
            m_context.convoy.selectConvoyInSlot(slot);
        }
        break;
    }
    case Role::ScrollOption: break;
    }
}

// The counterpart of onActionDown: 0 ends the camera input that 1 started, and a modifier is
// cleared. Digits have nothing to end.
void GuiCameraControl::onActionUp(const Core::Message& message)
{
    const Bound* entry = boundOf(message);
    if (entry == nullptr) {
        return;
    }
    switch (entry->role) {
    case Role::Camera: cameraInput(entry->value, 0); break;
    case Role::Shift:
    case Role::Control:
    case Role::Alt: setModifier(entry->role, false); break;
    default: break;
    }
}

// While the camera moves by itself, edgeCheck gives 0 for any position, so the zeros passed here
// are not treated as a corner. The call releases the edges still held and stores (0, 0) as the
// last position.
void GuiCameraControl::onCameraMoved(const Core::Message&)
{
    const Client::StateMgr* states = m_context.states;
    if (states != nullptr && states->automaticCamera()) {
        edgeUpdate(0.0, 0.0);
    }
}

// During a right-button drag the flags stay as they were; the first move after the release
// compares against them again.
void GuiCameraControl::onPlayerMouse(const movie::MouseEvent& event)
{
    if (event.type == movie::MouseEvent::kMove && !m_rightDrag) {
        edgeUpdate(event.x, event.y);
    }
}

} // namespace NGFxGUI
