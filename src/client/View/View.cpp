/*
 * Supplies the neutral defaults of a scene and the shadow set-up that views can share. The
 * defaults ignore their input and answer 0 or false, so a derived view overrides just what it
 * supports. The static shadow functions use no view state: placeShadow positions the camera, then
 * passes its matrix through shadowViewProjection into the parameter.
 */
#include "client/View/View.h"

#include "render/MatrixParameter.h"
#include "render/ShadowCamera.h"

namespace Client {

View::~View() = default;

void View::enter() {}

void View::update(float) {}

void View::leave() {}

void View::cameraInput(std::uint32_t, std::int32_t) {}

void View::focusCamera(const Render::Vector4&) {}

void View::followObject(std::uint32_t) {}

void View::followRecord(const Database::Data*) {}

float View::cameraZoom() { return 0.0f; }

void View::updateHoverInfo() {}

bool View::worldToMap(const Render::Vector4&, Render::Vector4& map)
{
    map = Render::Vector4{};
    return false;
}

bool View::mapToWorld(const Render::Vector4&, Render::Vector4& world)
{
    world = Render::Vector4{};
    return false;
}

bool View::screenToGround(float, float, Render::Vector4& world)
{
    world = Render::Vector4{};
    return false;
}

bool View::groundHeight(float, float, float&) { return false; }

bool View::projectToScreen(const Render::Vector4&, Render::Vector4&) { return false; }

bool View::mapToOverview(const Render::Vector4&, Render::Vector4&) { return false; }

std::int32_t View::overviewLayer() { return 0; }

bool View::viewFootprint(std::array<Render::Vector4, 4>&) { return false; }

bool View::collectMapSymbols(std::vector<MapSymbol>&) { return false; }

kit::Matrix4 View::shadowViewProjection(const kit::Matrix4& viewProjection, float depthBias)
{
    // B's columns (0.5, 0, 0, 0), (0, −0.5, 0, 0), (0, 0, 1, 0), (0.5, 0.5, bias, 1) are our rows.
    const kit::Matrix4 bias{0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f,
                            0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, depthBias, 1.0f};
    // The bias is the right factor because row vectors meet the left one first. Its last row is
    // scaled by w, so the offsets survive the perspective divide: clip (1, 1, z, 1) gives u = 0.5
    // + 0.5 = 1, v = -0.5 + 0.5 = 0.
    return kit::multiply4(viewProjection, bias);
}

void View::placeShadow(Render::ShadowCamera* camera, Render::MatrixParameter* viewProjection)
{
    if (camera == nullptr) {
        return;
    }
    if (camera->placement() == Render::ShadowCamera::FollowView) {
        camera->followView();
    } else {
        camera->fitToView();
    }
    // Comes after the placement, since the matrix is read from the camera just placed; without a
    // parameter the camera is still placed.
    if (viewProjection != nullptr) {
        viewProjection->setValue(
            kit::transpose4(shadowViewProjection(camera->shadowViewProjection(), camera->depthOffset())));
    }
}

} // namespace Client
