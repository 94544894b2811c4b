#pragma once
// The screen under every other over the 3-D view, as large as the viewport: it turns the mouse
// and the keys aimed at the view into camera inputs of the current view (edge scrolling, camera
// keys, right-button drags), clicks and wheel turns into the town-info proxy's picking, and the
// digit keys into the convoy hot slots. Leaving it for another movie releases every held camera
// input, so that no movement sticks.

#include "core/Messaging/Delegate.h"
#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "platform/movie/MovieView.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiScreen.h"

#include <cstdint>
#include <vector>

namespace Client {
class StateMgr;
class UiProxyConvoy;
class UiProxyTownInfo;
class ViewMgr;
struct UiScreenFlags;
} // namespace Client

namespace window {
class Window;
} // namespace window

namespace NGFxGUI {

class GuiCameraControl : public GuiScreen {
    NGFXGUI_TYPE(GuiCameraControl, GuiScreen)

public:
    // The camera inputs of the current view (code, value).
    enum CameraCode : std::uint32_t {
        kForward = 1,
        kBack = 2,
        kRight = 3,
        kLeft = 4,
        kTopEdge = 5,
        kBottomEdge = 6,
        kRightEdge = 7,
        kLeftEdge = 8,
        kUp = 9,
        kDown = 10,
        kDragX = 11,
        kDragY = 12,
        kRightButton = 16,
    };
    // The edge flags.
    static constexpr std::uint32_t kEdgeTop = 1;
    static constexpr std::uint32_t kEdgeBottom = 2;
    static constexpr std::uint32_t kEdgeLeft = 4;
    static constexpr std::uint32_t kEdgeRight = 8;
    // The margin of the edges in pixels at movie scale 1.
    static constexpr double kEdgeMargin = 5.0;
    // The input holder takes every mouse event.
    static constexpr std::int32_t kAllMouseEvents = 0x7FFFFFFF;
    // The movie's reports (element number 1): the pointer left it for another movie, came back.
    static constexpr std::int32_t kMovieNumber = 1;
    static constexpr std::int32_t kPointerLeft = 35;
    static constexpr std::int32_t kPointerBack = 36;
    // The modifier keys' codes.
    static constexpr std::int32_t kShiftKey = 16;
    static constexpr std::int32_t kControlKey = 17;
    static constexpr std::int32_t kAltKey = 18;

    // What the camera control is given: the town info that picks under the pointer, the convoy
    // proxy of the hot slots, the held-key flags it shares, and the client's views (whose current
    // one takes the camera inputs), state manager and main window, none without a client.
    struct Context {
        Client::UiProxyTownInfo& townInfo;
        Client::UiProxyConvoy& convoy;
        Client::UiScreenFlags& flags;
        Client::ViewMgr* views;
        Client::StateMgr* states;
        window::Window* window;
    };

    GuiCameraControl(const char* path, const Context& context);
    ~GuiCameraControl() override;

    bool bindElements() override { return init(); }
    void releaseClip() override;

    bool init();
    // The edge flags at the window position (pixels); 0 while inactive or while the camera is
    // under automatic control.
    std::uint32_t edgeCheck(double x, double y) const;
    // Sends the edge inputs that changed, then keeps the flags and the position.
    void edgeUpdate(double x, double y);
    void resize();

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool rightDrag() const { return m_rightDrag; }
    bool shiftHeld() const { return m_shift; }
    bool controlHeld() const { return m_control; }
    bool altHeld() const { return m_alt; }
    std::uint32_t edges() const { return m_edges; }
    // Where the edges were last checked (pixels).
    double lastEdgeX() const { return m_edgeX; }
    double lastEdgeY() const { return m_edgeY; }
    GuiMouseControlButton* inputHolder() const { return m_inputHolder.get(); }

private:
    enum class Role { Camera, Shift, Control, Alt, Digit, ScrollOption };
    struct Bound {
        Core::RefPtr<GuiButton> button;
        Role role;
        std::uint32_t value; // the camera code or the digit
    };

    void cameraInput(std::uint32_t code, std::int32_t value) const;
    const Bound* boundOf(const Core::Message& message) const;
    void setModifier(Role role, bool held);

    void onPointerLeft(const Core::Message&);
    void onPointerBack(const Core::Message&);
    void onLeftClick(const Core::Message&);
    void onRightDown(const Core::Message&);
    void onRightUp(const Core::Message&);
    void onPointerMove(const Core::Message& message);
    void onWheel(const Core::Message& message);
    void onActionDown(const Core::Message& message);
    void onActionUp(const Core::Message& message);
    void onViewportChanged(const Core::Message&) { resize(); }
    void onCameraMoved(const Core::Message&);
    void onPlayerMouse(const movie::MouseEvent& event);

    Context m_context;
    bool m_active = true;
    bool m_rightDrag = false;
    bool m_shift = false;
    bool m_control = false;
    bool m_alt = false;
    std::uint32_t m_edges = 0;
    double m_edgeX = 0.0;
    double m_edgeY = 0.0;
    Core::RefPtr<GuiMouseControlButton> m_inputHolder;
    std::vector<Bound> m_buttons;
    Core::DelegateBase::ConnectionRef m_mouseConnection;
};

} // namespace NGFxGUI
