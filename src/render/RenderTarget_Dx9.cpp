/*
 * Keeps a Direct3D 9 surface for drawing, taken from level 0 of a texture or created on its own.
 * For a texture, attachTexture listens for the end of its load and refreshFromTexture then reads
 * size, format and surface; create reaches the same path by placing a description file in memory
 * and loading it as a texture. Before a device reset the surface is let go in onDeviceLost.
 * Afterwards a plain surface is made again from its saved description, while a texture's surface
 * comes back with the texture's next load.
 */
#include "render/RenderTarget_Dx9.h"

#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/Device_Dx9.h"
#include "render/TextureFormat.h"
#include "render/Texture_Dx9.h"

#include <vector>

namespace Render {

namespace {

// A stored D3DSURFACE_DESC: format, type, usage, pool, multisample type, quality, width, height.
std::vector<char> surfaceDescription(D3DFORMAT format, DWORD usage, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t words[8] = {format, D3DRTYPE_TEXTURE, usage, D3DPOOL_DEFAULT, 0, 0, width, height};
    std::vector<char> bytes;
    bytes.reserve(sizeof words);
    for (const std::uint32_t word : words) {
        // Each word is stored lowest byte first whatever the machine's own order: a width of 1024
        // becomes the bytes 0, 4, 0, 0. The eight words make 32 bytes.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((word >> shift) & 0xFFu));
        }
    }
    return bytes;
}

// The directory of the render-target descriptions, made below the root when missing.
Core::FsNode* targetDirectory(Core::FsRoot& root)
{
    Core::FsNode* top = root.root();
    if (top == nullptr) {
        return nullptr;
    }
    if (Core::FsNode* found = top->findChild(RenderTarget_Dx9::kDirectoryName)) {
        // A plain file that already has the directory's name is not replaced; the null makes
        // create fail.
        return found->isDirectory() ? found : nullptr;
    }
    const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, RenderTarget_Dx9::kDirectoryName));
    // The plain pointer is returned as `made` goes out of scope, so the caller relies on the tree
    // holding the inserted node.
    return Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, top) ? made.get() : nullptr;
}

} // namespace

Core::ReferencedObject* RenderTarget_Dx9::createObject(Device* device, std::uint32_t pathHash)
{
    auto target = Core::makeRef<RenderTarget_Dx9>();
    // Without a hash the caller gets an empty target, to be filled later by attachTexture or
    // create. Here and below, release passes the reference on to the caller.
    if (pathHash == 0) {
        return target.release();
    }
    // Only a texture of that very file: the invalid texture that stands in for missing names
    // is no target.
    auto* owner = dynamic_cast<Device_Dx9*>(device);
    TextureManager_Dx9* textures = owner != nullptr ? owner->textureManager() : nullptr;
    const Core::RefPtr<Core::ResourceBase> texture = textures != nullptr ? textures->getResource(pathHash)
                                                                         : Core::RefPtr<Core::ResourceBase>();
    if (!texture) {
        return nullptr;
    }
    // The load may still be running when the texture is attached. The target then has no surface
    // until onLoadDone sees the load end.
    texture->requestLoad();
    target->attachTexture(device, static_cast<Texture*>(texture.get()));
    return target.release();
}

RenderTarget_Dx9::RenderTarget_Dx9() : m_formatRow(TextureFormat::kUnknown) {}

RenderTarget_Dx9::~RenderTarget_Dx9()
{
    // The connections go before the other members are destroyed, so no message or device event can
    // call into a target that is partly gone.
    m_loadDoneConnection.reset();
    m_lostConnection.reset();
    m_resetConnection.reset();
}

void RenderTarget_Dx9::connectDevice(Device_Dx9* device)
{
    m_device = device;
    if (device == nullptr) {
        return;
    }
    m_lostConnection = device->lostDelegate().connect(this, &RenderTarget_Dx9::onDeviceLost);
    m_resetConnection = device->resetDelegate().connect(this, &RenderTarget_Dx9::onDeviceReset);
}

bool RenderTarget_Dx9::attachTexture(Device* device, Texture* texture)
{
    if (m_surface || texture == nullptr) {
        return false;
    }
    // The old size and format are forgotten until the new texture's level can be read.
    m_width = 0;
    m_height = 0;
    m_formatRow = TextureFormat::kUnknown;
    m_texture = texture;
    // Connecting comes before the isLoaded test, so a load that ends between the two is still
    // noticed. Seeing it both ways only reads the same level twice.
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_loadDoneConnection =
            queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &RenderTarget_Dx9::onLoadDone);
    }
    connectDevice(dynamic_cast<Device_Dx9*>(device));
    if (m_texture->isLoaded()) {
        refreshFromTexture();
    }
    return true;
}

