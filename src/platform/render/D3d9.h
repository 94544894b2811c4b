/*
 * Declares the abstract device interfaces that rendering code calls and a concrete device
 * implements, with the plain structures and numbers that pass between them. An IDirect3D9 object
 * answers questions about the adapter and creates the device; the device creates resources, takes
 * state and draws with it. Results come back through pointer parameters, while the HRESULT tells
 * success from failure. All interfaces share the reference count and handle of IUnknown, so
 * whatever a create call hands out is given back with Release.
 */
#pragma once
// The renderer's device seam: the Direct3D 9-shaped interfaces, calls and constants the renderer
// uses, and nothing else. The devices behind it are ours (the recording device; the GL device).
//
// Objects are counted (AddRef/Release). Every object has a 32-bit handle in the process-wide
// object table from its creation to its last Release; recorded command words hold these handles,
// never pointers. Handle 0 is no object. The table is read and written on the render thread only.

#include "platform/window/Window.h"

#include <cstddef>
#include <cstdint>

using HRESULT = std::int32_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using D3DCOLOR = std::uint32_t;

// The sign alone decides: 0x80004005 as a signed 32-bit number is -2147467259, a failure. S_FALSE
// is 1 and counts as success, so code that must tell it from S_OK has to compare with S_OK.
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The literals are unsigned and above the largest HRESULT; the cast wraps them to the negative
// values that FAILED looks for.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = static_cast<HRESULT>(0x88760818u);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

// Packs four characters with the first in the lowest byte, so the code reads in order in
// little-endian memory: 'D', 'X', 'T', '1' gives 0x31545844. Each goes through unsigned char
// first, because a negative char would otherwise spread its sign over the higher bytes.
constexpr std::uint32_t MAKEFOURCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

using D3DFORMAT = std::uint32_t;
// Channel names run from the highest bits to the lowest: in A8R8G8B8 alpha is the top byte of the
// 32-bit value, so little-endian memory holds blue, green, red, alpha.
constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
constexpr D3DFORMAT D3DFMT_R8G8B8 = 20;
constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
constexpr D3DFORMAT D3DFMT_A4R4G4B4 = 26;
constexpr D3DFORMAT D3DFMT_A8 = 28;
constexpr D3DFORMAT D3DFMT_A2R10G10B10 = 35;
constexpr D3DFORMAT D3DFMT_A16B16G16R16 = 36;
constexpr D3DFORMAT D3DFMT_L8 = 50;
constexpr D3DFORMAT D3DFMT_D24S8 = 75;
constexpr D3DFORMAT D3DFMT_D24X8 = 77;
constexpr D3DFORMAT D3DFMT_D16 = 80;
constexpr D3DFORMAT D3DFMT_INDEX16 = 101;
constexpr D3DFORMAT D3DFMT_INDEX32 = 102;
constexpr D3DFORMAT D3DFMT_R16F = 111;
constexpr D3DFORMAT D3DFMT_R32F = 114;
constexpr D3DFORMAT D3DFMT_A16B16G16R16F = 113;
constexpr D3DFORMAT D3DFMT_A32B32G32R32F = 116;
// Block-compressed formats are named by character code rather than a small number; they share the
// type with the others and cannot collide with them.
constexpr D3DFORMAT D3DFMT_DXT1 = MAKEFOURCC('D', 'X', 'T', '1');
constexpr D3DFORMAT D3DFMT_DXT3 = MAKEFOURCC('D', 'X', 'T', '3');
constexpr D3DFORMAT D3DFMT_DXT5 = MAKEFOURCC('D', 'X', 'T', '5');

using D3DDEVTYPE = std::uint32_t;
constexpr D3DDEVTYPE D3DDEVTYPE_HAL = 1;
constexpr D3DDEVTYPE D3DDEVTYPE_REF = 2;
constexpr D3DDEVTYPE D3DDEVTYPE_SW = 3;
constexpr D3DDEVTYPE D3DDEVTYPE_NULLREF = 4;

