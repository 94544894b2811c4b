/*
 * Moves a camera over the ground plane by keys, wheel, focus points and a followed object.
 * Configuration turns a record into a starting pose and clears the motion state; input then only
 * stores key directions, zoom goals and turn goals. The frame step turns elapsed time into motion:
 * it moves the target, clamps it to bounds that depend on the zoom, and sets the eye back from the
 * target along the view direction. The zoom runs from 0 at the smallest distance to 1 at the
 * largest, and bounds, distance and speeds all derive from it. The matrices must be recomputed
 * after each change of pose, before listeners are told or points are projected.
 */
#include "client/View/Helper/GameCam.h"

#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Simulation/Simulation.h"
#include "client/UserOptions.h"
#include "components/Object.h"
#include "render/Device.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

using Render::Vector4;

constexpr Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
// The viewing direction when neither the record's axis nor its start pose gives one.
constexpr Vector4 kFallbackAxis{0.0f, -1.0f, 1.0f, 0.0f};
// Pan velocities reach their goal at this many times the move speed a second.
constexpr float kPanAcceleration = 50.0f;
// A zoom key moves the zoom target this many zoom steps a second.
constexpr float kZoomKeyRate = 10.0f;
// The glide to the focus point: 1 + kGlideRate × dt × d^1.5 units a frame at distance d.
constexpr float kGlideRate = 0.98f;

Vector4 fromRecord(const Database::Vector4& v) { return Vector4{v.x, v.y, v.z, v.w}; }

