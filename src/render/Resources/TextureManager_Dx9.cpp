/*
 * Makes Direct3D 9 textures from image files or from bare surface and volume descriptions, and
 * shows the streaming texture in place of contents that are not loaded. initialize has to run
 * before normal use, as it loads the two default textures the other methods fall back on. loadData
 * tries the bytes as a description first and gives them to D3DX only when they are none. Detail
 * changes and device loss both go through visitData, which decides by m_pass what to do, so m_pass
 * has to be set before the textures are walked.
 */
#include "render/Resources/TextureManager_Dx9.h"

#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "platform/render/D3dx.h"
#include "render/Device_Dx9.h"
#include "render/Resources/DeviceLossReload.h"
#include "render/Texture_Dx9.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Render {

namespace {

constexpr const char* kSourceFile = ".\\Resources\\TextureManager_Dx9";
constexpr int kInitializeLine = 30;
// Longest wait for a read of the two default textures before the next update.
constexpr std::uint32_t kDefaultsWaitMs = 5;

// Surface and volume descriptions of empty textures (render targets) as stored.
constexpr std::size_t kSurfaceDescriptionBytes = 32;
// Seven 4-byte words: format, type, usage, pool, width, height and depth. A surface description
// has eight, with two multisample words before its width and height.
constexpr std::size_t kVolumeDescriptionBytes = 28;
// The 4 magic bytes and the 124-byte header that follows them.
constexpr std::size_t kDdsHeaderBytes = 128;
constexpr std::uint32_t kDdsFlagCaps = 0x1;
constexpr std::uint32_t kDdsCapsCubeMap = 0x200;
constexpr std::uint32_t kDdsCapsVolume = 0x200000;
// Bytes per texel counted for an empty texture.
constexpr std::uint64_t kTexelBytes = 4;
constexpr const char* kDeviceRefuses = "the device cannot make the described texture";

// The index counts 4-byte words, not bytes. The value is put together byte by byte, lowest first,
// so the data needs no alignment: 01 02 00 00 reads as 0x201, or 513. The caller has to make sure
// that the word lies within the data.
std::uint32_t wordAt(const char* bytes, std::size_t index)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes) + index * 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string pathOf(const Core::ResourceManagerBase::ResourceData& data)
{
    return data.node() != nullptr ? data.node()->path() : std::string("?");
}

bool isStreaming(const Core::RefPtr<Texture>& texture)
{
    return texture && texture->record().state() == Core::ResourceManagerBase::ResourceData::Streaming;
}

// The pool of a texture's level 0.
bool levelZeroPool(IDirect3DBaseTexture9* texture, D3DPOOL& pool)
{
    // The base interface has no level description, so the texture has to be cast to its real type
    // first. `pool` is written only when the result is true.
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: {
        D3DSURFACE_DESC desc;
        if (FAILED(static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &desc))) {
            return false;
        }
        pool = desc.Pool;
        return true;
    }
    case D3DRTYPE_CUBETEXTURE: {
        D3DSURFACE_DESC desc;
        if (FAILED(static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &desc))) {
            return false;
        }
        pool = desc.Pool;
        return true;
    }
    case D3DRTYPE_VOLUMETEXTURE: {
        D3DVOLUME_DESC desc;
        if (FAILED(static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(0, &desc))) {
            return false;
        }
        pool = desc.Pool;
        return true;
    }
    default: return false;
    }
}

