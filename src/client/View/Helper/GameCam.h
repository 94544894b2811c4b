#pragma once
#include "client/View/Helper/BaseCam.h"
#include "shared/Data/Files/CameraViewData.h"

#include <array>
#include <cstdint>

namespace Components {
class Object;
} // namespace Components

namespace Client {

class ClientData;

// The player's camera over the ground plane y = 0: it pans, zooms along its viewing axis between
// the record's nearest and farthest distance, turns and tilts when allowed, glides to a focus
// point or follows an object, and keeps its target inside bounds that move with the zoom. Its
// settings are one camera record of the static game data. The render camera's matrices are the
// kit's row-vector ones: where the camera's own rules read projection · view, they are computed
// as view × projection. Main thread only.
class GameCam : public BaseCam {
public:
    enum Mode : std::int32_t {
        FreeFlight = 0,
        Town = 1,      // pan, zoom, turn
        SeaMap = 2,    // pan, zoom
        SeaBattle = 3, // pan, zoom, follow
        Preview = 4,   // automatic turning only
    };
    // The player's commands (input).
    enum Command : std::uint32_t {
        Forward = 1,
        Backward = 2,
        Right = 3,
        Left = 4,
        Forward2 = 5,
        Backward2 = 6,
        Right2 = 7,
        Left2 = 8,
        ZoomIn = 9,  // up in free flight
        ZoomOut = 10, // down in free flight
        Turn = 11,
        Tilt = 12,
        ZoomWheel = 13,
        AllowTurning = 16, // town only
    };

    static constexpr float kEpsilon = 1.1920929e-7f;
    static constexpr float kTurnDuration = 0.03f; // seconds for any turn the mouse asks for

    // Configured from the static data's sea-map camera (the defaults without the data), in the
    // sea-map mode.
    explicit GameCam(ClientData* client);
    ~GameCam() override;

    // Takes the record and resets every motion.
    void configure(const Shared::CameraView& record);
    // One frame at the client's time in seconds.
    void advance(float time);
    bool input(std::uint32_t command, float value) override;
    void update() override;
    // Glides the target to the point, or puts it there at once (inside the bounds).
    void moveTo(const Render::Vector4& point, bool immediate);
    // The viewing direction (normalised here); the eye moves onto it at once.
    void setAxis(const Render::Vector4& direction);
    // The target bounds at zoom 0 (…1) and at zoom 1, the distances at zoom 0 and 1, and the
    // highest zoom the player may ask for.
    void setBounds(const Render::Vector4& maxPos1, const Render::Vector4& maxPos, const Render::Vector4& minPos1,
                   const Render::Vector4& minPos, float minDist, float maxDist, float zoomLimit);

    // Where the ray from the eye through the screen point (pixels) meets the ground y = 0; w is
    // the eye's. (0, 0, 0, 0) when the back buffer has no size.
    static Render::Vector4 screenToGround(const Render::Device* device, Render::Camera& camera,
                                          const Render::Vector4& screenPoint);

    // The world point in the camera's normalised screen space: x and y of the projection, z the
    // squared distance from the eye, w 1. False behind the eye or in its plane.
    static bool projectToScreen(const Render::Camera& camera, const Render::Vector4& world, Render::Vector4& screen);

    // The record's defaults.
    static Shared::CameraView defaultRecord();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    const Shared::CameraView& record() const { return m_record; }
    // 0 nearest, 1 farthest.
    float zoom() const { return m_zoom; }
    float zoomTarget() const { return m_zoomTarget; }
    // Both the fraction and its target, kept within 0..1.
    void setZoom(float zoom);
    // Radians a second about the vertical axis through the target.
    void setAutoTurnRate(float rate) { m_autoTurnRate = rate; }
    // Zoom step and move speed scale by a × zoom + 1 − b.
    void setZoomFactors(float a, float b)
    {
        m_zoomFactorA = a;
        m_zoomFactorB = b;
    }
    bool turningEnabled() const { return m_turning; }
    void setTurningEnabled(bool enabled) { m_turning = enabled; }
    const Render::Vector4& axis() const { return m_axis; }
    const Render::Vector4& focusPoint() const { return m_focus; }
    // The target follows the object's position (none stops following).
    void follow(Components::Object* object);
    Components::Object* followedObject() const { return m_followed.get(); }

private:
    // Two slots per direction, one for each of the two command sets.
    enum InputSlot : std::size_t {
        ZForward,
        ZForward2,
        ZBackward,
        ZBackward2,
        XRight,
        XRight2,
        XLeft,
        XLeft2,
        YUp,
        YUp2,
        YDown,
        YDown2,
        kInputSlots,
    };
    // The horizontal (about the vertical axis) and vertical (tilt) turn angles.
    struct TurnState {
        std::array<float, 2> start{};
        std::array<float, 2> current{};
        std::array<float, 2> target{};
    };

    bool anyInput() const;
    float mergedX() const;
    float mergedY() const;
    float mergedZ() const;
    // One step of the turn towards its target; in tilt-limited mode the eye orbits the target
    // and the tilt stays within the record's limits, else the target turns about the eye. True
    // when the camera turned.
    bool turnStep(bool tiltLimited);
    // The x and z bounds of the target at the zoom fraction.
    void clampToBounds(Render::Vector4& point) const;
    float eyeDistance() const;
    // The up vector, view, projection and view-projection of the render camera.
    void recomputeCamera();
    void notifyMoved() const;

    ClientData* m_client;
    Mode m_mode = SeaMap;
    Shared::CameraView m_record;
    float m_moveSpeed = 0.0f;
    float m_panX = 0.0f;
    float m_panZ = 0.0f;
    Render::Vector4 m_focus;
    float m_focusRemaining = 0.0f;
    float m_zoomTarget = 0.0f;
    float m_zoom = 0.0f;
    float m_zoomStep = 0.0f;
    float m_zoomVelocity = 0.0f;
    float m_zoomLimit = 1.0f;
    float m_autoTurnRate = 0.0f;
    float m_zoomFactorA = 0.0f;
    float m_zoomFactorB = 0.0f;
    Core::RefPtr<Components::Object> m_followed;
    Render::Vector4 m_axis;
    TurnState m_turn;
    std::array<float, kInputSlots> m_inputs{};
    bool m_turning = false;
};

} // namespace Client