Vector4 plus(const Vector4& a, const Vector4& b) { return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Vector4 minus(const Vector4& a, const Vector4& b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vector4 scaled(const Vector4& a, float s) { return Vector4{a.x * s, a.y * s, a.z * s, a.w * s}; }
float squared3(const Vector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float length3(const Vector4& v) { return std::sqrt(squared3(v)); }

// All four components scaled by the inverse length of x, y and z.
Vector4 normalisedAll(const Vector4& v) { return scaled(v, 1.0f / length3(v)); }

float lerp(float p, float q, float s) { return p * (1.0f - s) + q * s; }

// v moves towards the goal by rate × dt and stops there; a v of the other sign starts from 0.
void approach(float& v, float goal, float rate, float dt)
{
    // With v at -2, a goal of 10, a rate of 500 and dt 0.01, v is first set to 0 and ends at 5, so
    // a reversed pan answers at once. A goal of 0 does not trigger the reset; v then runs down at
    // the normal rate.
    if ((v > 0.0f && goal < 0.0f) || (v < 0.0f && goal > 0.0f)) {
        v = 0.0f;
    }
    const float step = rate * dt;
    if (v < goal) {
        v = std::min(v + step, goal);
    } else if (v > goal) {
        v = std::max(v - step, goal);
    }
}

// Two sources pushing one way count once: the smaller when either pulls back, else the larger.
float merge(float a, float b)
{
    // Sources of 1 and 1 give 1, not double speed. Sources of 1 and -1 give -1: opposite pushes
    // from two sources do not cancel, the negative one wins.
    if (a < 0.0f || b < 0.0f) {
        return std::min(a, b);
    }
    return std::max(a, b);
}

// The camera's right and forward directions in the ground plane (unit length, y 0). Looking
// straight down, the right vector of the view decides the forward one; without either the world
// axes serve.
struct GroundFrame {
    Vector4 right{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
};

GroundFrame groundFrame(const Render::Camera& camera)
{
    GroundFrame frame;
    const Vector4 right = camera.getRightVector();
    const float length = std::sqrt(right.x * right.x + right.z * right.z);
    if (length > GameCam::kEpsilon) {
        // A right vector of (1, 0, 0) gives forward (0, 0, 1), or (0, 0, -1) when the handedness
        // is set. Dividing by the ground length alone keeps both at unit length however far the
        // camera is tilted.
        frame.right = Vector4{right.x / length, 0.0f, right.z / length, 0.0f};
        // right × up, which is the view direction's ground part for the camera's handedness.
        frame.forward = Vector4{-frame.right.z, 0.0f, frame.right.x, 0.0f};
        if (camera.handedness != 0) {
            frame.forward = scaled(frame.forward, -1.0f);
        }
    }
    return frame;
}

// Any missing link from client to rules leads to the built-in record. That record is static, so
// the returned reference stays valid after the call.
const Shared::CameraView& startRecord(ClientData* client)
{
    static const Shared::CameraView defaults = GameCam::defaultRecord();
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    return rules != nullptr ? rules->cameraViews.views[Shared::CameraViewData::SeaMapView] : defaults;
}

} // namespace

Shared::CameraView GameCam::defaultRecord()
{
    constexpr float kRadiansPerDegree = 0.017453292f;
    const float lowest = Shared::CameraView::kLowestPos;
    const float highest = Shared::CameraView::kHighestPos;
    Shared::CameraView record;
    record.moveSpeed = 10.0f;
    record.turnSpeed = 0.05f;
    record.zoomSpeed = 4.0f;
    record.zoomStep = 0.1f;
    record.minDist = 10.0f;
    record.maxDist = 20.0f;
    record.minPos = {lowest, lowest, lowest, lowest};
    record.maxPos = {highest, highest, highest, highest};
    // Equal bounds for both ends of the zoom mean that clampToBounds gives the same limits at
    // every zoom.
    record.minPos1 = record.minPos;
    record.maxPos1 = record.maxPos;
    record.nearDist = 10.0f;
    record.farDist = 20.0f;
    record.fov = 90.0f;
    // The tilt limits are held in radians because turnStep compares them with an arc cosine; 89
    // degrees become about 1.553.
    record.rotXMin = 1.0f * kRadiansPerDegree;
    record.rotXMax = 89.0f * kRadiansPerDegree;
    return record;
}

// The base class is built before m_client is set, so the start record is looked up through the
// parameter.
GameCam::GameCam(ClientData* client)
    : BaseCam(client != nullptr ? client->getDevice() : nullptr, fromRecord(startRecord(client).position),
              fromRecord(startRecord(client).target))
    , m_client(client)
{
    configure(startRecord(client));
}

GameCam::~GameCam() = default;

void GameCam::configure(const Shared::CameraView& record)
{
    m_record = record;
    // The record's own axis comes first, then the line from its position to its target, then the
    // fallback. Each is tested for length before use because normalising divides by it.
    Vector4 axis = fromRecord(record.axis);
    if (squared3(axis) < kEpsilon) {
        axis = minus(fromRecord(record.target), fromRecord(record.position));
        if (squared3(axis) < kEpsilon) {
            axis = kFallbackAxis;
        }
    }
    m_axis = normalisedAll(axis);

    Render::Camera& camera = *m_camera;
    // A record that can zoom starts at half zoom over the middle of its bounds and ignores its
    // stored pose. Any other starts at zoom 1 with the stored position and target. With distances
    // 10 and 20 the first eye distance is 10, while eyeDistance gives 15 at zoom 0.5, which update
    // applies.
    if (record.zoomSpeed > 0.0f && record.zoomStep > 0.0f) {
        m_zoomTarget = m_zoom = 0.5f;
        camera.target = scaled(plus(fromRecord(record.minPos), fromRecord(record.maxPos)), 0.5f);
        // The first eye distance is the span of the distances, whatever the zoom.
        camera.position = minus(camera.target, scaled(m_axis, record.maxDist - record.minDist));
    } else {
        m_zoomTarget = m_zoom = 1.0f;
        camera.position = fromRecord(record.position);
        camera.target = fromRecord(record.target);
    }

    m_zoomStep = record.zoomStep;
    m_zoomVelocity = 0.0f;
    m_moveSpeed = record.moveSpeed;
    m_panX = m_panZ = 0.0f;
    camera.up = kUp;
    camera.nearDistance = record.nearDist;
    camera.farDistance = record.farDist;
    camera.fov = record.fov;
    recomputeCamera();

    m_turn = TurnState{};
    // Keys still held are forgotten here and count again only when input reports them anew.
    m_inputs.fill(0.0f);
    m_turning = false;
    m_autoTurnRate = 0.0f;
    // With both factors at 0 the speed factor in update is 1, so the record's speeds apply
    // unchanged at every zoom.
    m_zoomFactorA = m_zoomFactorB = 0.0f;
    m_followed.reset();
    m_zoomLimit = 1.0f;
    // A focus equal to the target leaves update nothing to glide to.
    m_focus = camera.target;
    m_focusRemaining = 0.0f;
}

void GameCam::advance(float time)
{
    // The difference must be taken before m_lastTime is overwritten, and update reads it as its
    // time step. The eye positions on both sides of update record the frame's motion.
    m_lastDelta = time - m_lastTime;
    m_lastTime = time;
    m_eyeBefore = m_camera->position;
    update();
    m_eyeAfter = m_camera->position;
}

// Axis keys return whether they are pressed, so their release returns false, as does the release
// of AllowTurning in Town. The remaining commands return true, even when the mode ignores them.
bool GameCam::input(std::uint32_t command, float value)
{
    const bool pressed = value != 0.0f;
    // Each key has its own slot holding its signed direction or 0. Opposite keys held together
    // therefore add up to 0, and releasing one leaves the other in force.
    auto axisKey = [&](InputSlot slot, float direction) {
        m_inputs[slot] = pressed ? direction : 0.0f;
        return pressed;
    };
    // This relies on the order of the mode values: everything from Town to Preview zooms.
    const bool zooming = m_mode >= Town && m_mode <= Preview;
    switch (command) {
    case Forward:
        return axisKey(ZForward, 1.0f);
    case Backward:
        return axisKey(ZBackward, -1.0f);
    case Right:
        return axisKey(XRight, 1.0f);
    case Left:
        return axisKey(XLeft, -1.0f);
    case Forward2:
        return axisKey(ZForward2, 1.0f);
    case Backward2:
        return axisKey(ZBackward2, -1.0f);
    case Right2:
        return axisKey(XRight2, 1.0f);
    case Left2:
        return axisKey(XLeft2, -1.0f);
    case ZoomIn:
    case ZoomOut: {
        const float sign = command == ZoomIn ? 1.0f : -1.0f;
        if (zooming) {
            // The key sets a rate that update applies each frame until the release sets it to 0. A
            // step of 0.1 gives 1 zoom unit a second, the whole range.
            m_zoomVelocity = pressed ? m_zoomStep * kZoomKeyRate * sign : 0.0f;
            return true;
        }
        if (m_mode == FreeFlight) {
            // Free flight has no zoom, so the same keys raise and lower the camera.
            return axisKey(command == ZoomIn ? YUp : YDown, sign);
        }
        return true;
    }
    case Turn:
    case Tilt:
        // The value is an amount here, not a key state: 10 at a turn speed of 0.05 adds 0.5 to the
        // goal. Moving the start to the current angle makes the turn duration count anew from this
        // point.
        if (m_turning && pressed) {
            const std::size_t part = command == Turn ? 0 : 1;
            m_turn.target[part] += value * m_record.turnSpeed;
            m_turn.start = m_turn.current;
        }
        return true;
    case ZoomWheel:
        if (zooming) {
            // Only the sign of the wheel value counts, so a large value still moves one step. The
            // goal may leave the range here; update clamps it.
            m_zoomTarget += value > 0.0f ? m_zoomStep : -m_zoomStep;
        }
        return true;
    case AllowTurning:
        if (m_mode == Town) {
            m_turning = pressed;
            return pressed;
        }
        return true;
    default:
        return true;
    }
}

// Runs one frame with the step left by advance. Free flight moves eye and target together without
// bounds or zoom; Preview takes only the automatic turn; the other modes pan or glide, zoom, clamp
// and then place the eye, in that order.
void GameCam::update()
{
    Render::Camera& camera = *m_camera;
    const float dt = m_lastDelta;
    bool changed = false;

    if (m_mode != Preview) {
        // Without a usable aspect the camera keeps its last one.
        if (const float aspect = backBufferAspect(m_device.get()); aspect > 0.0f) {
            camera.aspect = aspect;
        }
        camera.fov = kFieldOfView;
        camera.applyMode();
    }

    if (m_mode == FreeFlight) {
        const float step = m_record.moveSpeed * dt;
        const Vector4 right = camera.getRightVector();
        const Vector4 up = camera.getUpVector();
        const Vector4 ahead = camera.getViewDirection();
        Vector4 offset = plus(plus(scaled(right, mergedX() * step), scaled(up, mergedY() * step)),
                              scaled(ahead, mergedZ() * step));
        // Clearing w leaves the w of position and target as it was, whatever the direction vectors
        // carry.
        offset.w = 0.0f;
        camera.position = plus(camera.position, offset);
        camera.target = plus(camera.target, offset);
        const bool turned = turnStep(false);
        changed = turned || anyInput();
    } else if (m_mode != Preview) {
        // Where the target goes this frame, along the camera's ground right (x) and forward (z).
        const GroundFrame frame = groundFrame(camera);
        float dx = 0.0f;
        float dz = 0.0f;
        bool byInput = false;
        // The focus is overwritten each frame, so panning away from a followed object lasts only
        // while a key is held.
        if (m_followed) {
            const anim::Vector4& position = m_followed->transform().translation();
            m_focus = Vector4{position.x, position.y, position.z, position.w};
        }
        if (anyInput()) {
            // The rate is 50 times the move speed: at a speed of 10 the pan reaches its goal from
            // rest in 0.02 seconds.
            approach(m_panX, mergedX() * m_moveSpeed, m_record.moveSpeed * kPanAcceleration, dt);
            approach(m_panZ, mergedZ() * m_moveSpeed, m_record.moveSpeed * kPanAcceleration, dt);
            dx = m_panX * dt;
            dz = m_panZ * dt;
            byInput = true;
        } else {
            const float fx = m_focus.x - camera.target.x;
            const float fz = m_focus.z - camera.target.z;
            const float d = std::sqrt(fx * fx + fz * fz);
            float wx = 0.0f;
            float wz = 0.0f;
            if (d > kEpsilon) {
                // At a distance of 25 and dt 0.02 the step is 1 + 0.98 × 0.02 × 125 = 3.45 units.
                // The constant 1 makes the glide end instead of creeping ever slower, and the
                // minimum prevents passing the focus.
                float step = std::min(1.0f + kGlideRate * dt * d * std::sqrt(d), d);
                // m_focusRemaining caps the distance that may be left after the frame. It shrinks
                // as the glide proceeds; if the focus moves away, the step grows to hold the cap.
                // Once it is 0, the target takes the whole distance in one frame and so stays on a
                // moving object.
                if (d - step > m_focusRemaining) {
                    step = d - m_focusRemaining;
                } else {
                    m_focusRemaining = d - step;
                }
                wx = fx * step / d;
                wz = fz * step / d;
            } else {
                m_focusRemaining = 0.0f;
            }
            // The world step is expressed along the camera's ground axes, because the common code
            // below turns dx and dz back into world x and z.
            dx = wx * frame.right.x + wz * frame.right.z;
            dz = wx * frame.forward.x + wz * frame.forward.z;
            m_panX = dx;
            m_panZ = dz;
        }

        m_zoomTarget = std::max(0.0f, std::min(m_zoomTarget + m_zoomVelocity * dt, m_zoomLimit));
        // The test comes before the zoom moves, so the frame that reaches the goal is still
        // reported.
        if (m_zoom != m_zoomTarget) {
            changed = true;
        }
        approach(m_zoom, m_zoomTarget, m_record.zoomSpeed, dt);
        // With both factors at 0.5 the speeds are halved at zoom 0 and full at zoom 1, which makes
        // panning and zooming finer close to the ground.
        const float factor = m_zoomFactorA * m_zoom + 1.0f - m_zoomFactorB;
        m_zoomStep = m_record.zoomStep * factor;
        m_moveSpeed = m_record.moveSpeed * factor;
        // A held zoom key takes over the new step size but keeps its direction; otherwise it would
        // run on at the rate set when it was pressed.
        if (m_zoomVelocity != 0.0f) {
            m_zoomVelocity = std::copysign(m_zoomStep * kZoomKeyRate, m_zoomVelocity);
        }

        Vector4 target = camera.target;
        target.x += frame.right.x * dx + frame.forward.x * dz;
        target.z += frame.right.z * dx + frame.forward.z * dz;
        clampToBounds(target);
        // The shift is measured after clamping, so at the edge of the bounds the eye stops
        // together with the target.
        const Vector4 shift = minus(target, camera.target);
        camera.position = plus(camera.position, shift);
        camera.target = target;
        if (length3(shift) > kEpsilon) {
            changed = true;
        }
        // The focus travels with a pan. Without this the camera would glide back to the old focus
        // once the keys are released.
        if (byInput) {
            m_focus = target;
        }

        const float distance = eyeDistance();
        Vector4 direction;
        const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
        // While turning is allowed the player's turn decides the direction. Otherwise a locked
        // camera returns to the configured axis at once, and an unlocked one keeps the direction
        // it has.
        if (m_turning) {
            if (turnStep(true)) {
                changed = true;
            }
            direction = camera.getViewDirection();
        } else if (options != nullptr && options->current.values.game.lockCamera) {
            direction = m_axis;
            if (length3(minus(camera.getViewDirection(), m_axis)) > kEpsilon) {
                changed = true;
            }
        } else {
            direction = camera.getViewDirection();
        }
        camera.position = minus(camera.target, scaled(direction, distance));
        camera.up = kUp;
    }

    // This applies in every mode, Preview included, and does not by itself cause the moved signal.
    if (m_autoTurnRate != 0.0f) {
        camera.orbit(kUp, m_autoTurnRate * dt, true);
    }
    recomputeCamera();
    if (changed) {
        notifyMoved();
    }
}

// Without immediate only the goal is stored, and later updates glide there; starting the remaining
// distance at the full length lets the glide run at its own pace. An immediate move clamps the
// point, shifts the eye by the same x and z, and drops any glide under way.
void GameCam::moveTo(const Vector4& point, bool immediate)
{
    Render::Camera& camera = *m_camera;
    if (!immediate) {
        m_focus = point;
        m_focusRemaining = length3(minus(point, camera.target));
        return;
    }
    Vector4 target = point;
    clampToBounds(target);
    camera.position.x += target.x - camera.target.x;
    camera.position.z += target.z - camera.target.z;
    camera.target = target;
    camera.up = kUp;
    recomputeCamera();
    notifyMoved();
    m_focus = camera.target;
    m_focusRemaining = 0.0f;
}

void GameCam::setAxis(const Vector4& direction)
{
    // A direction without length has none to keep; the axis stays.
    if (squared3(direction) > 0.0f) {
        m_axis = normalisedAll(direction);
    }
    Render::Camera& camera = *m_camera;
    // The eye goes to the distance of the current zoom; the target stays and no moved signal is
    // sent.
    camera.position = minus(camera.target, scaled(m_axis, eyeDistance()));
    camera.up = kUp;
    recomputeCamera();
}

// The bounds with a 1 in their name hold at zoom 0, the others at zoom 1. Nothing moves here; the
// target is clamped at the next update that pans or glides.
void GameCam::setBounds(const Vector4& maxPos1, const Vector4& maxPos, const Vector4& minPos1, const Vector4& minPos,
                        float minDist, float maxDist, float zoomLimit)
{
    auto toRecord = [](const Vector4& v) { return Database::Vector4{v.x, v.y, v.z, v.w}; };
    m_record.maxPos1 = toRecord(maxPos1);
    m_record.maxPos = toRecord(maxPos);
    m_record.minPos1 = toRecord(minPos1);
    m_record.minPos = toRecord(minPos);
    m_record.minDist = minDist;
    m_record.maxDist = maxDist;
    m_zoomLimit = zoomLimit;
}

void GameCam::setZoom(float zoom)
{
    // Setting both values skips the zoom's gradual approach. The zoom limit is not applied here;
    // update lowers the goal to it and the zoom follows.
    m_zoom = m_zoomTarget = std::clamp(zoom, 0.0f, 1.0f);
}

void GameCam::follow(Components::Object* object) { m_followed = object; }

bool GameCam::projectToScreen(const Render::Camera& camera, const Vector4& world, Vector4& screen)
{
    const kit::Matrix4& m = camera.viewProjection;
    // The point is multiplied as a row vector, so each result uses every fourth matrix element.
    // The view projection must be up to date with the pose.
    const Vector4 h{world.x * m[0] + world.y * m[4] + world.z * m[8] + world.w * m[12],
                    world.x * m[1] + world.y * m[5] + world.z * m[9] + world.w * m[13],
                    world.x * m[2] + world.y * m[6] + world.z * m[10] + world.w * m[14],
                    world.x * m[3] + world.y * m[7] + world.z * m[11] + world.w * m[15]};
    // Behind the eye, or in its plane, where the division has no answer.
    if (!(h.w > 0.0f)) {
        return false;
    }
    const float dx = world.x - camera.position.x;
    const float dy = world.y - camera.position.y;
    const float dz = world.z - camera.position.z;
    // The first two values are projected coordinates after the division, not pixels. The third is
    // the squared distance to the eye, enough for comparing depths: an offset of (3, 0, 4) gives
    // 25.
    screen = {h.x / h.w, h.y / h.w, dx * dx + dy * dy + dz * dz, 1.0f};
    return true;
}

Vector4 GameCam::screenToGround(const Render::Device* device, Render::Camera& camera, const Vector4& screenPoint)
{
    if (device == nullptr) {
        return Vector4{};
    }
    const Render::DisplayMode mode = device->isWindowed() ? device->getWindowedMode() : device->getFullscreenMode();
    if (mode.width == 0 || mode.height == 0) {
        return Vector4{};
    }
    // Rounds to a pixel and holds it between 0 and the size: at a width of 1024, -3 becomes 0 and
    // 1030.4 becomes 1024. The negated test also sends a value that is not a number to 0, before
    // the cast to unsigned.
    auto pixel = [](float value, std::uint32_t size) {
        const float rounded = std::round(value);
        if (!(rounded > 0.0f)) {
            return 0u;
        }
        return rounded >= static_cast<float>(size) ? size : static_cast<std::uint32_t>(rounded);
    };
    const Vector4 farPoint = camera.unproject(pixel(screenPoint.x, mode.width), pixel(screenPoint.y, mode.height),
                                         camera.farDistance, mode.width, mode.height);
    const Vector4 eye = camera.position;
    Vector4 ray = minus(farPoint, eye);
    if (!(ray.y < 0.0f)) {
        // A level or rising ray does not meet the ground ahead, so it is aimed at the spot below
        // the far point. Its fall equals the eye's height, which makes s 1 and the result the far
        // point's x and z at height 0.
        ray = Vector4{farPoint.x - eye.x, -eye.y, farPoint.z - eye.z, 0.0f};
    }
    // An eye on the ground is its own point there.
    const float s = ray.y != 0.0f ? -eye.y / ray.y : 0.0f;
    // An eye at height 10 with a ray falling 5 gives s = 2 and a height of 0.
    return Vector4{eye.x + s * ray.x, eye.y + s * ray.y, eye.z + s * ray.z, eye.w};
}

bool GameCam::anyInput() const
{
    // The slots are tested, not their sums: opposite keys held together still count as input and
    // hold off the glide to the focus.
    return std::any_of(m_inputs.begin(), m_inputs.end(), [](float value) { return value != 0.0f; });
}

float GameCam::mergedX() const
{
    return merge(m_inputs[XRight] + m_inputs[XLeft], m_inputs[XRight2] + m_inputs[XLeft2]);
}

float GameCam::mergedY() const { return merge(m_inputs[YUp] + m_inputs[YDown], m_inputs[YUp2] + m_inputs[YDown2]); }

float GameCam::mergedZ() const
{
    return merge(m_inputs[ZForward] + m_inputs[ZBackward], m_inputs[ZForward2] + m_inputs[ZBackward2]);
}

bool GameCam::turnStep(bool tiltLimited)
{
    const float remainingH = m_turn.target[0] - m_turn.current[0];
    const float remainingV = m_turn.target[1] - m_turn.current[1];
    const float remaining = std::hypot(remainingH, remainingV);
    // The exact comparison works because the last step copies the goal into the current angles
    // instead of adding to them.
    if (remaining == 0.0f) {
        return false;
    }
    // The whole turn from its start takes the turn duration.
    const float whole = std::hypot(m_turn.target[0] - m_turn.start[0], m_turn.target[1] - m_turn.start[1]);
    const float step = whole / kTurnDuration * m_lastDelta;
    float dh = remainingH;
    float dv = remainingV;
    // The step is shared in proportion, so both angles finish together: 3 and 4 remaining with a
    // step of 1 give 0.6 and 0.8.
    if (step < remaining) {
        dh = remainingH * step / remaining;
        dv = remainingV * step / remaining;
        m_turn.current[0] += dh;
        m_turn.current[1] += dv;
    } else {
        m_turn.current = m_turn.target;
    }

    Render::Camera& camera = *m_camera;
    // Free flight turns the view about the eye and has no tilt limits; the other modes swing the
    // eye around the target.
    if (!tiltLimited) {
        if (dh != 0.0f) {
            camera.rotateAroundEye(kUp, dh, true);
        }
        if (dv != 0.0f) {
            camera.rotateAroundEye(camera.getRightVector(), dv, true);
        }
        return dh != 0.0f || dv != 0.0f;
    }

    // The sideways turn comes first, because the tilt below takes its ground frame from the camera
    // as already turned.
    if (dh != 0.0f) {
        camera.orbit(kUp, dh, true);
    }
    if (dv != 0.0f) {
        // The tilt is the angle between the view and straight down; a positive step lowers it.
        const Vector4 view = camera.getViewDirection();
        const float tilt = std::acos(std::clamp(-view.y, -1.0f, 1.0f));
        // With a tilt of 1.5, a limit of 1.553 and a step of -0.2, only -0.053 is applied. A tilt
        // already past a limit gives a step of 0 rather than a push back. The current angle has
        // advanced by the full step before this, so the part cut off is dropped and not made up
        // later.
        if (dv < 0.0f) {
            dv = std::max(dv, std::min(0.0f, tilt - m_record.rotXMax));
        } else {
            dv = std::min(dv, std::max(0.0f, tilt - m_record.rotXMin));
        }
        if (dv != 0.0f) {
            const float newTilt = tilt - dv;
            const GroundFrame frame = groundFrame(camera);
            const float distance = length3(minus(camera.target, camera.position));
            // The direction is rebuilt from the angle: 0 looks straight down, a quarter turn looks
            // level along the ground's forward axis.
            const Vector4 direction{std::sin(newTilt) * frame.forward.x, -std::cos(newTilt),
                                    std::sin(newTilt) * frame.forward.z, 0.0f};
            const Vector4 eye = minus(camera.target, scaled(direction, distance));
            camera.position = Vector4{eye.x, eye.y, eye.z, camera.position.w};
        }
    }
    return dh != 0.0f || dv != 0.0f;
}

void GameCam::clampToBounds(Vector4& point) const
{
    // Bounds of 0 at zoom 0 and 100 at zoom 1 give 25 at zoom 0.25. As m_zoom is used, update must
    // advance the zoom before it clamps. The height is left alone.
    const float lowX = lerp(m_record.minPos1.x, m_record.minPos.x, m_zoom);
    const float highX = lerp(m_record.maxPos1.x, m_record.maxPos.x, m_zoom);
    const float lowZ = lerp(m_record.minPos1.z, m_record.minPos.z, m_zoom);
    const float highZ = lerp(m_record.maxPos1.z, m_record.maxPos.z, m_zoom);
    point.x = std::min(std::max(point.x, lowX), highX);
    point.z = std::min(std::max(point.z, lowZ), highZ);
}

// Distances of 10 and 20 give 15 at zoom 0.5.
float GameCam::eyeDistance() const { return m_record.minDist + (m_record.maxDist - m_record.minDist) * m_zoom; }

// Every method here that changes the pose ends with this call; until then the view projection
// still describes the old pose. The combined matrix comes last, after the view has been renewed.
void GameCam::recomputeCamera()
{
    Render::Camera& camera = *m_camera;
    camera.updateView();
    camera.applyMode();
    camera.updateViewProjection();
}

void GameCam::notifyMoved() const
{
    if (const GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(GuiSignalId::CameraMoved, 0, -1, 0);
    }
}

} // namespace Client