bool RenderTarget_Dx9::create(const char* name, Device* device, std::uint32_t width, std::uint32_t height,
                              std::uint32_t formatRow, bool asTexture, std::uint32_t multiSample)
{
    auto* owner = dynamic_cast<Device_Dx9*>(device);
    if (owner == nullptr) {
        return false;
    }
    const D3DFORMAT format = TextureFormat::createFormat(formatRow);
    // Any format with depth or stencil bits makes a depth-stencil target, the others a colour
    // target.
    const bool depth = TextureFormat::isDepth(formatRow) || TextureFormat::hasStencil(formatRow);
    if (asTexture) {
        Core::FsRoot* root = Core::FsRoot::instance();
        Core::FsMemoryProvider* provider = root != nullptr ? root->memoryProvider() : nullptr;
        Core::FsNode* directory = root != nullptr ? targetDirectory(*root) : nullptr;
        if (provider == nullptr || directory == nullptr || name == nullptr) {
            return false;
        }
        // A target made again under its name gets the new description.
        if (Core::FsNode* old = directory->findChild(name)) {
            Core::FsNode::removeChild(directory, old);
        }
        auto bytes = Core::makeRef<Core::ArrayBuffer<char>>(
            surfaceDescription(format, depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET, width, height));
        const Core::FsNode::Link node = Core::FsMemoryProvider::createNode(bytes.get(), provider, name);
        if (!node || !Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory)) {
            return false;
        }
        const auto texture = owner->create<Texture>(node->pathHash());
        if (!texture) {
            return false;
        }
        texture->requestLoad();
        // True means that the texture is attached, not that a surface exists yet. attachTexture
        // refuses a target that still holds a surface.
        return attachTexture(owner, texture.get());
    }

    m_width = width;
    m_height = height;
    m_formatRow = formatRow;
    if (m_device != owner) {
        connectDevice(owner);
    }
    // The old surface is let go before the new one is asked for, so the two need not fit in video
    // memory together, and after a failure the target has none.
    m_surface.reset(nullptr);
    IDirect3DDevice9* d3d = owner->d3dDevice();
    IDirect3DSurface9* made = nullptr;
    // A missing device is turned into a failure code, so that the one test below covers it as
    // well.
    const HRESULT result =
        d3d == nullptr ? D3DERR_INVALIDCALL
        : depth        ? d3d->CreateDepthStencilSurface(width, height, format, multiSample, 0, 0, &made, nullptr)
                       : d3d->CreateRenderTarget(width, height, format, multiSample, 0, 0, &made, nullptr);
    if (FAILED(result) || made == nullptr) {
        return false;
    }
    // Creation hands over one reference. The holder takes its own in reset, and Release gives back
    // the first, leaving the holder as the one that keeps the surface.
    m_surface.reset(made);
    made->Release();
    return true;
}

void RenderTarget_Dx9::refreshFromTexture()
{
    const auto* texture = static_cast<const Texture_Dx9*>(m_texture.get());
    IDirect3DBaseTexture9* d3d = texture != nullptr ? texture->d3dTexture() : nullptr;
    // Cube and volume textures are turned away here, which is what makes the cast to
    // IDirect3DTexture9 below valid.
    if (d3d == nullptr || d3d->GetType() != D3DRTYPE_TEXTURE) {
        return;
    }
    auto* flat = static_cast<IDirect3DTexture9*>(d3d);
    D3DSURFACE_DESC level;
    if (FAILED(flat->GetLevelDesc(0, &level))) {
        return;
    }
    m_width = level.Width;
    m_height = level.Height;
    m_formatRow = TextureFormat::rowOf(level.Format);
    // An ordinary texture still gives its size and format, but its level cannot be drawn into and
    // no surface is kept.
    if ((level.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0) {
        IDirect3DSurface9* surface = nullptr;
        if (SUCCEEDED(flat->GetSurfaceLevel(0, &surface)) && surface != nullptr) {
            m_surface.reset(surface);
            // GetSurfaceLevel adds a reference of its own, which is given back once the holder has
            // the surface.
            surface->Release();
        }
    }
}

void RenderTarget_Dx9::onLoadDone(const Core::Message& message)
{
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    // The message tells of any resource's load, so it is matched by id and by manager: the id
    // alone does not say which manager's resource is meant.
    if (m_texture && done.loaded() && done.resourceId() == m_texture->id() && done.manager() == m_texture->manager()) {
        refreshFromTexture();
    }
}

void RenderTarget_Dx9::onDeviceLost(Device*)
{
    if (!m_surface) {
        return;
    }
    // A texture's level holds its texture: the device cannot be reset while it is kept. The
    // texture manager makes the texture again, and its load gives the new level.
    if (m_texture) {
        m_surface.reset(nullptr);
        return;
    }
    // The description has to be read while the surface still exists; it also keeps the multisample
    // settings, which the target's own fields do not hold.
    m_surface.get()->GetDesc(&m_savedDescription);
    m_hasSavedDescription = true;
    m_surface.reset(nullptr);
}

void RenderTarget_Dx9::onDeviceReset(Device*)
{
    // Targets on a texture stop here and wait for onLoadDone. The others need a description saved
    // by onDeviceLost.
    if (m_texture || !m_hasSavedDescription || m_device == nullptr || m_device->d3dDevice() == nullptr) {
        return;
    }
    // Clearing the flag ties each saved description to one reset, so a reset with no loss before
    // it does not make the surface again.
    m_hasSavedDescription = false;
    const D3DSURFACE_DESC& d = m_savedDescription;
    IDirect3DSurface9* made = nullptr;
    // The saved usage tells which of the two calls made the surface, since the depth choice in
    // create is not stored.
    const HRESULT result = (d.Usage & D3DUSAGE_DEPTHSTENCIL) != 0
                               ? m_device->d3dDevice()->CreateDepthStencilSurface(
                                     d.Width, d.Height, d.Format, d.MultiSampleType, d.MultiSampleQuality, 0, &made,
                                     nullptr)
                               : m_device->d3dDevice()->CreateRenderTarget(d.Width, d.Height, d.Format,
                                                                           d.MultiSampleType, d.MultiSampleQuality, 0,
                                                                           &made, nullptr);
    if (SUCCEEDED(result) && made != nullptr) {
        m_surface.reset(made);
        made->Release();
    }
}

} // namespace Render
