#pragma once
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/Camera.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Data;
} // namespace Database

namespace Render {
class MatrixParameter;
class ShadowCamera;
} // namespace Render

namespace Client {

class ClientData;

// One symbol of the GUI's overview map: its points in overview coordinates, its packed colour
// and its kind.
struct MapSymbol {
    std::vector<Render::Vector4> points;
    std::uint32_t colour = 0;
    std::uint32_t kind = 0;
};

// A three-dimensional scene of the client (the sea map, a town, a sea battle, or none): the
// view manager, the screens and the client components call these operations without knowing
// which view is current. Created by the view manager, initialised once with the client, entered
// and left any number of times, released once. The operations a view does not implement give
// the neutral answers below: nothing done, a zoom of 0, no conversion. A view without a client
// counts as uninitialised. Main thread only.
class View : public Core::ReferencedObjectUnchecked {
public:
    ~View() override;

    // Binds the client and builds what the view keeps between entries (passes, cameras,
    // parameters).
    virtual void init(ClientData* client) = 0;
    // Drops what init built and what enter left.
    virtual void release() = 0;
    // Becomes the live view.
    virtual void enter();
    // Once per frame; time is the client's frame time in seconds (not a step).
    virtual void update(float time);
    // Submits the frame's visible render units.
    virtual void render() = 0;
    // Stops being live, keeping what the next enter reuses.
    virtual void leave();
    // Command 1 to 16 of the game camera with its value.
    virtual void cameraInput(std::uint32_t command, std::int32_t value);
    // Moves the camera's target to the world position of the map point.
    virtual void focusCamera(const Render::Vector4& mapPoint);
    // Lets the camera follow the object.
    virtual void followObject(std::uint32_t objectId);
    // Lets the camera follow the object the view made for the record; none: follows nothing.
    virtual void followRecord(const Database::Data* record);
    // The camera's zoom fraction.
    virtual float cameraZoom();
    // Publishes the object under the cursor and the cursor's map cell to the GUI data.
    virtual void updateHoverInfo();
    // The conversions answer false without one, leaving a zero point.
    virtual bool worldToMap(const Render::Vector4& world, Render::Vector4& map);
    virtual bool mapToWorld(const Render::Vector4& map, Render::Vector4& world);
    virtual bool screenToGround(float x, float y, Render::Vector4& world);
    // The height of the view's ground at world x, z; false, the height untouched, where the view
    // has no ground.
    virtual bool groundHeight(float x, float z, float& height);
    // (x, y, squared eye distance, 1); false behind the camera. Without a camera false, the
    // output untouched.
    virtual bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen);
    // The GUI overview map's coordinates of a map point; false, the output untouched, without one.
    virtual bool mapToOverview(const Render::Vector4& map, Render::Vector4& overview);
    // The overview map's current layer (only the town has layers): 0.
    virtual std::int32_t overviewLayer();
    // The overview coordinates of the four screen corners; false, untouched, without them.
    virtual bool viewFootprint(std::array<Render::Vector4, 4>& corners);
    // The overview map's symbols of the scene; false, untouched, without them.
    virtual bool collectMapSymbols(std::vector<MapSymbol>& symbols);

    // The matrix of "g_ShadowViewProjection": the shadow camera's view-projection followed by the
    // bias that takes clip x and y in −1 … 1 to texture u in 0 … 1 and v in 1 … 0 and adds the
    // depth bias to the depth. Matrices here are row-vector (p' = p × M): the bias product B · S
    // written with column vectors is S × B′ in ours, B′ being B transposed (B's columns are our
    // rows). The parameter holds it in the shaders' register form (kit::transpose4 of it).
    static kit::Matrix4 shadowViewProjection(const kit::Matrix4& viewProjection, float depthBias);
    // Places the shadow camera by its placement (following the view or fitted to it) and, when
    // there is a parameter, writes its "g_ShadowViewProjection"; nothing without a camera.
    static void placeShadow(Render::ShadowCamera* camera, Render::MatrixParameter* viewProjection);

protected:
    View() = default;
};

} // namespace Client