// An empty one-level texture of a stored surface or volume description; none when the bytes
// are no such description. `size` receives the bytes it counts; a description of no texels or
// of more than 32 bits of bytes is refused, and so is one the device refuses (an extent beyond
// what it can hold).
IDirect3DBaseTexture9* createEmpty(IDirect3DDevice9* device, const char* bytes, std::size_t length,
                                   std::uint32_t& size, const char*& refusal)
{
    // The length alone selects this branch. A null result has two meanings for the caller: with
    // `refusal` set, the bytes were a description that cannot be used; with `refusal` still null,
    // they may be an image file.
    if (length == kSurfaceDescriptionBytes) {
        const D3DFORMAT format = wordAt(bytes, 0);
        const D3DRESOURCETYPE type = wordAt(bytes, 1);
        const DWORD usage = wordAt(bytes, 2);
        const D3DPOOL pool = wordAt(bytes, 3);
        const UINT width = wordAt(bytes, 6);
        const UINT height = wordAt(bytes, 7);
        if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE) {
            return nullptr;
        }
        // A cube counts six square faces and takes its edge from the height; the width is not
        // used. An edge of 256 gives 256 * 256 * 6 * 4 = 1572864 bytes.
        const std::uint64_t bytesCounted = type == D3DRTYPE_TEXTURE
                                               ? std::uint64_t{width} * height * kTexelBytes
                                               : std::uint64_t{height} * height * 6 * kTexelBytes;
        if (bytesCounted == 0 || bytesCounted > 0xFFFFFFFFu) {
            refusal = "the described texture is empty or too large";
            return nullptr;
        }
        size = static_cast<std::uint32_t>(bytesCounted);
        if (type == D3DRTYPE_TEXTURE) {
            IDirect3DTexture9* made = nullptr;
            if (SUCCEEDED(device->CreateTexture(width, height, 1, usage, format, pool, &made, nullptr))) {
                return made;
            }
        } else {
            IDirect3DCubeTexture9* made = nullptr;
            if (SUCCEEDED(device->CreateCubeTexture(height, 1, usage, format, pool, &made, nullptr))) {
                return made;
            }
        }
        refusal = kDeviceRefuses;
        return nullptr;
    }
    if (length == kVolumeDescriptionBytes && wordAt(bytes, 1) == D3DRTYPE_VOLUMETEXTURE) {
        const D3DFORMAT format = wordAt(bytes, 0);
        const DWORD usage = wordAt(bytes, 2);
        const D3DPOOL pool = wordAt(bytes, 3);
        const UINT width = wordAt(bytes, 4);
        const UINT height = wordAt(bytes, 5);
        const UINT depth = wordAt(bytes, 6);
        // Each factor is below 2^32, so the product of the first three with 4 cannot wrap 128
        // bits; checked in steps to stay within 64.
        const std::uint64_t area = std::uint64_t{width} * height;
        // Dividing the limit avoids a product that could overflow, and testing depth first avoids
        // a division by zero. For 256 x 256 x 256 the area 65536 is within 1073741823 / 256 =
        // 4194303. For 1024 x 1024 x 1024 the area 1048576 exceeds 1048575, as the texture would
        // need exactly 2^32 bytes.
        if (area == 0 || depth == 0 || area > 0xFFFFFFFFu / kTexelBytes / depth) {
            refusal = "the described texture is empty or too large";
            return nullptr;
        }
        size = static_cast<std::uint32_t>(area * depth * kTexelBytes);
        IDirect3DVolumeTexture9* made = nullptr;
        if (SUCCEEDED(device->CreateVolumeTexture(width, height, depth, 1, usage, format, pool, &made, nullptr))) {
            return made;
        }
        refusal = kDeviceRefuses;
        return nullptr;
    }
    return nullptr;
}

} // namespace

TextureManager_Dx9::TextureManager_Dx9(Device_Dx9* device) : m_device(device)
{
    setManagerId(kManagerId);
    registerStatsPage(kStatusPageName);
}

TextureManager_Dx9::~TextureManager_Dx9()
{
    // The connections go first, so that no device event can reach the manager while it is being
    // taken down.
    m_lostConnection.reset();
    m_resetConnection.reset();
    releaseDefaults();
}