using D3DPOOL = std::uint32_t;
// DEFAULT is 0, so a description whose pool was never filled in reads as the default pool.
constexpr D3DPOOL D3DPOOL_DEFAULT = 0;
constexpr D3DPOOL D3DPOOL_MANAGED = 1;
constexpr D3DPOOL D3DPOOL_SYSTEMMEM = 2;
constexpr D3DPOOL D3DPOOL_SCRATCH = 3;

using D3DRESOURCETYPE = std::uint32_t;
// The numbering starts at 1, which leaves 0 in a description to mean that no type was set.
constexpr D3DRESOURCETYPE D3DRTYPE_SURFACE = 1;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUME = 2;
constexpr D3DRESOURCETYPE D3DRTYPE_TEXTURE = 3;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUMETEXTURE = 4;
constexpr D3DRESOURCETYPE D3DRTYPE_CUBETEXTURE = 5;
constexpr D3DRESOURCETYPE D3DRTYPE_VERTEXBUFFER = 6;
constexpr D3DRESOURCETYPE D3DRTYPE_INDEXBUFFER = 7;

// Single bits, to be combined with | in the usage argument of the create calls.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

constexpr DWORD D3DLOCK_READONLY = 0x10;
// SetCursorPosition: move the cursor at once rather than at the next present.
constexpr DWORD D3DCURSOR_IMMEDIATE_UPDATE = 1;
// Both serve buffers that are refilled while earlier draws may still read them: DISCARD gives up
// the old contents, NOOVERWRITE promises to leave the parts in use alone.
constexpr DWORD D3DLOCK_DISCARD = 0x2000;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;

using D3DSWAPEFFECT = std::uint32_t;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_DISCARD = 1;
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
// Has the top bit set, so it must stay in an unsigned type; as a signed number it would be
// negative.
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

using D3DMULTISAMPLE_TYPE = std::uint32_t;

using D3DPRIMITIVETYPE = std::uint32_t;
constexpr D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
constexpr D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
constexpr D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;

// Render states by number.
using D3DRENDERSTATETYPE = std::uint32_t;
// The type is a plain integer, so a state without a constant here can still be passed by its
// number.
constexpr D3DRENDERSTATETYPE D3DRS_ZENABLE = 7;
constexpr D3DRENDERSTATETYPE D3DRS_ALPHATESTENABLE = 15;
constexpr D3DRENDERSTATETYPE D3DRS_ALPHABLENDENABLE = 27;
constexpr D3DRENDERSTATETYPE D3DRS_POINTSIZE = 154;

using D3DSAMPLERSTATETYPE = std::uint32_t;

// How StretchRect samples its source.
using D3DTEXTUREFILTERTYPE = std::uint32_t;
constexpr D3DTEXTUREFILTERTYPE D3DTEXF_NONE = 0;
constexpr D3DTEXTUREFILTERTYPE D3DTEXF_POINT = 1;
constexpr D3DTEXTUREFILTERTYPE D3DTEXF_LINEAR = 2;

using D3DBACKBUFFER_TYPE = std::uint32_t;
constexpr D3DBACKBUFFER_TYPE D3DBACKBUFFER_TYPE_MONO = 0;

// One bit for each buffer: a clear of colour, depth and stencil together passes 1 | 2 | 4 = 7.
constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;
constexpr DWORD D3DCLEAR_STENCIL = 4;

using D3DQUERYTYPE = std::uint32_t;
constexpr D3DQUERYTYPE D3DQUERYTYPE_OCCLUSION = 9;
// END is the lower bit and BEGIN the higher, the reverse of the order in which they are issued.
constexpr DWORD D3DISSUE_END = 1;
constexpr DWORD D3DISSUE_BEGIN = 2;
constexpr DWORD D3DGETDATA_FLUSH = 1;

using D3DSTATEBLOCKTYPE = std::uint32_t;
constexpr D3DSTATEBLOCKTYPE D3DSBT_ALL = 1;

