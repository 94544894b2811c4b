/*
 * Builds a render context that shows one image, centred, over a cleared background. The image's
 * header and the device's display mode give the extents of a quad, whose corners and indices are
 * copied into buffers and wrapped in a mesh. Mesh and material go into a unit, the unit into a
 * batch and the batch into the context. If the quad, unit or batch can't be made, the context is
 * returned with nothing pushed; null comes back only when the context itself can't be created.
 */
#include "render/Helpers/BackdropPass.h"

#include "core/Hash.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "platform/render/D3dx.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"

#include <cstring>

namespace Render {

namespace {

constexpr const char* kQuadName = "BackdropQuad";
constexpr const char* kImagePath = "/vl_logo.dds";
constexpr const char* kMaterialPath = "/backdrop.mat";
constexpr const char* kPassName = "backdrop";
constexpr std::uint32_t kBackground = 0xFF000000u;

constexpr std::uint8_t kUsagePosition = 0;
constexpr std::uint8_t kUsageTexCoord = 5;
constexpr std::uint16_t kFloat2 = 1;
// The type sits in the low byte and the usage in the high byte, so position is 0x0001 and the
// texture coordinate 0x0501.
constexpr std::uint16_t kPositionChannel = kFloat2 | (kUsagePosition << 8);
constexpr std::uint16_t kTexCoordChannel = kFloat2 | (kUsageTexCoord << 8);

// Two triangles sharing the diagonal between corners 1 and 2; both run clockwise with y pointing
// up, so they face the same way.
constexpr std::uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};

// The share of the screen's width and height the image takes: all of one, the other as the
// image's aspect ratio asks. The whole screen when either size is unknown.
struct Extent {
    float x = 1.0f;
    float y = 1.0f;
};

Extent fitImage(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint32_t screenWidth,
                std::uint32_t screenHeight)
{
    Extent extent;
    // Also keeps a zero height out of the divisions below.
    if (imageWidth == 0 || imageHeight == 0 || screenWidth == 0 || screenHeight == 0) {
        return extent;
    }
    // The cast comes before the division; in integers 1600 / 1200 would give 1.
    const double image = static_cast<double>(imageWidth) / imageHeight;
    const double screen = static_cast<double>(screenWidth) / screenHeight;
    if (image > screen) {
        // A 1024 x 512 image (2.0) on a 1600 x 1200 screen (1.333) keeps x at 1 and gets y =
        // 0.667, which is 1600 x 800 pixels.
        extent.y = static_cast<float>(screen / image);
    } else {
        // A 512 x 512 image on the same screen gets x = 0.75, which is 1200 x 1200 pixels. Equal
        // ratios also come here and give 1.
        extent.x = static_cast<float>(image / screen);
    }
    return extent;
}

// The image's size from its file's header; 0 x 0 when there is no readable image.
D3DXIMAGE_INFO imageInfo()
{
    D3DXIMAGE_INFO info{};
    const Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* node = root != nullptr ? root->findNode(kImagePath) : nullptr;
    const Core::RefPtr<Core::FsHandle> handle = node != nullptr && !node->isDirectory() ? node->open() : nullptr;
    const Core::RefPtr<Core::Buffer> bytes = handle ? handle->readAll() : nullptr;
    if (!bytes || bytes->size() == 0 ||
        FAILED(D3DXGetImageInfoFromFileInMemory(bytes->data(), static_cast<UINT>(bytes->size()), &info))) {
        // A fresh zeroed value, so that fitImage sees the size as unknown whatever the failed call
        // left in info.
        return D3DXIMAGE_INFO{};
    }
    return info;
}

Core::RefPtr<Mesh> makeQuad(Device& device, const Extent& extent)
{
    // Corners in clip space, lower left first; texture coordinates run upwards from there.
    const float vertices[4][4] = {
        {-extent.x, -extent.y, 0.0f, 0.0f},
        {-extent.x, extent.y, 0.0f, 1.0f},
        {extent.x, -extent.y, 1.0f, 0.0f},
        {extent.x, extent.y, 1.0f, 1.0f},
    };
    // Four vertices of two float pairs each, matching the rows of the array above.
    const Core::RefPtr<VertexBuffer> vertexBuffer =
        device.createVertexBuffer(kQuadName, {kPositionChannel, kTexCoordChannel}, 4, 0);
    const Core::RefPtr<IndexBuffer> indexBuffer = device.createIndexBuffer(kQuadName, 6, false, 0);
    if (!vertexBuffer || !indexBuffer) {
        return {};
    }
    if (void* bytes = vertexBuffer->lock(0, sizeof vertices, 0)) {
        std::memcpy(bytes, vertices, sizeof vertices);
        vertexBuffer->unlock();
    }
    if (void* bytes = indexBuffer->lock(0, sizeof kIndices, 0)) {
        std::memcpy(bytes, kIndices, sizeof kIndices);
        indexBuffer->unlock();
    }
    Core::RefPtr<Mesh> mesh = device.create<Mesh>();
    if (!mesh) {
        return {};
    }
    mesh->setPrimitiveType(Mesh::kTriangleList);
    mesh->setStreamCount(1);
    mesh->setStream(0, vertexBuffer.get());
    mesh->setIndexBuffer(indexBuffer.get());
    mesh->setPartCount(1);
    // One part covers the whole quad: 4 vertices and 2 triangles.
    mesh->setPart(0, 0, 4, 0, 2);
    return mesh;
}

} // namespace

Core::RefPtr<Context> createBackdropPass(Device& device)
{
    const D3DXIMAGE_INFO image = imageInfo();
    // The extents are fixed in the vertices from this mode, so a later change of mode needs a new
    // pass to keep the aspect ratio.
    const DisplayMode mode = device.isWindowed() ? device.getWindowedMode() : device.getFullscreenMode();
    const Core::RefPtr<Mesh> quad = makeQuad(device, fitImage(image.Width, image.Height, mode.width, mode.height));

    Core::RefPtr<Context> context = device.create<Context>();
    if (!context) {
        return {};
    }
    context->init(&device, 0, kPassName, true);
    context->setClearValues(kBackground, 1.0f, 0);

    const Core::RefPtr<Material> material = device.create<Material>(Core::hashString(0, kMaterialPath));
    if (material) {
        // Only asks for the load; the pass is returned without waiting for it.
        material->requestLoad();
    }
    const Core::RefPtr<Unit> unit = device.create<Unit>();
    const Core::RefPtr<Batch> batch = device.create<Batch>();
    // The material is not among these conditions: when it could not be created, the unit is given
    // null.
    if (!unit || !batch || !quad) {
        return context;
    }
    unit->setMesh(quad.get());
    unit->setMaterial(material.get());
    batch->add(unit.get());
    context->push(batch.get());
    return context;
}

} // namespace Render
