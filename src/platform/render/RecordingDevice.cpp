/*
 * Implements a Direct3D 9 adapter and device that draw nothing: calls become text lines in one
 * shared log, and results, caps and display modes come from one shared script. Direct3DCreate9
 * hands out the adapter when recording is switched on, the adapter creates the device, and the
 * device creates resources that keep lockable bytes in ordinary memory. Device and resources share
 * a small block that holds the device pointer and the count of live default-pool objects. Reset
 * depends on that count and on reference counts, so callers must release such objects before
 * resetting.
 */
#include "platform/render/RecordingDevice.h"

#include "platform/render/gl/GlAdapter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace d3d {

// ---------------------------------------------------------------------------------------------
// Log and script

void CallLog::add(std::string line)
{
    // A disabled log drops new lines but keeps the ones it already has.
    if (enabled) {
        lines.push_back(std::move(line));
    }
}

// Returns copies in the order they were logged, so the result stays valid if the log changes
// later. An empty prefix matches each line, and a line shorter than the prefix does not match.
std::vector<std::string> CallLog::matching(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const auto& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            result.push_back(line);
        }
    }
    return result;
}

// Looks for a whole-line match starting at index from. To find the next occurrence, pass the
// previous result plus one; a start at or past the end gives -1, the same as no match.
std::ptrdiff_t CallLog::find(const std::string& line, std::size_t from) const
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

std::size_t CallLog::count(const std::string& line) const
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

CallLog& callLog()
{
    // Allocated on first use and not deleted, so the log can still be written to by objects
    // destroyed during program shutdown.
    static CallLog* log = new CallLog();
    return *log;
}

// Limits a script starts from unless it sets its own. The create calls for textures check sizes
// against the script's copy, so lowering a value there makes larger textures fail.
D3DCAPS9 Script::defaultCaps()
{
    D3DCAPS9 caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxVolumeExtent = 2048;
    caps.MaxAnisotropy = 16;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.NumSimultaneousRTs = 4;
    return caps;
}

Script& script()
{
    // Kept for the whole run like the log, so code that runs during static destruction can still
    // read it.
    static Script* instance = new Script();
    return *instance;
}

// Assigns a fresh Script over the same object, so references obtained from script() stay valid.
// Results still queued, hooks and changed caps are replaced by their defaults.
void resetScript() { script() = Script(); }

namespace {

bool g_recordEveryType = false;

} // namespace

// Read when Direct3DCreate9 runs, so it has to be set before that call. An adapter that already
// exists keeps its kind.
void setRecordingEveryDeviceType(bool on) { g_recordEveryType = on; }

bool recordingEveryDeviceType() { return g_recordEveryType; }

namespace {

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats one log line in a stack buffer and falls back to the heap only for long text. Nothing is
// formatted while the log is disabled.
void logLine(const char* format, ...)
{
    CallLog& log = callLog();
    if (!log.enabled) {
        return;
    }
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf uses up the argument list, so a second pass over the same arguments needs its own
    // copy, made before the first pass. Each path out of the function must end both lists.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // A negative length means a formatting error; the line is dropped.
    if (length < 0) {
        va_end(again);
        return;
    }
    // The returned length leaves out the terminator, so it has to be strictly less than 256. A
    // line of 255 characters fits here, while one of 256 was cut short and takes the second pass.
    if (static_cast<std::size_t>(length) < sizeof small) {
        va_end(again);
        log.add(std::string(small, static_cast<std::size_t>(length)));
        return;
    }
    // One extra byte gives vsnprintf room for its terminator; the resize afterwards takes it off
    // again so that the logged string compares equal to plain text.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(length));
    log.add(std::move(text));
}

// "#<handle>" or "null", for the log.
struct Name {
    // A 32-bit handle needs at most 12 bytes, "#4294967295" and its terminator. Callers pass the
    // text of a temporary Name to logLine, which works because the temporary lives until the whole
    // call expression ends.
    char text[16];
    explicit Name(const IUnknown* object)
    {
        if (object == nullptr) {
            std::snprintf(text, sizeof text, "null");
        } else {
            std::snprintf(text, sizeof text, "#%u", object->handle());
        }
    }
};

// Takes the next scripted result, first in, first out. An empty queue means success, so a script
// lists results only up to the last failure it wants. With two failures queued, the first two
// calls fail and the third returns S_OK.
HRESULT popResult(std::deque<HRESULT>& results)
{
    if (results.empty()) {
        return S_OK;
    }
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

// Bytes per row and rows of one image level.
std::pair<std::size_t, std::size_t> levelLayout(D3DFORMAT format, UINT width, UINT height)
{
    // Sizes below one are raised to one, so the smallest mip levels still take up memory.
    width = std::max<UINT>(width, 1);
    height = std::max<UINT>(height, 1);
    // Block-compressed formats store 4x4 pixel blocks, so both sizes round up to whole blocks and
    // a row means a row of blocks. A 10x10 DXT1 level has (10 + 3) / 4 = 3 blocks across, giving 3
    // * 8 = 24 bytes per row and 3 rows.
    if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5) {
        const std::size_t block = format == D3DFMT_DXT1 ? 8 : 16;
        return {((width + 3) / 4) * block, (height + 3) / 4};
    }
    // Formats not named in the switch count as four bytes per pixel. A new format of another size
    // needs its own case, or its pitch and its memory come out wrong.
    std::size_t bytes = 4;
    switch (format) {
    case D3DFMT_R8G8B8:
        bytes = 3;
        break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_D16:
    case D3DFMT_R16F:
        bytes = 2;
        break;
    case D3DFMT_A8:
    case D3DFMT_L8:
        bytes = 1;
        break;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
        bytes = 8;
        break;
    case D3DFMT_A32B32G32R32F:
        bytes = 16;
        break;
    default:
        break;
    }
    return {width * bytes, height};
}

// Length of a full mip chain down to 1x1x1, driven by the largest side alone. For 640x480 the side
// goes 640, 320, 160, 80, 40, 20, 10, 5, 2, 1, which makes 10 levels. The depth defaults to one so
// that flat textures can leave it out.
UINT fullLevelCount(UINT width, UINT height, UINT depth = 1)
{
    UINT levels = 1;
    UINT size = std::max({width, height, depth});
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

} // namespace

// The part of a device its resources may outlive.
struct RecordingDevice::Shared {
    // Null once the device has been destroyed; resources then answer GetDevice with an error.
    RecordingDevice* device = nullptr;
    // Live resources that were created in the default pool and asked to be counted. The device's
    // own back buffer and depth surface are left out.
    std::size_t liveDefaultPool = 0;
};

namespace {

using SharedPtr = std::shared_ptr<RecordingDevice::Shared>;

// What every resource of a recording device has: its device link and its pool bookkeeping.
class ResourceLink {
public:
    ResourceLink(SharedPtr shared, D3DPOOL pool, bool counted) : m_shared(std::move(shared))
    {
        // The decision is stored, so the destructor lowers the count exactly when the constructor
        // raised it. Other pools survive a reset in Direct3D 9 and are not counted.
        m_counted = counted && pool == D3DPOOL_DEFAULT;
        if (m_counted) {
            ++m_shared->liveDefaultPool;
        }
    }
    ~ResourceLink()
    {
        if (m_counted) {
            // Works even after the device is gone, because this link still holds a share of the
            // block that contains the count.
            --m_shared->liveDefaultPool;
        }
    }
    ResourceLink(const ResourceLink&) = delete;
    ResourceLink& operator=(const ResourceLink&) = delete;