// Vertex declaration element types and their byte sizes.
using D3DDECLTYPE = std::uint8_t;
// The values index the size table in d3dDeclTypeSize, so the numbers and the table must change
// together.
constexpr D3DDECLTYPE D3DDECLTYPE_FLOAT1 = 0;
constexpr D3DDECLTYPE D3DDECLTYPE_FLOAT2 = 1;
constexpr D3DDECLTYPE D3DDECLTYPE_FLOAT3 = 2;
constexpr D3DDECLTYPE D3DDECLTYPE_FLOAT4 = 3;
constexpr D3DDECLTYPE D3DDECLTYPE_D3DCOLOR = 4;
constexpr D3DDECLTYPE D3DDECLTYPE_UBYTE4 = 5;
constexpr D3DDECLTYPE D3DDECLTYPE_SHORT2 = 6;
constexpr D3DDECLTYPE D3DDECLTYPE_SHORT4 = 7;
constexpr D3DDECLTYPE D3DDECLTYPE_UBYTE4N = 8;
constexpr D3DDECLTYPE D3DDECLTYPE_SHORT2N = 9;
constexpr D3DDECLTYPE D3DDECLTYPE_SHORT4N = 10;
constexpr D3DDECLTYPE D3DDECLTYPE_USHORT2N = 11;
constexpr D3DDECLTYPE D3DDECLTYPE_USHORT4N = 12;
constexpr D3DDECLTYPE D3DDECLTYPE_UDEC3 = 13;
constexpr D3DDECLTYPE D3DDECLTYPE_DEC3N = 14;
constexpr D3DDECLTYPE D3DDECLTYPE_FLOAT16_2 = 15;
constexpr D3DDECLTYPE D3DDECLTYPE_FLOAT16_4 = 16;
constexpr D3DDECLTYPE D3DDECLTYPE_UNUSED = 17;
// Bytes of one element of each type; UNUSED (and anything beyond) is 0.
constexpr UINT d3dDeclTypeSize(std::uint32_t type)
{
    // Indexed by the type: FLOAT3 is 2 and gives 12, SHORT4N is 10 and gives 8. The parameter is
    // wider than D3DDECLTYPE so that a value such as 256 fails the range test instead of being
    // narrowed to 0 and answered with 4.
    constexpr UINT sizes[18] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
    return type < 18 ? sizes[type] : 0;
}

#pragma pack(push, 1)
// One vertex attribute: the stream it is read from, its byte offset within a vertex, its data
// type, and the usage and index that match it to a shader input. A FLOAT3 at offset 0 takes 12
// bytes, so a tightly packed next element has offset 12. An array of these has no length of its
// own; it runs up to the end marker.
struct D3DVERTEXELEMENT9 {
    std::uint16_t Stream;
    std::uint16_t Offset;
    std::uint8_t Type;
    std::uint8_t Method;
    std::uint8_t Usage;
    std::uint8_t UsageIndex;
};
#pragma pack(pop)
// Stops the build if a changed field or packing alters the 8-byte layout.
static_assert(sizeof(D3DVERTEXELEMENT9) == 8);
// The element that ends a declaration.
constexpr D3DVERTEXELEMENT9 D3DDECL_END() { return {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}; }
// Both fields must match: an UNUSED element on an ordinary stream does not end the declaration.
// Code that walks an array has to test this before using an element.
constexpr bool isDeclEnd(const D3DVERTEXELEMENT9& e) { return e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED; }
// The limit leaves out the end marker, as in Direct3D 9, so an array for the longest declaration
// needs 65 elements.
constexpr UINT MAXD3DDECLLENGTH = 64;

struct D3DDISPLAYMODE {
    UINT Width = 0;
    UINT Height = 0;
    UINT RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

// Describes the back buffer and how it is shown, for CreateDevice and Reset. The zero defaults are
// not a usable set: Windowed 0 asks for full screen, and SwapEffect 0 is not a swap effect, as
// DISCARD is 1. PresentationInterval 0 does have a meaning, the default interval.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth = 0;
    UINT BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    UINT BackBufferCount = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = 0;
    DWORD MultiSampleQuality = 0;
    D3DSWAPEFFECT SwapEffect = 0;
    HWND hDeviceWindow = nullptr;
    BOOL Windowed = 0;
    BOOL EnableAutoDepthStencil = 0;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    DWORD Flags = 0;
    UINT FullScreen_RefreshRateInHz = 0;
    UINT PresentationInterval = 0;
};

