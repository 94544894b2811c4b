/*
 * Draws a map picture off screen by laying textured quads under a fixed camera that looks straight
 * down. setup() has to come first: it prepares the single layer, the camera and the carve unit,
 * which serves as a pattern for the circles. Each carveCircle() call then builds its own quad in
 * map units, gives it the pattern's material and parameters and adds it to layer 0. render()
 * passes the camera's matrices on and leaves the drawing to ObjectShader, and texture() hands out
 * the result.
 */
#include "client/Ui/MediterraneanMap.h"

#include "client/ClientData.h"
#include "client/View/Helper/RenderHelper.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "platform/kit/Matrix4.h"
#include "render/Batch.h"
#include "render/Camera.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "render/Unit.h"

namespace Client {

namespace {

// Set to the identity in setup(), because carveCircle() already writes its corners in world
// coordinates.
constexpr const char* kWorldParameter = "g_World";

// The first material of the asset's first mesh group that has a mesh.
const Components::AssetMaterial* carveMaterialOf(const Components::Asset* asset)
{
    if (asset == nullptr) {
        return nullptr;
    }
    for (const Components::AssetMeshGroup& group : asset->meshGroups) {
        // A group that has meshes but no material is passed over as well, and the search goes on
        // with the next group.
        if (!group.meshes.empty() && !group.materials.empty()) {
            return &group.materials.front();
        }
    }
    return nullptr;
}

} // namespace

MediterraneanMap::MediterraneanMap() = default;

MediterraneanMap::~MediterraneanMap()
{
    m_carve.reset();
}

void MediterraneanMap::release()
{
    m_carve.reset();
    ObjectShader::release();
}

void MediterraneanMap::setup(ClientData* client, float width, float height)
{
    // Stored before the device check, so width() and height() answer even when there is no device.
    m_width = width;
    m_height = height;
    Render::Device* device = client != nullptr ? client->getDevice() : nullptr;
    Setup setup;
    setup.device = device;
    setup.passName = kPassName;
    setup.layerCount = 1;
    setup.renderTargets = {kMapTarget};
    setup.quadMaterial = kQuadMaterial;
    setup.clearColour = kClearColour;
    ObjectShader::init(setup);
    // A device can only have come from a client, so client is not null below this point.
    if (device == nullptr) {
        return;
    }

    // The camera looks straight down on the middle of the map; its box spans the whole map, so
    // that map point (0, 0) lands in the picture's top left corner and (W, H) in its bottom right.
    m_camera = Core::makeRef<Render::Camera>();
    // For a map of 537 × 251 the eye stands at (268.5, 50, -125.5), and the box reaches 268.5 to
    // either side and 125.5 up and down. That covers x from 0 to 537 and z from 0 to -251.
    m_camera->position = {width / 2.0f, kEyeHeight, -height / 2.0f, 1.0f};
    m_camera->target = {width / 2.0f, kTargetHeight, -height / 2.0f, 1.0f};
    // The view runs along -y, so the y axis cannot serve as up. With +z as up, map y = 0 is the
    // picture's top edge.
    m_camera->up = {0.0f, 0.0f, 1.0f, 0.0f};
    m_camera->mode = 1;
    m_camera->orthoLeft = -width / 2.0f;
    m_camera->orthoRight = width / 2.0f;
    m_camera->orthoTop = height / 2.0f;
    m_camera->orthoBottom = -height / 2.0f;
    // Measured from the eye at height 50, the range 1 to 51 covers heights 49 down to -1. The
    // circles lie at height 0, a distance of 50.
    m_camera->orthoNear = kNear;
    m_camera->orthoFar = kFar;
    m_camera->updateView();
    m_camera->applyMode();
    m_camera->updateViewProjection();

    Components::AssetDatabase* assets = client->getAssetDatabase();
    const Core::RefPtr<Components::Asset> asset =
        assets != nullptr ? assets->asset(kCarveAsset) : Core::RefPtr<Components::Asset>();
    if (const Components::AssetMaterial* material = carveMaterialOf(asset.get())) {
        m_carve = Components::AssetDatabase::createMaterialUnit(*material, device);
        if (m_carve && m_carve->stateSet() != nullptr) {
            // carveCircle() hands this parameter on to each quad together with the material's own
            // ones.
            m_carve->stateSet()->add(Core::makeRef<Render::MatrixParameter>(kWorldParameter, kit::identity4()).get());
        }
    }
}

// The point is the circle's centre, and map y becomes -z. For (100, 50) with size 20 × 20 the quad
// spans x 90 to 110 and z -60 to -40, which is map y 40 to 60.
void MediterraneanMap::carveCircle(float x, float y, float width, float height)
{
    if (!m_carve || !m_device) {
        return;
    }
    const float left = x - width / 2.0f;
    const float right = x + width / 2.0f;
    const Core::RefPtr<Render::Unit> unit =
        Client::createQuadUnit(m_device.get(), Render::Vector4{left, 0.0f, -y - height / 2.0f, 1.0f},
                       Render::Vector4{right, 0.0f, -y - height / 2.0f, 1.0f},
                       Render::Vector4{right, 0.0f, height / 2.0f - y, 1.0f},
                       Render::Vector4{left, 0.0f, height / 2.0f - y, 1.0f}, m_carve->material());
    if (!unit) {
        return;
    }
    // The quad was given only the pattern's material, so the parameters, the world matrix among
    // them, have to be added one by one.
    if (Render::StateSet* parameters = unit->stateSet(); parameters != nullptr && m_carve->stateSet() != nullptr) {
        for (const Core::RefPtr<Render::BaseParameter>& parameter : m_carve->stateSet()->parameters()) {
            parameters->add(parameter.get());
        }
    }
    addUnit(unit.get(), 0);
}

void MediterraneanMap::render()
{
    // Parameters that are not ready put the drawing off to a later call; having no m_parameters at
    // all does not hold it back.
    if (!m_pass || !m_camera || (m_parameters && !m_parameters->isReady())) {
        return;
    }
    // The camera's matrices are transposed before they go to the pass, and the same product fills
    // two parameters.
    const kit::Matrix4 viewProjection = kit::transpose4(m_camera->viewProjection);
    m_viewProjection->setValue(viewProjection);
    m_matrixViewProjection->setValue(viewProjection);
    m_view->setValue(kit::transpose4(m_camera->view));
    m_projection->setValue(kit::transpose4(m_camera->projection));
    ObjectShader::render();
}

Render::Texture* MediterraneanMap::texture() const
{
    // With no layers, count - 1 would not be a valid index, so layer 0 is asked for and the null
    // check below covers a missing target.
    const Render::RenderTarget* target = layerTarget(layerCount() == 0 ? 0 : layerCount() - 1);
    return target != nullptr ? target->texture() : nullptr;
}

} // namespace Client