    // Gives out the owning device with an added reference that the caller must release. If the
    // device no longer exists, the output is set to null and the call fails.
    HRESULT device(IDirect3DDevice9** device) const
    {
        if (device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *device = m_shared->device;
        if (*device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        (*device)->AddRef();
        return S_OK;
    }

private:
    SharedPtr m_shared;
    bool m_counted = false;
};

// A stand-alone surface, an implicit one, or a view of one texture level, told apart only by its
// description and the counted flag. Its pixel memory is allocated on the first lock.
class RecSurface final : public IDirect3DSurface9 {
public:
    RecSurface(SharedPtr shared, const D3DSURFACE_DESC& desc, bool counted)
        : m_link(std::move(shared), desc.Pool, counted), m_desc(desc)
    {
    }
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_SURFACE; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override
    {
        if (desc == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *desc = m_desc;
        return S_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        logLine("Surface.LockRect(%s, 0x%X)", Name(this).text, flags);
        // Only whole-surface locks are supported, and a surface that is already locked refuses a
        // second one.
        if (locked == nullptr || rect != nullptr || m_locked) {
            return D3DERR_INVALIDCALL;
        }
        const auto [pitch, rows] = levelLayout(m_desc.Format, m_desc.Width, m_desc.Height);
        // The first lock allocates zeroed bytes. Later locks ask for the same size, so the
        // contents written before are kept.
        m_bytes.resize(pitch * rows);
        locked->Pitch = static_cast<std::int32_t>(pitch);
        locked->pBits = m_bytes.data();
        m_locked = true;
        return S_OK;
    }
    HRESULT UnlockRect() override
    {
        logLine("Surface.UnlockRect(%s)", Name(this).text);
        if (!m_locked) {
            // An unlock without a matching lock is an error, so unbalanced calls show up in the
            // result as well as in the log.
            return D3DERR_INVALIDCALL;
        }
        m_locked = false;
        return S_OK;
    }

private:
    ResourceLink m_link;
    D3DSURFACE_DESC m_desc;
    std::vector<std::uint8_t> m_bytes;
    bool m_locked = false;
};

// Level memory of a texture: one byte block per (face, level).
class LevelStore {
public:
    LevelStore(D3DFORMAT format, UINT width, UINT height, UINT depth, UINT levels, UINT faces)
        : m_format(format), m_width(width), m_height(height), m_depth(depth), m_levels(levels), m_faces(faces),
          m_bytes(static_cast<std::size_t>(levels) * faces), m_locked(m_bytes.size(), false)
    {
    }
    UINT levels() const { return m_levels; }
    // Each level halves the size, rounding down and stopping at one. A width of 20 gives 20, 10,
    // 5, 2, 1, 1 for levels 0 to 5. Callers check the level first, since shifting by 32 or more is
    // undefined.
    UINT width(UINT level) const { return std::max<UINT>(m_width >> level, 1); }
    UINT height(UINT level) const { return std::max<UINT>(m_height >> level, 1); }
    UINT depth(UINT level) const { return std::max<UINT>(m_depth >> level, 1); }
    // The description of one level's surface.
    D3DSURFACE_DESC surfaceDesc(UINT level, DWORD usage, D3DPOOL pool) const
    {
        D3DSURFACE_DESC desc;
        desc.Format = m_format;
        desc.Type = D3DRTYPE_SURFACE;
        desc.Usage = usage;
        desc.Pool = pool;
        desc.Width = width(level);
        desc.Height = height(level);
        return desc;
    }

    // Locks one whole level of one face. The lock flag is kept per level, so different levels can
    // be locked at the same time, but the same one cannot be locked twice. The slice pitch may be
    // null for textures without depth.
    HRESULT lock(UINT face, UINT level, std::int32_t* pitch, std::int32_t* slicePitch, void** bits)
    {
        if (face >= m_faces || level >= m_levels) {
            return D3DERR_INVALIDCALL;
        }
        // Blocks are grouped by face, with that face's levels side by side. With 4 levels, face 2
        // level 1 is block 2 * 4 + 1 = 9. unlock() must use the same formula.
        const std::size_t index = static_cast<std::size_t>(face) * m_levels + level;
        if (m_locked[index]) {
            return D3DERR_INVALIDCALL;
        }
        const auto [rowBytes, rows] = levelLayout(m_format, width(level), height(level));
        // Room for all the slices of this level. For an 8x8x4 texture with 4 bytes per pixel,
        // level 1 is 4x4x2: 16 bytes per row, 64 per slice, 128 in total. The size is the same at
        // each lock, so earlier contents stay.
        m_bytes[index].resize(rowBytes * rows * depth(level));
        *pitch = static_cast<std::int32_t>(rowBytes);
        if (slicePitch != nullptr) {
            *slicePitch = static_cast<std::int32_t>(rowBytes * rows);
        }
        *bits = m_bytes[index].data();
        m_locked[index] = true;
        return S_OK;
    }
    // Clears the flag but keeps the bytes, so the next lock of this level sees what was written.
    HRESULT unlock(UINT face, UINT level)
    {
        if (face >= m_faces || level >= m_levels) {
            return D3DERR_INVALIDCALL;
        }
        const std::size_t index = static_cast<std::size_t>(face) * m_levels + level;
        if (!m_locked[index]) {
            return D3DERR_INVALIDCALL;
        }
        m_locked[index] = false;
        return S_OK;
    }

private:
    D3DFORMAT m_format;
    UINT m_width;
    UINT m_height;
    UINT m_depth;
    UINT m_levels;
    UINT m_faces;
    // Must stay declared before m_locked, whose initial size is taken from this vector's size.
    std::vector<std::vector<std::uint8_t>> m_bytes;
    std::vector<bool> m_locked;
};

// Besides its link, it keeps the shared block itself, so that it can pass it on to the level
// surfaces it creates.
class RecTexture final : public IDirect3DTexture9 {
public:
    RecTexture(SharedPtr shared, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : m_shared(shared), m_link(std::move(shared), pool, true), m_usage(usage), m_pool(pool),
          m_store(format, width, height, 1, levels, 1)
    {
    }
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    DWORD GetLevelCount() override { return m_store.levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        if (desc == nullptr || level >= m_store.levels()) {
            return D3DERR_INVALIDCALL;
        }
        *desc = m_store.surfaceDesc(level, m_usage, m_pool);
        return S_OK;
    }
    // Each call creates a new surface object with its own handle, so asking twice for one level
    // gives two different names in the log. The caller owns the returned reference. The surface is
    // not counted as a default-pool object of its own.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override
    {
        if (surface == nullptr || level >= m_store.levels()) {
            return D3DERR_INVALIDCALL;
        }
        *surface = new RecSurface(m_shared, m_store.surfaceDesc(level, m_usage, m_pool), false);
        return S_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        logLine("Texture.LockRect(%s, %u, 0x%X)", Name(this).text, level, flags);
        // Locks of part of a level are refused before the store is touched, so a refused call
        // leaves the level unlocked.
        if (locked == nullptr || rect != nullptr) {
            return D3DERR_INVALIDCALL;
        }
        return m_store.lock(0, level, &locked->Pitch, nullptr, &locked->pBits);
    }
    HRESULT UnlockRect(UINT level) override
    {
        logLine("Texture.UnlockRect(%s, %u)", Name(this).text, level);
        return m_store.unlock(0, level);
    }

private:
    // Declared before m_link on purpose: members are initialised in this order, and the
    // constructor copies the pointer here before moving it into the link.
    SharedPtr m_shared;
    ResourceLink m_link;
    DWORD m_usage;
    D3DPOOL m_pool;
    LevelStore m_store;
};

// Built from a single edge length and six faces. The store checks the face number, so a face of 6
// or more fails in lock and unlock.
class RecCubeTexture final : public IDirect3DCubeTexture9 {
public:
    RecCubeTexture(SharedPtr shared, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : m_link(std::move(shared), pool, true), m_usage(usage), m_pool(pool),
          m_store(format, edge, edge, 1, levels, 6)
    {
    }
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    DWORD GetLevelCount() override { return m_store.levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        if (desc == nullptr || level >= m_store.levels()) {
            return D3DERR_INVALIDCALL;
        }
        *desc = m_store.surfaceDesc(level, m_usage, m_pool);
        return S_OK;
    }
    HRESULT LockRect(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        logLine("CubeTexture.LockRect(%s, %u, %u, 0x%X)", Name(this).text, face, level, flags);
        if (locked == nullptr || rect != nullptr) {
            return D3DERR_INVALIDCALL;
        }
        return m_store.lock(face, level, &locked->Pitch, nullptr, &locked->pBits);
    }
    HRESULT UnlockRect(UINT face, UINT level) override
    {
        logLine("CubeTexture.UnlockRect(%s, %u, %u)", Name(this).text, face, level);
        return m_store.unlock(face, level);
    }

private:
    ResourceLink m_link;
    DWORD m_usage;
    D3DPOOL m_pool;
    LevelStore m_store;
};

// Keeps the format itself because the level description here is a volume description, which the
// store does not build.
class RecVolumeTexture final : public IDirect3DVolumeTexture9 {
public:
    RecVolumeTexture(SharedPtr shared, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool)
        : m_link(std::move(shared), pool, true), m_usage(usage), m_format(format), m_pool(pool),
          m_store(format, width, height, depth, levels, 1)
    {
    }
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VOLUMETEXTURE; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    DWORD GetLevelCount() override { return m_store.levels(); }
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override
    {
        if (desc == nullptr || level >= m_store.levels()) {
            return D3DERR_INVALIDCALL;
        }
        *desc = D3DVOLUME_DESC{};
        desc->Format = m_format;
        desc->Type = D3DRTYPE_VOLUME;
        desc->Usage = m_usage;
        desc->Pool = m_pool;
        desc->Width = m_store.width(level);
        desc->Height = m_store.height(level);
        desc->Depth = m_store.depth(level);
        return S_OK;
    }
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, DWORD flags) override
    {
        logLine("VolumeTexture.LockBox(%s, %u, 0x%X)", Name(this).text, level, flags);
        if (locked == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // The only texture kind that asks for the slice pitch, the byte distance from one depth
        // slice to the next.
        return m_store.lock(0, level, &locked->RowPitch, &locked->SlicePitch, &locked->pBits);
    }
    HRESULT UnlockBox(UINT level) override
    {
        logLine("VolumeTexture.UnlockBox(%s, %u)", Name(this).text, level);
        return m_store.unlock(0, level);
    }

private:
    ResourceLink m_link;
    DWORD m_usage;
    D3DFORMAT m_format;
    D3DPOOL m_pool;
    LevelStore m_store;
};

// Bytes of a vertex or index buffer with the lock rules of both.
class BufferStore {
public:
    explicit BufferStore(UINT length) : m_bytes(length) {}
    HRESULT lock(UINT offset, UINT size, void** data)
    {
        // The offset is checked first so that the subtraction below cannot wrap around. An offset
        // equal to the length passes this test.
        if (data == nullptr || m_locked || offset > m_bytes.size()) {
            return D3DERR_INVALIDCALL;
        }
        // A size of zero stands for the rest of the buffer and needs no check. In a 100-byte
        // buffer with offset 80, a size of 20 is accepted and 21 is refused. Subtracting instead
        // of adding avoids overflow for very large sizes.
        if (size != 0 && size > m_bytes.size() - offset) {
            return D3DERR_INVALIDCALL;
        }
        *data = m_bytes.data() + offset;
        m_locked = true;
        return S_OK;
    }
    HRESULT unlock()
    {
        if (!m_locked) {
            return D3DERR_INVALIDCALL;
        }
        m_locked = false;
        return S_OK;
    }
    UINT size() const { return static_cast<UINT>(m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
    bool m_locked = false;
};

// Keeps the creation values for GetDesc and leaves the lock rules to the store. The lock flags are
// logged but do not change what the lock does.
class RecVertexBuffer final : public IDirect3DVertexBuffer9 {
public:
    RecVertexBuffer(SharedPtr shared, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : m_link(std::move(shared), pool, true), m_store(length)
    {
        m_desc.Format = 1; // D3DFMT_VERTEXDATA
        m_desc.Type = D3DRTYPE_VERTEXBUFFER;
        m_desc.Usage = usage;
        m_desc.Pool = pool;
        m_desc.Size = length;
        m_desc.FVF = fvf;
    }
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override
    {
        if (desc == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *desc = m_desc;
        return S_OK;
    }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        logLine("VertexBuffer.Lock(%s, %u, %u, 0x%X)", Name(this).text, offset, size, flags);
        return m_store.lock(offset, size, data);
    }
    HRESULT Unlock() override
    {
        logLine("VertexBuffer.Unlock(%s)", Name(this).text);
        return m_store.unlock();
    }

private:
    ResourceLink m_link;
    D3DVERTEXBUFFER_DESC m_desc;
    BufferStore m_store;
};

// Follows the vertex buffer, except that its description carries the index format given at
// creation.
class RecIndexBuffer final : public IDirect3DIndexBuffer9 {
public:
    RecIndexBuffer(SharedPtr shared, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : m_link(std::move(shared), pool, true), m_store(length)
    {
        m_desc.Format = format;
        m_desc.Type = D3DRTYPE_INDEXBUFFER;
        m_desc.Usage = usage;
        m_desc.Pool = pool;
        m_desc.Size = length;
    }
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override
    {
        if (desc == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *desc = m_desc;
        return S_OK;
    }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        logLine("IndexBuffer.Lock(%s, %u, %u, 0x%X)", Name(this).text, offset, size, flags);
        return m_store.lock(offset, size, data);
    }
    HRESULT Unlock() override
    {
        logLine("IndexBuffer.Unlock(%s)", Name(this).text);
        return m_store.unlock();
    }

private:
    ResourceLink m_link;
    D3DINDEXBUFFER_DESC m_desc;
    BufferStore m_store;
};

class RecDeclaration final : public IDirect3DVertexDeclaration9 {
public:
    // Declarations belong to no pool. The managed pool and the false flag only satisfy the link,
    // which then leaves them out of the live count.
    RecDeclaration(SharedPtr shared, std::vector<D3DVERTEXELEMENT9> elements)
        : m_link(std::move(shared), D3DPOOL_MANAGED, false), m_elements(std::move(elements))
    {
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    // Works in two steps: with null elements it only reports the count, and with a buffer, count
    // must hold its capacity on entry. The count includes the end element, so a declaration of
    // three real elements reports 4.
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override
    {
        if (count == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        if (elements != nullptr) {
            // Too small a buffer fails without copying anything and leaves the caller's count as
            // it was.
            if (*count < m_elements.size()) {
                return D3DERR_INVALIDCALL;
            }
            std::copy(m_elements.begin(), m_elements.end(), elements);
        }
        *count = static_cast<UINT>(m_elements.size());
        return S_OK;
    }

private:
    ResourceLink m_link;
    std::vector<D3DVERTEXELEMENT9> m_elements;
};

// A shader's tokens: up to and including the end token 0x0000FFFF.
std::vector<DWORD> shaderTokens(const DWORD* function)
{
    std::vector<DWORD> tokens;
    if (function == nullptr) {
        return tokens;
    }
    // The end token is stored before the loop stops, so it is part of the result. The upper limit
    // of 1,048,576 tokens keeps the loop finite.
    for (std::size_t i = 0; i < (1u << 20); ++i) {
        tokens.push_back(function[i]);
        if (function[i] == 0x0000FFFFu) {
            break;
        }
    }
    return tokens;
}

// One template serves vertex and pixel shaders, which differ here only in the interface they
// implement. The tokens are kept as given and are neither checked nor run.
template <class Interface>
class RecShader final : public Interface {
public:
    explicit RecShader(std::vector<DWORD> tokens) : m_tokens(std::move(tokens)) {}
    HRESULT GetFunction(void* data, UINT* size) override
    {
        if (size == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // Sizes here are in bytes, not tokens: three tokens report 12. As with declarations, a
        // null data pointer asks for the size only.
        const UINT bytes = static_cast<UINT>(m_tokens.size() * sizeof(DWORD));
        if (data != nullptr) {
            if (*size < bytes) {
                return D3DERR_INVALIDCALL;
            }
            std::memcpy(data, m_tokens.data(), bytes);
        }
        *size = bytes;
        return S_OK;
    }

private:
    std::vector<DWORD> m_tokens;
};

// Imitates the delay of a GPU query. Ending the query loads a number of polls from the script, and
// GetData answers S_FALSE that many times before it gives the pixel count. With two polls
// scripted, the third GetData succeeds.
class RecQuery final : public IDirect3DQuery9 {
public:
    HRESULT Issue(DWORD flags) override
    {
        logLine("Query.Issue(%s, %u)", Name(this).text, flags);
        if (flags == D3DISSUE_END) {
            // Read at the moment the query ends, so a later change to the script's poll count
            // affects only queries ended after it. Ending again restarts the wait.
            m_pollsLeft = script().occlusionPolls;
            m_ended = true;
        }
        return S_OK;
    }
    HRESULT GetData(void* data, DWORD size, DWORD flags) override
    {
        // Asking before the query has been ended even once is an error, not a wait.
        if (!m_ended) {
            logLine("Query.GetData(%s, 0x%X) -> invalid", Name(this).text, flags);
            return D3DERR_INVALIDCALL;
        }
        if (m_pollsLeft > 0) {
            --m_pollsLeft;
            logLine("Query.GetData(%s, 0x%X) -> S_FALSE", Name(this).text, flags);
            return S_FALSE;
        }
        logLine("Query.GetData(%s, 0x%X) -> %u", Name(this).text, flags, script().occlusionPixels);
        // The result is copied only if the caller's buffer can hold a DWORD. A null pointer or a
        // size of zero simply asks whether the result is ready.
        if (data != nullptr && size >= sizeof(DWORD)) {
            const DWORD pixels = script().occlusionPixels;
            std::memcpy(data, &pixels, sizeof pixels);
        }
        return S_OK;
    }

private:
    std::uint32_t m_pollsLeft = 0;
    bool m_ended = false;
};

// Holds the state calls recorded between BeginStateBlock and EndStateBlock as functions to be run
// again. The device pointer carries no reference, so the device must still exist when Apply is
// called.
class RecStateBlock final : public IDirect3DStateBlock9 {
public:
    RecStateBlock(IDirect3DDevice9* device, std::vector<std::function<void(IDirect3DDevice9*)>> calls)
        : m_device(device), m_calls(std::move(calls))
    {
    }
    // Only logged: the recorded calls keep the values they were recorded with.
    HRESULT Capture() override
    {
        logLine("StateBlock.Capture(%s)", Name(this).text);
        return S_OK;
    }
    HRESULT Apply() override
    {
        logLine("StateBlock.Apply(%s)", Name(this).text);
        for (const auto& call : m_calls) {
            // Goes through the device's public setters, so each replayed state is logged and
            // stored like a direct call. If another block is being recorded at that time, the
            // calls are added to that block instead.
            call(m_device);
        }
        return S_OK;
    }

private:
    IDirect3DDevice9* m_device;
    std::vector<std::function<void(IDirect3DDevice9*)>> m_calls;
};

// Has no device link and draws nothing; the text and its rectangle go to the log.
class RecFont final : public ID3DXFont {
public:
    std::int32_t DrawTextA(void* sprite, const char* text, std::int32_t length, RECT* rect, DWORD format,
                           D3DCOLOR colour) override
    {
        std::string shown;
        // A negative length means the text ends at its null character, as in the Windows text
        // calls. Otherwise exactly length characters are taken, and null text counts as empty.
        const std::size_t count =
            text == nullptr ? 0 : (length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
        for (std::size_t i = 0; i < count; ++i) {
            if (text[i] == '\n') {
                // A line break is written as a backslash and an n, so that one draw stays one log
                // line and can be matched as such.
                shown += "\\n";
            } else {
                shown += text[i];
            }
        }
        const RECT r = rect != nullptr ? *rect : RECT{};
        logLine("Font.DrawText(%s, \"%s\", %d, %d, %d, %d, 0x%X, 0x%08X)", sprite == nullptr ? "null" : "sprite",
                shown.c_str(), r.left, r.top, r.right, r.bottom, format, colour);
        return 14;
    }
    HRESULT OnLostDevice() override
    {
        logLine("Font.OnLostDevice()");
        return S_OK;
    }
    HRESULT OnResetDevice() override
    {
        logLine("Font.OnResetDevice()");
        return S_OK;
    }
};

// Answers from the script at the time of each call, so changing the script changes what an
// existing adapter reports. Only adapter 0 has display modes and caps.
class RecAdapter final : public IDirect3D9 {
public:
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        logLine("GetAdapterDisplayMode(%u)", adapter);
        if (adapter != 0 || mode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *mode = script().desktop;
        return S_OK;
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        logLine("GetAdapterModeCount(%u, %u)", adapter, format);
        const auto found = script().modes.find(format);
        // A format with no scripted modes gives a count of zero, the usual sign that the adapter
        // does not support it.
        if (adapter != 0 || found == script().modes.end()) {
            return 0;
        }
        return static_cast<UINT>(found->second.size());
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) override
    {
        logLine("EnumAdapterModes(%u, %u, %u)", adapter, format, index);
        const auto found = script().modes.find(format);
        // The tests run left to right, so the mode list is only looked at once the format is known
        // to have one. Valid indices run from 0 to the count minus one.
        if (adapter != 0 || mode == nullptr || found == script().modes.end() || index >= found->second.size()) {
            return D3DERR_INVALIDCALL;
        }
        *mode = found->second[index];
        return S_OK;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        HRESULT result = S_OK;
        // A scripted hook decides alone when it is set. Without one, formats are reported as
        // supported except the FOURCC 'INST', a format code used to ask for hardware instancing.
        if (script().checkFormat) {
            result = script().checkFormat(usage, resourceType, checkFormat);
        } else if (checkFormat == MAKEFOURCC('I', 'N', 'S', 'T')) {
            result = D3DERR_NOTAVAILABLE;
        }
        logLine("CheckDeviceFormat(%u, %u, %u, 0x%X, %u, 0x%X) -> 0x%08X", adapter, type, adapterFormat, usage,
                resourceType, checkFormat, static_cast<std::uint32_t>(result));
        return result;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        logLine("GetDeviceCaps(%u, %u)", adapter, type);
        if (adapter != 0 || caps == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *caps = script().caps;
        // The caps come from the script, but the device type always echoes the one asked for.
        caps->DeviceType = type;
        return S_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        // Read without being used up, unlike the queued results of Present and Reset: a scripted
        // failure repeats until the script changes.
        const HRESULT result = script().createDeviceResult;
        if (parameters == nullptr || device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        logLine("CreateDevice(%u, %u, 0x%X, %ux%u, format %u, windowed %d, depth %d/%u, refresh %u, "
                "interval 0x%X) -> 0x%08X",
                adapter, type, behaviourFlags, parameters->BackBufferWidth, parameters->BackBufferHeight,
                parameters->BackBufferFormat, parameters->Windowed, parameters->EnableAutoDepthStencil,
                parameters->AutoDepthStencilFormat, parameters->FullScreen_RefreshRateInHz,
                parameters->PresentationInterval, static_cast<std::uint32_t>(result));
        *device = nullptr;
        // The output is already null at this point, so a failed call does not leave an old pointer
        // behind.
        if (FAILED(result)) {
            return result;
        }
        *device = new RecordingDevice(type, behaviourFlags, *parameters);
        return S_OK;
    }
};

} // namespace

// The caller owns the returned reference and gives it up with Release.
IDirect3D9* createRecordingAdapter() { return new RecAdapter(); }

// ---------------------------------------------------------------------------------------------
// The device

RecordingDevice* recordingDevice(IDirect3DDevice9* device) { return dynamic_cast<RecordingDevice*>(device); }

RecordingDevice::RecordingDevice(D3DDEVTYPE type, DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters)
    : m_type(type), m_behaviour(behaviourFlags), m_parameters(parameters)
{
    // The shared block must exist and point to this device before the implicit surfaces are made,
    // as each of them takes a share of it.
    m_shared = std::make_shared<Shared>();
    m_shared->device = this;
    makeImplicitSurfaces();
}

// Drops the references held by the binding slots first, then the ones from creation. Resources the
// caller still holds live on; clearing the pointer in the shared block is what tells them that the
// device is gone.
RecordingDevice::~RecordingDevice()
{
    bind(m_depth, nullptr);
    for (auto& slot : m_targets) {
        bind(slot, nullptr);
    }
    for (auto& slot : m_textures) {
        bind(slot, nullptr);
    }
    for (auto& slot : m_streams) {
        bind(slot, nullptr);
    }
    bind(m_indices, nullptr);
    bind(m_declaration, nullptr);
    bind(m_vertexShader, nullptr);
    bind(m_pixelShader, nullptr);
    safeRelease(m_backBuffer);
    safeRelease(m_depthStencil);
    m_shared->device = nullptr;
}

// Creates the back buffer and, if asked for, the depth surface, and binds them as a new device
// would. Each then has two references: one from creation, held by its member, and one from its
// binding slot. Reset relies on this.
void RecordingDevice::makeImplicitSurfaces()
{
    D3DSURFACE_DESC desc;
    // An unknown back buffer format means the desktop's format in windowed mode; here it becomes
    // X8R8G8B8.
    desc.Format = m_parameters.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : m_parameters.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = m_parameters.BackBufferWidth;
    desc.Height = m_parameters.BackBufferHeight;
    // Not counted as a live default-pool object, since the device itself keeps it alive and the
    // count would then never reach zero. Reset checks it by its reference count instead.
    m_backBuffer = new RecSurface(m_shared, desc, false);
    bind(m_targets[0], m_backBuffer);
    if (m_parameters.EnableAutoDepthStencil != 0) {
        // The description is reused, so the depth surface has the size and pool of the back
        // buffer; only format and usage change.
        desc.Format = m_parameters.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        m_depthStencil = new RecSurface(m_shared, desc, false);
        bind(m_depth, m_depthStencil);
    }
}

// The one place where a binding slot changes, so that each slot owns exactly one reference to what
// it holds. Passing null empties the slot.
void RecordingDevice::bind(IUnknown*& slot, IUnknown* object)
{
    // The new object gains its reference before the old one is released. If both are the same
    // object and the slot holds the last reference, releasing first would destroy it.
    if (object != nullptr) {
        object->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = object;
}

std::size_t RecordingDevice::liveDefaultPoolObjects() const { return m_shared->liveDefaultPool; }

// These lookups return the pointer without adding a reference, so the caller must not release it.
// An index out of range gives null, the same as an empty slot.
IUnknown* RecordingDevice::boundRenderTarget(DWORD index) const { return index < 4 ? m_targets[index] : nullptr; }
IUnknown* RecordingDevice::boundDepthStencil() const { return m_depth; }
IUnknown* RecordingDevice::boundTexture(DWORD stage) const { return stage < 16 ? m_textures[stage] : nullptr; }

HRESULT RecordingDevice::TestCooperativeLevel()
{
    // Lets a script play through a lost device. With D3DERR_DEVICELOST and D3DERR_DEVICENOTRESET
    // queued, the first two calls return those and later calls return S_OK.
    const HRESULT result = popResult(script().cooperativeResults);
    logLine("TestCooperativeLevel() -> 0x%08X", static_cast<std::uint32_t>(result));
    return result;
}

// Drops the bindings, decides on the result, and on success rebuilds the implicit surfaces from
// the new parameters. Bindings go first so that an object the caller has released but left bound
// is freed here and does not block the reset.
HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    if (parameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A reset drops every binding, as the device's state returns to its defaults.
    bind(m_depth, nullptr);
    for (auto& slot : m_targets) {
        bind(slot, nullptr);
    }
    for (auto& slot : m_textures) {
        bind(slot, nullptr);
    }
    for (auto& slot : m_streams) {
        bind(slot, nullptr);
    }
    bind(m_indices, nullptr);
    bind(m_declaration, nullptr);
    bind(m_vertexShader, nullptr);
    bind(m_pixelShader, nullptr);
    // The remembered states are emptied whether or not the reset succeeds, so callers have to set
    // them again either way.
    m_renderStates.clear();
    m_samplerStates.clear();

    HRESULT result = popResult(script().resetResults);
    // Default-pool objects (the implicit surfaces included) must all be released before a reset.
    const bool implicitHeld = (m_backBuffer != nullptr && m_backBuffer->referenceCount() > 1) ||
                              (m_depthStencil != nullptr && m_depthStencil->referenceCount() > 1);
    // With the bindings gone, an implicit surface should have only its creation reference left, so
    // a count above one means somebody else still holds it. This check can turn a scripted success
    // into a failure; a scripted failure stays as it is.
    if (SUCCEEDED(result) && (m_shared->liveDefaultPool > 0 || implicitHeld)) {
        result = D3DERR_INVALIDCALL;
    }
    logLine("Reset(%ux%u, format %u, windowed %d, refresh %u, interval 0x%X) -> 0x%08X",
            parameters->BackBufferWidth, parameters->BackBufferHeight, parameters->BackBufferFormat,
            parameters->Windowed, parameters->FullScreen_RefreshRateInHz, parameters->PresentationInterval,
            static_cast<std::uint32_t>(result));
    // After a failure the old surfaces still exist and are bound again, so the device has a render
    // target. Textures, streams, shaders and the other slots stay empty.
    if (FAILED(result)) {
        bind(m_targets[0], m_backBuffer);
        bind(m_depth, m_depthStencil);
        return result;
    }
    // The parameters must be stored before the surfaces are rebuilt, because makeImplicitSurfaces
    // reads its sizes and formats from them. The old surfaces lose their last reference here.
    m_parameters = *parameters;
    safeRelease(m_backBuffer);
    safeRelease(m_depthStencil);
    makeImplicitSurfaces();
    return S_OK;
}

HRESULT RecordingDevice::Present(const RECT*, const RECT*, HWND, const void*)
{
    const HRESULT result = popResult(script().presentResults);
    // An ordinary success is logged without a result, so normal frames read as a plain
    // "Present()". Other codes are added to the line, success codes other than S_OK among them.
    if (result == S_OK) {
        logLine("Present()");
    } else {
        logLine("Present() -> 0x%08X", static_cast<std::uint32_t>(result));
    }
    return result;
}

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    logLine("GetDeviceCaps()");
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = script().caps;
    // The caps come from the script, with the type this device was created with put in place of
    // the scripted one.
    caps->DeviceType = m_type;
    return S_OK;
}

HRESULT RecordingDevice::EvictManagedResources()
{
    logLine("EvictManagedResources()");
    return S_OK;
}

HRESULT RecordingDevice::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface)
{
    logLine("SetCursorProperties(%u, %u, %s)", hotX, hotY, Name(surface).text);
    return surface != nullptr ? S_OK : D3DERR_INVALIDCALL;
}

BOOL RecordingDevice::ShowCursor(BOOL show)
{
    logLine("ShowCursor(%d)", show);
    // Returns the earlier visibility, not the new one, as the Direct3D call does.
    const BOOL previous = m_cursorShown;
    m_cursorShown = show;
    return previous;
}

void RecordingDevice::SetCursorPosition(int x, int y, DWORD flags) { logLine("SetCursorPosition(%d, %d, %u)", x, y, flags); }

HRESULT RecordingDevice::BeginScene()
{
    // Logged before the check, so a refused call also appears in the log. Scenes do not nest: a
    // second BeginScene fails until EndScene has been called.
    logLine("BeginScene()");
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = true;
    return S_OK;
}

HRESULT RecordingDevice::EndScene()
{
    logLine("EndScene()");
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    return S_OK;
}

HRESULT RecordingDevice::Clear(DWORD count, const void*, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    logLine("Clear(%u, 0x%X, 0x%08X, %g, %u)", count, flags, colour, static_cast<double>(z), stencil);
    return S_OK;
}

HRESULT RecordingDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    logLine("SetRenderTarget(%u, %s)", index, Name(surface).text);
    // Target 0 must always have a surface, while targets 1 to 3 may be cleared with null.
    if (index >= 4 || (index == 0 && surface == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    bind(m_targets[index], surface);
    return S_OK;
}

// Returns the surface with an added reference that the caller must release. A reference kept to
// the back buffer makes the next Reset fail. An empty slot sets the output to null and reports
// D3DERR_NOTAVAILABLE.
HRESULT RecordingDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (index >= 4 || surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = static_cast<IDirect3DSurface9*>(m_targets[index]);
    if (*surface == nullptr) {
        return D3DERR_NOTAVAILABLE;
    }
    (*surface)->AddRef();
    return S_OK;
}

HRESULT RecordingDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
    // There is one swap chain with one back buffer, so only index 0 of chain 0 exists.
    if (surface == nullptr || swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    *surface = m_backBuffer;
    if (*surface == nullptr) {
        return D3DERR_NOTAVAILABLE;
    }
    (*surface)->AddRef();
    return S_OK;
}

HRESULT RecordingDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                     const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    logLine("StretchRect(%s, %s, %s, %s, %u)", Name(source).text, sourceRect != nullptr ? "rect" : "all",
            Name(dest).text, destRect != nullptr ? "rect" : "all", filter);
    // Checks the rules without copying any pixels. The destination must be a render target and
    // differ from the source; its description is only asked for once the pointer is known not to
    // be null.
    D3DSURFACE_DESC to{};
    if (source == nullptr || dest == nullptr || source == dest || FAILED(dest->GetDesc(&to)) ||
        (to.Usage & D3DUSAGE_RENDERTARGET) == 0) {
        return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

HRESULT RecordingDevice::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    logLine("SetDepthStencilSurface(%s)", Name(surface).text);
    // Null is allowed here, unlike for render target 0, and turns depth off.
    bind(m_depth, surface);
    return S_OK;
}

HRESULT RecordingDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = static_cast<IDirect3DSurface9*>(m_depth);
    if (*surface == nullptr) {
        return D3DERR_NOTAVAILABLE;
    }
    (*surface)->AddRef();
    return S_OK;
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    logLine("SetViewport(%u, %u, %u, %u, %g, %g)", viewport->X, viewport->Y, viewport->Width, viewport->Height,
            static_cast<double>(viewport->MinZ), static_cast<double>(viewport->MaxZ));
    return S_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // While a state block is being recorded, the call is kept for later: it is neither logged nor
    // stored now, since it must not change the device until the block is applied.
    if (m_recording != nullptr) {
        m_recording->push_back([state, value](IDirect3DDevice9* device) { device->SetRenderState(state, value); });
        return S_OK;
    }
    logLine("SetRenderState(%u, %u)", state, value);
    m_renderStates[state] = value;
    return S_OK;
}

HRESULT RecordingDevice::SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD value)
{
    if (m_recording != nullptr) {
        m_recording->push_back(
            [stage, state, value](IDirect3DDevice9* device) { device->SetSamplerState(stage, state, value); });
        return S_OK;
    }
    logLine("SetSamplerState(%u, %u, %u)", stage, state, value);
    // Keyed by stage and state together, so the same state on two stages is kept as two values.
    m_samplerStates[{stage, state}] = value;
    return S_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    logLine("SetTexture(%u, %s)", stage, Name(texture).text);
    // Sixteen stages, 0 to 15, matching the slots that boundTexture can read. A null texture
    // empties the stage.
    if (stage >= 16) {
        return D3DERR_INVALIDCALL;
    }
    bind(m_textures[stage], texture);
    return S_OK;
}

HRESULT RecordingDevice::SetFVF(DWORD fvf)
{
    logLine("SetFVF(0x%X)", fvf);
    return S_OK;
}

HRESULT RecordingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    logLine("SetVertexDeclaration(%s)", Name(declaration).text);
    bind(m_declaration, declaration);
    return S_OK;
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    logLine("SetStreamSource(%u, %s, %u, %u)", stream, Name(buffer).text, offset, stride);
    if (stream >= 16) {
        return D3DERR_INVALIDCALL;
    }
    // Only the buffer is kept by the device; offset and stride can be found in the log alone.
    bind(m_streams[stream], buffer);
    return S_OK;
}

HRESULT RecordingDevice::SetStreamSourceFreq(UINT stream, UINT setting)
{
    logLine("SetStreamSourceFreq(%u, 0x%X)", stream, setting);
    return stream < 16 ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    logLine("SetIndices(%s)", Name(buffer).text);
    bind(m_indices, buffer);
    return S_OK;
}

HRESULT RecordingDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    logLine("SetVertexShader(%s)", Name(shader).text);
    bind(m_vertexShader, shader);
    return S_OK;
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    logLine("SetPixelShader(%s)", Name(shader).text);
    bind(m_pixelShader, shader);
    return S_OK;
}

namespace {

// Builds its line piece by piece because the number of values varies. Start 0, count 1 and the
// values 1 0 0 1 give "SetVertexShaderConstantF(0, 1: 1 0 0 1)".
void logConstants(const char* call, UINT start, const float* data, UINT count)
{
    if (!callLog().enabled) {
        return;
    }
    std::string line = call;
    char part[64];
    std::snprintf(part, sizeof part, "(%u, %u:", start, count);
    line += part;
    // The count is in registers of four floats, so a count of 2 prints 8 values. With null data
    // nothing is read and the line ends right after the colon.
    for (UINT i = 0; data != nullptr && i < count * 4; ++i) {
        std::snprintf(part, sizeof part, " %g", static_cast<double>(data[i]));
        line += part;
    }
    line += ")";
    callLog().add(std::move(line));
}

} // namespace

HRESULT RecordingDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    logConstants("SetVertexShaderConstantF", start, data, count);
    // Null data is accepted only when there is nothing to set. The call is logged in either case.
    return data != nullptr || count == 0 ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    logConstants("SetPixelShaderConstantF", start, data, count);
    return data != nullptr || count == 0 ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    logLine("DrawPrimitive(%u, %u, %u)", type, startVertex, primitiveCount);
    // Drawing is only valid between BeginScene and EndScene. A draw outside a scene still gets its
    // log line, but the caller receives an error.
    return m_inScene ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, UINT minIndex,
                                              UINT vertexCount, UINT startIndex, UINT primitiveCount)
{
    logLine("DrawIndexedPrimitive(%u, %d, %u, %u, %u, %u)", type, baseVertex, minIndex, vertexCount, startIndex,
            primitiveCount);
    return m_inScene ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                 IDirect3DVertexDeclaration9** declaration)
{
    if (elements == nullptr || declaration == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<D3DVERTEXELEMENT9> list;
    for (UINT i = 0;; ++i) {
        // Tested before the element is read, so no more than MAXD3DDECLLENGTH elements are looked
        // at, the end element included. A list without an end in that range is refused.
        if (i == MAXD3DDECLLENGTH) {
            logLine("CreateVertexDeclaration() -> invalid: no end element");
            *declaration = nullptr;
            return D3DERR_INVALIDCALL;
        }
        // Added before the end test, so the end element is stored too and GetDeclaration gives
        // back a complete list.
        list.push_back(elements[i]);
        if (isDeclEnd(elements[i])) {
            break;
        }
    }
    // Taken before the list is moved into the object, since its size cannot be relied on
    // afterwards.
    const std::size_t count = list.size();
    *declaration = new RecDeclaration(m_shared, std::move(list));
    logLine("CreateVertexDeclaration(%zu) -> %s", count, Name(*declaration).text);
    return S_OK;
}

namespace {

// Keeps the shader's tokens in a new shader object and logs the call under its name.
template <class Interface>
HRESULT createShader(const char* call, const DWORD* function, Interface** shader)
{
    if (function == nullptr || shader == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *shader = new RecShader<Interface>(shaderTokens(function));
    logLine("%s() -> %s", call, Name(*shader).text);
    return S_OK;
}

} // namespace

HRESULT RecordingDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    return createShader("CreateVertexShader", function, shader);
}

HRESULT RecordingDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    return createShader("CreatePixelShader", function, shader);
}

HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DTexture9** texture, void*)
{
    // The limits are read from the script at each call, so a changed cap applies to the next
    // texture created.
    const D3DCAPS9& caps = script().caps;
    if (texture == nullptr || width == 0 || height == 0 || width > caps.MaxTextureWidth ||
        height > caps.MaxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    // Zero asks for the full mip chain. The number is worked out before logging, so the log shows
    // the real count: 256x64 with 0 levels is logged with 9.
    if (levels == 0) {
        levels = fullLevelCount(width, height);
    }
    *texture = new RecTexture(m_shared, width, height, levels, usage, format, pool);
    logLine("CreateTexture(%u, %u, %u, 0x%X, %u, %u) -> %s", width, height, levels, usage, format, pool,
            Name(*texture).text);
    return S_OK;
}

HRESULT RecordingDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DCubeTexture9** texture, void*)
{
    const D3DCAPS9& caps = script().caps;
    // A cube face is square, so its edge has to fit both the width and the height limit.
    if (texture == nullptr || edge == 0 || edge > caps.MaxTextureWidth || edge > caps.MaxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    if (levels == 0) {
        levels = fullLevelCount(edge, edge);
    }
    *texture = new RecCubeTexture(m_shared, edge, levels, usage, format, pool);
    logLine("CreateCubeTexture(%u, %u, 0x%X, %u, %u) -> %s", edge, levels, usage, format, pool,
            Name(*texture).text);
    return S_OK;
}

HRESULT RecordingDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                             void*)
{
    const DWORD extent = script().caps.MaxVolumeExtent;
    if (texture == nullptr || width == 0 || height == 0 || depth == 0 || width > extent || height > extent ||
        depth > extent) {
        return D3DERR_INVALIDCALL;
    }
    if (levels == 0) {
        // The depth takes part too, so a 4x4x16 texture gets 5 levels, down to 1x1x1.
        levels = fullLevelCount(width, height, depth);
    }
    *texture = new RecVolumeTexture(m_shared, width, height, depth, levels, usage, format, pool);
    logLine("CreateVolumeTexture(%u, %u, %u, %u, 0x%X, %u, %u) -> %s", width, height, depth, levels, usage, format,
            pool, Name(*texture).text);
    return S_OK;
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** buffer, void*)
{
    // A length of zero is refused, and a refused call leaves no log line; only created buffers are
    // logged, together with their handle.
    if (buffer == nullptr || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new RecVertexBuffer(m_shared, length, usage, fvf, pool);
    logLine("CreateVertexBuffer(%u, 0x%X, 0x%X, %u) -> %s", length, usage, fvf, pool, Name(*buffer).text);
    return S_OK;
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer9** buffer, void*)
{
    if (buffer == nullptr || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new RecIndexBuffer(m_shared, length, usage, format, pool);
    logLine("CreateIndexBuffer(%u, 0x%X, %u, %u) -> %s", length, usage, format, pool, Name(*buffer).text);
    return S_OK;
}

HRESULT RecordingDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                            DWORD quality, BOOL, IDirect3DSurface9** surface, void*)
{
    // The shared helper does the checking and creating; the line is logged here, and only after
    // success, because the surface has no handle to show before then.
    const HRESULT result = createSurface(width, height, format, multiSample, quality, D3DUSAGE_RENDERTARGET, surface);
    if (SUCCEEDED(result)) {
        logLine("CreateRenderTarget(%u, %u, %u) -> %s", width, height, format, Name(*surface).text);
    }
    return result;
}

HRESULT RecordingDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL,
                                                   IDirect3DSurface9** surface, void*)
{
    const HRESULT result = createSurface(width, height, format, multiSample, quality, D3DUSAGE_DEPTHSTENCIL, surface);
    if (SUCCEEDED(result)) {
        logLine("CreateDepthStencilSurface(%u, %u, %u) -> %s", width, height, format, Name(*surface).text);
    }
    return result;
}

HRESULT RecordingDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                     IDirect3DSurface9** surface, void*)
{
    // Direct3D 9 does not allow plain surfaces in the managed pool. In the default pool the
    // surface counts as live and blocks Reset until it is released.
    if (surface == nullptr || width == 0 || height == 0 || pool == D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = 0;
    desc.Pool = pool;
    desc.MultiSampleType = 0;
    desc.Width = width;
    desc.Height = height;
    *surface = new RecSurface(m_shared, desc, true);
    logLine("CreateOffscreenPlainSurface(%u, %u, %u, %u) -> %s", width, height, format, pool, Name(*surface).text);
    return S_OK;
}

// Common part of render targets and depth surfaces, which differ only in their usage flag. Both go
// into the default pool and are counted, so they must be released before a Reset.
HRESULT RecordingDevice::createSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD quality, DWORD usage, IDirect3DSurface9** surface)
{
    if (surface == nullptr || width == 0 || height == 0) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc;
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = multiSample;
    desc.MultiSampleQuality = quality;
    desc.Width = width;
    desc.Height = height;
    *surface = new RecSurface(m_shared, desc, true);
    return S_OK;
}

HRESULT RecordingDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    // Only occlusion queries exist, and a script can turn those off as well. The failure applies
    // equally to a support check and to a real creation.
    if (script().failQueries || type != D3DQUERYTYPE_OCCLUSION) {
        logLine("CreateQuery(%u) -> not available", type);
        if (query != nullptr) {
            *query = nullptr;
        }
        return D3DERR_NOTAVAILABLE;
    }
    if (query == nullptr) {
        return S_OK; // a support check
    }
    *query = new RecQuery();
    logLine("CreateQuery(%u) -> %s", type, Name(*query).text);
    return S_OK;
}

// From here until EndStateBlock, render and sampler states go into the list instead of the device.
// Other setters take effect at once as usual. Blocks do not nest.
HRESULT RecordingDevice::BeginStateBlock()
{
    logLine("BeginStateBlock()");
    if (m_recording != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_recording = new std::vector<std::function<void(IDirect3DDevice9*)>>();
    return S_OK;
}

HRESULT RecordingDevice::EndStateBlock(IDirect3DStateBlock9** block)
{
    if (m_recording == nullptr || block == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Takes ownership of the list, so it is freed on return after its contents have moved into the
    // block. Clearing m_recording sends later state calls to the device again.
    std::unique_ptr<std::vector<std::function<void(IDirect3DDevice9*)>>> calls(m_recording);
    m_recording = nullptr;
    *block = new RecStateBlock(this, std::move(*calls));
    logLine("EndStateBlock() -> %s", Name(*block).text);
    return S_OK;
}

} // namespace d3d

// ---------------------------------------------------------------------------------------------
// The seam's entry points

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    d3d::logLine("Direct3DCreate9(%u)", sdkVersion);
    // With recording switched on, the application gets the recording adapter whatever device type
    // it asks for later; otherwise the GL adapter is used. The call is logged either way.
    return d3d::recordingEveryDeviceType() ? d3d::createRecordingAdapter() : gl::createAdapter();
}

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, std::int32_t height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const char16_t* faceName, ID3DXFont** font)
{
    if (device == nullptr || font == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::string face;
    // Turns the UTF-16 name into plain ASCII for the log, with a question mark for each unit of
    // 0x80 or above, so a character stored as a surrogate pair gives two. A null name leaves the
    // text empty.
    for (const char16_t* c = faceName; c != nullptr && *c != 0; ++c) {
        face += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    *font = new d3d::RecFont();
    d3d::logLine("D3DXCreateFontW(%d, %u, %u, %u, %d, %u, %u, %u, %u, %s) -> %s", height, width, weight, mipLevels,
                 italic, charSet, outputPrecision, quality, pitchAndFamily, face.c_str(), d3d::Name(*font).text);
    return S_OK;
}