// A rectangle of the render target in pixels and the depth range mapped onto it. The defaults
// describe an empty area with no depth range, so Width, Height and usually MaxZ = 1 must be set
// before use.
struct D3DVIEWPORT9 {
    DWORD X = 0;
    DWORD Y = 0;
    DWORD Width = 0;
    DWORD Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 0.0f;
};

// Describes a surface or one level of a 2D or cube texture; Width and Height are those of that
// level, not of the whole texture.
struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = 0;
    DWORD Usage = 0;
    D3DPOOL Pool = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = 0;
    DWORD MultiSampleQuality = 0;
    UINT Width = 0;
    UINT Height = 0;
};

struct D3DVOLUME_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = 0;
    DWORD Usage = 0;
    D3DPOOL Pool = 0;
    UINT Width = 0;
    UINT Height = 0;
    UINT Depth = 0;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = 0;
    DWORD Usage = 0;
    D3DPOOL Pool = 0;
    UINT Size = 0;
    // The vertex format code given at creation; 0 when the layout comes from a vertex declaration
    // instead.
    DWORD FVF = 0;
};

struct D3DINDEXBUFFER_DESC {
    // The width of one index, INDEX16 or INDEX32; Size is in bytes, so 100 indices of 16 bits take
    // 200.
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = 0;
    DWORD Usage = 0;
    D3DPOOL Pool = 0;
    UINT Size = 0;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which may be more than the texels of a row need; step by it,
    // never by the width. For the DXT formats a row is a row of 4x4 blocks: a DXT1 level 64 texels
    // wide has 16 blocks of 8 bytes, 128 in all.
    std::int32_t Pitch = 0;
    void* pBits = nullptr;
};

// A texel lies at z * SlicePitch + y * RowPitch + x * its size: with pitches of 1024 and 64 and
// 4-byte texels, (3, 2, 1) is at 1024 + 128 + 12 = 1164.
struct D3DLOCKED_BOX {
    std::int32_t RowPitch = 0;
    std::int32_t SlicePitch = 0;
    void* pBits = nullptr;
};

// The adapter capabilities the renderer reads.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType = 0;
    UINT AdapterOrdinal = 0;
    DWORD MaxTextureWidth = 0;
    DWORD MaxTextureHeight = 0;
    DWORD MaxVolumeExtent = 0;
    DWORD MaxAnisotropy = 0;
    DWORD MaxPrimitiveCount = 0;
    DWORD MaxVertexIndex = 0;
    DWORD MaxStreams = 0;
    // Encoded as D3DVS_VERSION builds it, and PixelShaderVersion as D3DPS_VERSION does; compare
    // with those rather than with a bare major number.
    DWORD VertexShaderVersion = 0;
    DWORD MaxVertexShaderConst = 0;
    DWORD PixelShaderVersion = 0;
    DWORD NumSimultaneousRTs = 0;
};

// Version 3.0 is 0xFFFE0300 and 2.0 is 0xFFFE0200, so versions of the same shader kind compare
// with < and >=. Pixel shader versions carry another prefix, 0xFFFF, and must not be compared with
// these.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }

class IDirect3DDevice9;

// The counted base of every seam object, with its handle in the object table.
class IUnknown {
public:
    // A copy would carry the same handle, and its destruction would free that handle while the
    // first object still uses it.
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    ULONG AddRef();
    // Destroys the object (and frees its handle) when the count reaches 0.
    ULONG Release();
    ULONG referenceCount() const { return m_count; }
    std::uint32_t handle() const { return m_handle; }

protected:
    // Enters the object in the table before the derived constructors run, so its handle must not
    // be used for derived calls until construction is complete.
    IUnknown();
    // Protected, so that outside code ends an object through Release and not with delete; virtual,
    // so that the delete in Release runs the derived destructor.
    virtual ~IUnknown();

private:
    // The creator holds the first reference: a new object needs no AddRef, only the matching
    // Release.
    ULONG m_count = 1;
    std::uint32_t m_handle;
};