void TextureManager_Dx9::initialize(std::uint32_t invalidId, std::uint32_t streamingId)
{
    m_mipSkip = 0;
    m_invalid = getTexture(invalidId);
    // getTexture answers an unknown id with m_invalid, which is already set here, so a missing
    // streaming texture is replaced by the fallback one.
    m_streaming = getTexture(streamingId);
    if (!m_invalid) {
        m_invalid = m_streaming;
    }
    if (!m_streaming) {
        m_streaming = m_invalid;
    }
    if (!m_invalid) {
        Core::raiseError(kErrorCode, kSourceFile, kInitializeLine, "Render::TextureManager_Dx9::initialize",
                         "failed to load streaming and fallback texture");
    }
    // Both loads are requested before the wait, so they can proceed side by side.
    m_invalid->requestLoad();
    m_streaming->requestLoad();
    // The updates have to be run from here, since the loads finish through them. The loop ends
    // once neither texture is in the Streaming state, whatever state it has reached by then.
    while (isStreaming(m_invalid) || isStreaming(m_streaming)) {
        // Taken before the update, so that reads ending while it runs show up as a difference in
        // the wait below.
        const std::uint64_t seen = endedReads();
        update(0);
        if (isStreaming(m_invalid) || isStreaming(m_streaming)) {
            waitForEndedReads(seen, kDefaultsWaitMs);
        }
    }
    // Connected only after the defaults have left the Streaming state; without a device there are
    // no events to follow.
    if (m_device != nullptr) {
        m_lostConnection = m_device->lostDelegate().connect(this, &TextureManager_Dx9::onDeviceLost);
        m_resetConnection = m_device->resetDelegate().connect(this, &TextureManager_Dx9::onDeviceReset);
    }
}

Core::RefPtr<Texture> TextureManager_Dx9::getTexture(std::uint32_t id)
{
    Core::RefPtr<Core::ResourceBase> resource = getResource(id);
    if (!resource) {
        // Callers get the fallback texture for an unknown id, and none as long as initialize has
        // not set one.
        return m_invalid;
    }
    // release gives up the reference and adopt takes it over, so the count does not change.
    return Core::RefPtr<Texture>::adopt(static_cast<Texture*>(resource.release()));
}

void TextureManager_Dx9::setDetail(std::uint32_t level)
{
    // Held over the whole walk, because visitData reads both the pass and the mip skip set here.
    std::lock_guard lock(this->lock());
    // The level is the number of finest mip levels to leave out, so a higher value gives coarser
    // textures.
    m_mipSkip = std::min(level, kMaxDetail);
    m_pass = QualityPass;
    forEachLoaded(nullptr);
}

void TextureManager_Dx9::releaseDefaults()
{
    m_invalid.reset();
    m_streaming.reset();
}

IDirect3DBaseTexture9* TextureManager_Dx9::streamingD3dTexture() const
{
    // Null until initialize has set the streaming texture, so records made before that, such as
    // those of the defaults themselves, start without a placeholder.
    return m_streaming ? static_cast<TextureData&>(m_streaming->record()).texture.get() : nullptr;
}

void TextureManager_Dx9::applyMipSkip(IDirect3DBaseTexture9* texture) const
{
    D3DPOOL pool = D3DPOOL_DEFAULT;
    // Direct3D 9 supports SetLOD for managed textures only, so those of other pools keep all their
    // levels.
    if (texture == nullptr || !levelZeroPool(texture, pool) || pool != D3DPOOL_MANAGED) {
        return;
    }
    const DWORD levels = texture->GetLevelCount();
    // The coarsest level always stays usable: a skip of 3 on a texture with 2 levels becomes 1,
    // and a texture with a single level stays at 0.
    texture->SetLOD(std::min<DWORD>(m_mipSkip, levels > 0 ? levels - 1 : 0));
}

Core::RefPtr<Core::ResourceBase> TextureManager_Dx9::createResource(ResourceData& data)
{
    return Core::RefPtr<Core::ResourceBase>::adopt(new Texture_Dx9(static_cast<TextureData&>(data), *this));
}

std::unique_ptr<Core::ResourceManagerBase::ResourceData> TextureManager_Dx9::createData(std::uint32_t id)
{
    std::unique_ptr<ResourceData> data = createDataOf<TextureData>(id);
    if (data) {
        // Until its own contents arrive, the record shows the streaming texture, so users of the
        // texture have something to draw with.
        static_cast<TextureData&>(*data).texture.reset(streamingD3dTexture());
    }
    return data;
}