// The object of a handle, or null for 0 or a freed handle.
IUnknown* d3dObjectOfHandle(std::uint32_t handle);
// The cast is unchecked: T must be the real type of the object or one of its bases. Null passes
// through as null. Freed handles are given out again, so an old handle may by now name an object
// of another type.
template <class T>
T* d3dHandleObject(std::uint32_t handle)
{
    return static_cast<T*>(d3dObjectOfHandle(handle));
}
// Handle of an object; 0 for null.
inline std::uint32_t d3dHandleOf(const IUnknown* object) { return object != nullptr ? object->handle() : 0u; }
// Objects alive in the table (for leak checks in tests).
std::size_t d3dLiveObjectCount();

// Base of the objects that hold data. GetType tells code with only a base pointer which derived
// interface it may cast to.
class IDirect3DResource9 : public IUnknown {
public:
    virtual D3DRESOURCETYPE GetType() const = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // The bits may be used only until UnlockRect. As in Direct3D 9, a null rectangle locks the
    // whole surface.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

// What the 2D, cube and volume textures share, so that SetTexture can bind any of them through one
// parameter.
class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    virtual DWORD GetLevelCount() = 0;
    // The most detailed level that is shown (for managed textures), at most the last level;
    // answers the one set before. A device that shows levels itself overrides it.
    virtual DWORD SetLOD(DWORD lod);
    DWORD GetLOD() const { return m_lod; }

private:
    // Level 0 is the full size. GetLOD is not virtual and reads this field, which only the base
    // SetLOD can write; an override has to call the base version for GetLOD to follow.
    DWORD m_lod = 0;
};

// Levels count from 0, the largest, and each halves both sides down to 1: level 3 of a 256 x 64
// texture is 32 x 8.
class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // The surface comes back with a reference added, as in Direct3D 9, so the caller releases it.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

// Six square faces with a chain of levels each; a lock covers one level of one face, and the
// unlock must name the same pair.
class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT LockRect(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT face, UINT level) = 0;
};

// Depth halves from level to level along with width and height, so a box lock needs both pitches
// to reach a texel.
class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
    virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, DWORD flags) = 0;
    virtual HRESULT UnlockBox(UINT level) = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
    // Offset and size are in bytes, not vertices. As in Direct3D 9, 0 for both locks the whole
    // buffer.
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DVertexDeclaration9 : public IUnknown {
public:
    // The device that created the declaration, with a reference added.
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // With elements null, count receives the number of elements including the end marker.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;
};

class IDirect3DVertexShader9 : public IUnknown {
public:
    // Meant for two calls, as in Direct3D 9: with data null only the size in bytes is filled in,
    // then a buffer of that size receives the code.
    virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

class IDirect3DPixelShader9 : public IUnknown {
public:
    virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

// Used in the order Issue(BEGIN), the draws to measure, Issue(END), then GetData until it answers
// S_OK. SUCCEEDED is no test for that, since S_FALSE passes it too.
class IDirect3DQuery9 : public IUnknown {
public:
    virtual HRESULT Issue(DWORD flags) = 0;
    // S_FALSE while the answer is not there yet.
    virtual HRESULT GetData(void* data, DWORD size, DWORD flags) = 0;
};

// A saved group of device states: Capture refreshes the saved values from the device, Apply sets
// them on it again.
class IDirect3DStateBlock9 : public IUnknown {
public:
    virtual HRESULT Capture() = 0;
    virtual HRESULT Apply() = 0;
};

// State set here stays until it is changed, and a draw uses whatever is set at that moment:
// shaders, constants, streams, textures and targets. Set calls therefore come before the draw they
// are meant for.
class IDirect3DDevice9 : public IUnknown {
public:
    // As in Direct3D 9, D3DERR_DEVICELOST means to wait and ask again, and D3DERR_DEVICENOTRESET
    // means that Reset may now be called.
    virtual HRESULT TestCooperativeLevel() = 0;
    // Direct3D 9 requires resources of the default pool to be released first and created again
    // afterwards; managed ones survive.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
    virtual HRESULT EvictManagedResources() = 0;
    virtual HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) = 0;
    virtual BOOL ShowCursor(BOOL show) = 0;
    // Screen coordinates.
    virtual void SetCursorPosition(int x, int y, DWORD flags) = 0;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // As in Direct3D 9, a count of 0 with null rectangles clears the whole viewport. The flags
    // choose the buffers, and the value for a buffer not chosen is ignored.
    virtual HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) = 0;

    // In Direct3D 9 a new target 0 resets the viewport to its full size, so SetViewport belongs
    // after this call.
    virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
    // Adds a reference to the surface, as in Direct3D 9; without a Release for each call the
    // surface is never freed.
    virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
    // The implicit back buffer (swap chain 0, buffer 0 only), counted.
    virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) = 0;
    // Copies the source rectangle (none: all of it) into the destination rectangle (none: all of
    // it) of a render target, scaled with the filter. Both are colour surfaces of this device.
    virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;

    // States that are floats, such as D3DRS_POINTSIZE, travel as their bit pattern: 1.0f is passed
    // as 0x3F800000, not converted to 1.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
    // An alternative to SetVertexDeclaration: both set the vertex layout, and the later call wins.
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    // Offset and stride are in bytes: with offset 64 and stride 32, vertex 3 is read at 64 + 3 *
    // 32 = 160.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
    virtual HRESULT SetStreamSourceFreq(UINT stream, UINT setting) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    // Start and count are in registers of four floats: start 4 with count 2 reads 8 floats into
    // registers 4 and 5.
    virtual HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) = 0;

    // Counts primitives, not vertices: 10 triangles read 30 vertices as a list but 12 as a strip
    // or fan.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // baseVertex is added to each index read, so index 5 with base 100 fetches vertex 105; it is
    // signed and may be negative while the sum is not. minIndex and vertexCount bound the indices
    // before that addition, and startIndex counts indices, not bytes.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, UINT minIndex,
                                         UINT vertexCount, UINT startIndex, UINT primitiveCount) = 0;

    // No length is passed: the array must finish with D3DDECL_END.
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) = 0;
    // The code carries no length either; it starts with a version word as D3DVS_VERSION builds it
    // and runs to its own end token.
    virtual HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) = 0;
    // As in Direct3D 9, levels 0 asks for the full chain: 256 x 64 gives 9 levels, from 256 x 64
    // down to 1 x 1.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture, void* shared) = 0;
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture, void* shared) = 0;
    virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                        void* shared) = 0;
    // Length is in bytes; fvf is 0 for a buffer that is described by a vertex declaration.
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, void* shared) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, void* shared) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD quality, BOOL lockable, IDirect3DSurface9** surface, void* shared) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                              IDirect3DSurface9** surface, void* shared) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, void* shared) = 0;
    // As in Direct3D 9, a null query pointer only asks whether the type is supported.
    virtual HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) = 0;
    // Until EndStateBlock, Direct3D 9 records state calls into the block instead of applying them
    // to the device.
    virtual HRESULT BeginStateBlock() = 0;
    virtual HRESULT EndStateBlock(IDirect3DStateBlock9** block) = 0;
};

class IDirect3D9 : public IUnknown {
public:
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    // The bound for the index of EnumAdapterModes, which runs from 0 to one less; both calls must
    // be given the same format.
    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    // The parameters are not const: a device may write the values it settled on back into them.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

// The adapter object: the seam's answer to creating the Direct3D object. Never null.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// The statistics font: draws text (the recording device logs it).
class ID3DXFont : public IUnknown {
public:
    // Draws length bytes of text (-1: up to the terminator) into the rectangle.
    virtual std::int32_t DrawTextA(void* sprite, const char* text, std::int32_t length, RECT* rect, DWORD format,
                                   D3DCOLOR colour) = 0;
    // The font holds device resources, so this goes before a device Reset and OnResetDevice after
    // one that succeeded.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// The face name is UTF-16, while DrawTextA takes char text. The font arrives through the last
// parameter and is ended with Release like any other counted object.
HRESULT D3DXCreateFontW(IDirect3DDevice9* device, std::int32_t height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const char16_t* faceName, ID3DXFont** font);

// Releases a counted pointer and sets it to null.
template <class T>
void safeRelease(T*& object)
{
    // Drops this one reference; the object lives on while others hold theirs. The parameter is a
    // reference to the caller's pointer, so a second call finds null and does nothing.
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}