bool TextureManager_Dx9::loadData(ResourceData& base, Core::Buffer& buffer)
{
    auto& data = static_cast<TextureData&>(base);
    IDirect3DDevice9* device = m_device != nullptr ? m_device->d3dDevice() : nullptr;
    const char* bytes = buffer.data();
    const std::size_t length = buffer.size();
    if (device == nullptr || bytes == nullptr) {
        return false;
    }

    std::uint32_t size = 0;
    const char* refusal = nullptr;
    IDirect3DBaseTexture9* made = createEmpty(device, bytes, length, size, refusal);
    // A refused description does not go on to the file readers; its reason is reported below.
    if (made == nullptr && refusal == nullptr) {
        // The length is tested first, so that the comparison and both header words stay within the
        // buffer. Bytes that fail the test can still be another image format and go to the plain
        // texture reader.
        const bool dds = length >= kDdsHeaderBytes && std::memcmp(bytes, "DDS ", 4) == 0 &&
                         (wordAt(bytes, 2) & kDdsFlagCaps) != 0;
        // Words count from the magic, so word 28 is the second capabilities word at byte 112. It
        // tells volume and cube textures from plain ones.
        const std::uint32_t caps2 = dds ? wordAt(bytes, 28) : 0;
        if ((caps2 & kDdsCapsVolume) != 0) {
            // The results of the D3DX calls are not needed: each pointer starts as null, and one
            // that is still null is reported below.
            IDirect3DVolumeTexture9* volume = nullptr;
            D3DXCreateVolumeTextureFromFileInMemory(device, bytes, static_cast<UINT>(length), &volume);
            made = volume;
        } else if ((caps2 & kDdsCapsCubeMap) != 0) {
            IDirect3DCubeTexture9* cube = nullptr;
            D3DXCreateCubeTextureFromFileInMemory(device, bytes, static_cast<UINT>(length), &cube);
            made = cube;
        } else {
            IDirect3DTexture9* texture = nullptr;
            // Mip count and format are taken as stored in the file. The managed pool lets
            // applyMipSkip work on the texture and lets Direct3D restore it after a device reset.
            D3DXCreateTextureFromFileInMemoryEx(device, bytes, static_cast<UINT>(length), D3DX_DEFAULT, D3DX_DEFAULT,
                                                D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
            made = texture;
        }
    }
    if (made == nullptr) {
        Core::raiseReport(kErrorCode, kSourceFile, __LINE__, "Render::TextureManager_Dx9::loadData", "%s refused: %s",
                          pathOf(data).c_str(), refusal != nullptr ? refusal : "no reader takes the file");
        return false;
    }
    // Textures loaded after a call of setDetail have to pick up the current skip here, since its
    // walk covers only those loaded at that time.
    applyMipSkip(made);
    data.texture.reset(made);
    // The record now holds its own reference, so the one received from the creation call is given
    // back.
    made->Release();
    data.setSize(size);
    return true;
}

bool TextureManager_Dx9::unloadData(ResourceData& base)
{
    // The record goes back to the placeholder instead of becoming empty, which lets go of its
    // reference to the loaded texture.
    static_cast<TextureData&>(base).texture.reset(streamingD3dTexture());
    return true;
}

bool TextureManager_Dx9::visitData(ResourceData& base, void* argument)
{
    IDirect3DBaseTexture9* texture = static_cast<TextureData&>(base).texture.get();
    // Only plain two-dimensional textures take part in either pass; cube and volume textures are
    // passed over.
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE) {
        return true;
    }
    D3DSURFACE_DESC level;
    if (FAILED(static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &level))) {
        return true;
    }
    if (m_pass == QualityPass && level.Pool == D3DPOOL_MANAGED) {
        applyMipSkip(texture);
    } else if (m_pass == DeviceLossPass && level.Pool == D3DPOOL_DEFAULT && argument != nullptr) {
        static_cast<std::vector<std::uint32_t>*>(argument)->push_back(base.id());
    }
    return true;
}

void TextureManager_Dx9::onDeviceLost(Device*)
{
    // Set before the walk, or visitData would still act for the pass that ran last and collect no
    // ids.
    m_pass = DeviceLossPass;
    unloadForDeviceLoss(*this);
}

void TextureManager_Dx9::onDeviceReset(Device*) { resumeUpdates(); }

} // namespace Render
