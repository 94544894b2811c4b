/*
 * Implements a Direct3D 9 device on the process's single GL context. Drawing, clearing and the
 * setters that write to GL at once start with activate(), which takes the context to this device's
 * window and applies its state again if another device was active. Render states, samplers,
 * textures and the viewport reach GL when set; targets, vertex layout, shaders and constants wait
 * until a draw needs them. Images keep Direct3D's top row as GL's first row, which decides the
 * face winding, the viewport and the flip in Present. Bound objects are held by reference in
 * IUnknown slots and recognised again by dynamic_cast.
 */
#include "platform/render/gl/GlDevice.h"

#include "platform/render/gl/GlAdapter.h"
#include "platform/render/gl/GlAttributes.h"
#include "platform/render/gl/GlBuffers.h"
#include "platform/render/gl/GlContext.h"
#include "platform/render/gl/GlFormat.h"
#include "platform/render/gl/GlImage.h"
#include "platform/render/gl/GlLink.h"
#include "platform/render/gl/GlObjects.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/gl/GlSurface.h"
#include "platform/render/gl/GlTextures.h"
#include "platform/window/SdlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gl {

namespace {

// Render states by number, as Direct3D numbers them.
namespace rs {
constexpr D3DRENDERSTATETYPE ZEnable = 7;
constexpr D3DRENDERSTATETYPE FillMode = 8;
constexpr D3DRENDERSTATETYPE ZWriteEnable = 14;
constexpr D3DRENDERSTATETYPE AlphaTestEnable = 15;
constexpr D3DRENDERSTATETYPE SrcBlend = 19;
constexpr D3DRENDERSTATETYPE DestBlend = 20;
constexpr D3DRENDERSTATETYPE CullMode = 22;
constexpr D3DRENDERSTATETYPE ZFunc = 23;
constexpr D3DRENDERSTATETYPE AlphaRef = 24;
constexpr D3DRENDERSTATETYPE AlphaFunc = 25;
constexpr D3DRENDERSTATETYPE AlphaBlendEnable = 27;
constexpr D3DRENDERSTATETYPE StencilEnable = 52;
constexpr D3DRENDERSTATETYPE StencilFail = 53;
constexpr D3DRENDERSTATETYPE StencilZFail = 54;
constexpr D3DRENDERSTATETYPE StencilPass = 55;
constexpr D3DRENDERSTATETYPE StencilFunc = 56;
constexpr D3DRENDERSTATETYPE StencilRef = 57;
constexpr D3DRENDERSTATETYPE StencilMask = 58;
constexpr D3DRENDERSTATETYPE StencilWriteMask = 59;
constexpr D3DRENDERSTATETYPE ColorWriteEnable = 168;
constexpr D3DRENDERSTATETYPE ColorWriteEnable1 = 190;
constexpr D3DRENDERSTATETYPE ColorWriteEnable2 = 191;
constexpr D3DRENDERSTATETYPE ColorWriteEnable3 = 192;
constexpr D3DRENDERSTATETYPE BlendOp = 171;
constexpr D3DRENDERSTATETYPE SlopeScaleDepthBias = 175;
constexpr D3DRENDERSTATETYPE TwoSidedStencilMode = 185;
constexpr D3DRENDERSTATETYPE CcwStencilFail = 186;
constexpr D3DRENDERSTATETYPE CcwStencilZFail = 187;
constexpr D3DRENDERSTATETYPE CcwStencilPass = 188;
constexpr D3DRENDERSTATETYPE CcwStencilFunc = 189;
constexpr D3DRENDERSTATETYPE BlendFactor = 193;
constexpr D3DRENDERSTATETYPE DepthBias = 195;
constexpr D3DRENDERSTATETYPE SeparateAlphaBlendEnable = 206;
constexpr D3DRENDERSTATETYPE SrcBlendAlpha = 207;
constexpr D3DRENDERSTATETYPE DestBlendAlpha = 208;
constexpr D3DRENDERSTATETYPE BlendOpAlpha = 209;
} // namespace rs

// Sampler states by number.
namespace ss {
constexpr D3DSAMPLERSTATETYPE AddressU = 1;
constexpr D3DSAMPLERSTATETYPE AddressV = 2;
constexpr D3DSAMPLERSTATETYPE AddressW = 3;
constexpr D3DSAMPLERSTATETYPE BorderColor = 4;
constexpr D3DSAMPLERSTATETYPE MagFilter = 5;
constexpr D3DSAMPLERSTATETYPE MinFilter = 6;
constexpr D3DSAMPLERSTATETYPE MipFilter = 7;
constexpr D3DSAMPLERSTATETYPE MipMapLodBias = 8;
constexpr D3DSAMPLERSTATETYPE MaxMipLevel = 9;
constexpr D3DSAMPLERSTATETYPE MaxAnisotropy = 10;
} // namespace ss

// The state values the code compares against; other values are handled by the conversion
// functions' tables and defaults.
constexpr DWORD kCullNone = 1;
constexpr DWORD kCullClockwise = 2;
constexpr DWORD kFilterNone = 0;
constexpr DWORD kFilterPoint = 1;
constexpr DWORD kFilterAnisotropic = 3;
// The top two bits of a stream's frequency setting say what kind it is, and the lower 30 bits hold
// a count: 0x40000005 on stream 0 asks for five instances, 0x80000001 marks a stream that advances
// once per instance.
constexpr UINT kIndexedData = 0x40000000u;
constexpr UINT kInstanceData = 0x80000000u;
constexpr DWORD kStages = 16;

// Direct3D's state after creation and after a reset.
std::map<D3DRENDERSTATETYPE, DWORD> defaultRenderStates(bool autoDepth)
{
    // The depth test starts on only when the device makes its own depth buffer. The numbers are
    // Direct3D's and pass through the conversion functions below: ZFunc 4 becomes GL_LEQUAL,
    // AlphaFunc and StencilFunc 8 always pass, and SrcBlend 2 with DestBlend 1 are GL_ONE and
    // GL_ZERO. applyAllState walks this map, so a state missing here is not sent to GL until
    // someone sets it.
    return {
        {rs::ZEnable, autoDepth ? 1u : 0u},
        {rs::FillMode, 3},
        {rs::ZWriteEnable, 1},
        {rs::AlphaTestEnable, 0},
        {rs::SrcBlend, 2},
        {rs::DestBlend, 1},
        {rs::CullMode, 3},
        {rs::ZFunc, 4},
        {rs::AlphaRef, 0},
        {rs::AlphaFunc, 8},
        {rs::AlphaBlendEnable, 0},
        {rs::StencilEnable, 0},
        {rs::StencilFail, 1},
        {rs::StencilZFail, 1},
        {rs::StencilPass, 1},
        {rs::StencilFunc, 8},
        {rs::StencilRef, 0},
        {rs::StencilMask, 0xFFFFFFFFu},
        {rs::StencilWriteMask, 0xFFFFFFFFu},
        {rs::ColorWriteEnable, 0xF},
        {rs::ColorWriteEnable1, 0xF},
        {rs::ColorWriteEnable2, 0xF},
        {rs::ColorWriteEnable3, 0xF},
        {rs::BlendOp, 1},
        {rs::SlopeScaleDepthBias, 0},
        {rs::TwoSidedStencilMode, 0},
        {rs::CcwStencilFail, 1},
        {rs::CcwStencilZFail, 1},
        {rs::CcwStencilPass, 1},
        {rs::CcwStencilFunc, 8},
        {rs::BlendFactor, 0xFFFFFFFFu},
        {rs::DepthBias, 0},
        {rs::SeparateAlphaBlendEnable, 0},
        {rs::SrcBlendAlpha, 2},
        {rs::DestBlendAlpha, 1},
        {rs::BlendOpAlpha, 1},
    };
}

// Stands in for each sampler state that was not set, so Reset need only empty the map. The value 1
// means repeat for the address modes, point for the filters and no more than one sample for
// anisotropy; 0 leaves mipmapping off.
DWORD defaultSamplerState(D3DSAMPLERSTATETYPE state)
{
    switch (state) {
    case ss::AddressU:
    case ss::AddressV:
    case ss::AddressW:
    case ss::MagFilter:
    case ss::MinFilter:
    case ss::MaxAnisotropy:
        return 1;
    default:
        return 0;
    }
}

// Some states carry a float's bits in a DWORD. Copying the bytes keeps the bits as they are, where
// a cast would convert the number: 0x3F800000 gives 1.0.
float floatBits(DWORD value)
{
    float f;
    std::memcpy(&f, &value, sizeof f);
    return f;
}

// Direct3D packs alpha in the top byte, then red, green and blue, while GL wants red first.
// 0x80FF0000 gives 1, 0, 0 and about 0.502.
void colourOf(D3DCOLOR colour, float rgba[4])
{
    rgba[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    rgba[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    rgba[2] = static_cast<float>(colour & 0xFF) / 255.0f;
    rgba[3] = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
}

// Direct3D counts the functions from 1, hence the shift by one: 4 picks GL_LEQUAL. A number
// outside 1 to 8 lets everything pass.
GLenum compareFunction(DWORD value)
{
    constexpr GLenum functions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return value >= 1 && value <= 8 ? functions[value - 1] : GL_ALWAYS;
}

// Numbered from 1 as well; an unknown operation keeps the stencil value. GL_INCR and GL_DECR stop
// at the ends of the range, the last two wrap around.
GLenum stencilOperation(DWORD value)
{
    constexpr GLenum operations[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                     GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return value >= 1 && value <= 8 ? operations[value - 1] : GL_KEEP;
}

// Entries 12 and 13 hold the places of the two "both" factors so that 14 and 15 land on the
// constant colour. As a source they are caught by blendPair before this table is asked.
GLenum blendFactor(DWORD value)
{
    constexpr GLenum factors[] = {GL_ZERO,
                                  GL_ONE,
                                  GL_SRC_COLOR,
                                  GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_DST_COLOR,
                                  GL_ONE_MINUS_DST_COLOR,
                                  GL_SRC_ALPHA_SATURATE,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_CONSTANT_COLOR,
                                  GL_ONE_MINUS_CONSTANT_COLOR};
    return value >= 1 && value <= 15 ? factors[value - 1] : GL_ONE;
}

// Numbered from 1, with plain addition for a number outside 1 to 5.
GLenum blendEquation(DWORD value)
{
    constexpr GLenum equations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return value >= 1 && value <= 5 ? equations[value - 1] : GL_FUNC_ADD;
}

// Source and destination factors; the two "both" factors set the pair from the source alone.
std::pair<GLenum, GLenum> blendPair(DWORD source, DWORD destination)
{
    constexpr DWORD kBothSrcAlpha = 12;
    constexpr DWORD kBothInvSrcAlpha = 13;
    // These two ignore the destination given by the caller, so they are tested before either
    // factor is looked up.
    if (source == kBothSrcAlpha) {
        return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
    if (source == kBothInvSrcAlpha) {
        return {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA};
    }
    return {blendFactor(source), blendFactor(destination)};
}

// Value 1 and unknown values both repeat the texture.
GLenum addressMode(DWORD value)
{
    switch (value) {
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
        return GL_CLAMP_TO_EDGE;
    case 4:
        return GL_CLAMP_TO_BORDER;
    case 5: // mirror once: GL 3.3 has no such mode
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

// GL's primitive and the vertices (or indices) a count of primitives takes.
std::pair<GLenum, GLsizei> primitives(D3DPRIMITIVETYPE type, UINT count)
{
    // Lists take a fixed number of vertices per primitive, while strips and fans share them: ten
    // triangles are 30 vertices as a list and 12 as a strip. An unknown type gets a count of 0, so
    // the draw that follows draws nothing.
    const auto n = static_cast<GLsizei>(count);
    switch (type) {
    case D3DPT_POINTLIST:
        return {GL_POINTS, n};
    case D3DPT_LINELIST:
        return {GL_LINES, n * 2};
    case D3DPT_LINESTRIP:
        return {GL_LINE_STRIP, n + 1};
    case D3DPT_TRIANGLELIST:
        return {GL_TRIANGLES, n * 3};
    case D3DPT_TRIANGLESTRIP:
        return {GL_TRIANGLE_STRIP, n + 2};
    case D3DPT_TRIANGLEFAN:
        return {GL_TRIANGLE_FAN, n + 2};
    default:
        return {GL_POINTS, 0};
    }
}

// The arguments of glVertexAttribPointer that depend on the element's type. `size` is a component
// count or GL_BGRA, which GL accepts in its place for normalised bytes.
struct AttributeType {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// How GL reads each declaration type; colours as B, G, R, A bytes, scaled to 0..1.
bool attributeType(std::uint8_t declType, AttributeType* out)
{
    // Indexed by the declaration type, so the order of the rows is part of the meaning. The packed
    // 10-10-10-2 rows use size 4 because GL refuses them with 3.
    static const AttributeType types[17] = {
        {1, GL_FLOAT, GL_FALSE},
        {2, GL_FLOAT, GL_FALSE},
        {3, GL_FLOAT, GL_FALSE},
        {4, GL_FLOAT, GL_FALSE},
        {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},
        {4, GL_UNSIGNED_BYTE, GL_FALSE},
        {2, GL_SHORT, GL_FALSE},
        {4, GL_SHORT, GL_FALSE},
        {4, GL_UNSIGNED_BYTE, GL_TRUE},
        {2, GL_SHORT, GL_TRUE},
        {4, GL_SHORT, GL_TRUE},
        {2, GL_UNSIGNED_SHORT, GL_TRUE},
        {4, GL_UNSIGNED_SHORT, GL_TRUE},
        {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE},
        {4, GL_INT_2_10_10_10_REV, GL_TRUE},
        {2, GL_HALF_FLOAT, GL_FALSE},
        {4, GL_HALF_FLOAT, GL_FALSE},
    };
    // Types past the table have no GL reading; setUpVertexArrays leaves such an element out. `out`
    // is untouched in that case.
    if (declType >= 17) {
        return false;
    }
    *out = types[declType];
    return true;
}

// The device whose window and state GL has now.
GlDevice* g_active = nullptr;

std::string& failureText()
{
    // Left allocated to the end of the process, so the reference from deviceFailure() stays good
    // during shutdown.
    static std::string* text = new std::string();
    return *text;
}

// Null for an empty slot as well as for an object of another kind, so callers need one test for
// both.
GlSurface* asSurface(IUnknown* object) { return dynamic_cast<GlSurface*>(object); }

// Shows the window as the parameters ask: as a window, or full screen in the display mode of its
// display that comes closest to the back buffer's size, format and refresh rate (that mode itself
// when the display has it), which the display takes on while the window holds it. False when the
// display has no such mode or refuses it.
bool showOnDisplay(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters)
{
    // A device without a window of its own has nothing to show and counts as a success.
    if (window == nullptr) {
        return true;
    }
    const bool fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (parameters.Windowed != 0) {
        // A window that is not full screen needs no call, so windowed devices succeed here without
        // touching it.
        return !fullScreen || SDL_SetWindowFullscreen(window, 0) == 0;
    }
    // SDL takes a format or refresh rate of 0 to mean the desktop's own, which is what an unknown
    // back buffer format and Direct3D's default rate come out as.
    SDL_DisplayMode wanted{};
    wanted.format = pixelFormatOf(parameters.BackBufferFormat);
    wanted.w = static_cast<int>(parameters.BackBufferWidth);
    wanted.h = static_cast<int>(parameters.BackBufferHeight);
    wanted.refresh_rate = static_cast<int>(parameters.FullScreen_RefreshRateInHz);
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    // SDL answers null when all of the display's modes are too small. The display index is tested
    // first, since it is negative when SDL cannot place the window.
    if (display < 0 || SDL_GetClosestDisplayMode(display, &wanted, &mode) == nullptr) {
        return false;
    }
    // The mode is set before the switch, so the window enters full screen already in it. A window
    // that is full screen already only has its mode changed.
    return SDL_SetWindowDisplayMode(window, &mode) == 0 &&
           (fullScreen || SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entry points

HRESULT createDevice(D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters,
                     IDirect3DDevice9** device)
{
    // The steps go from the context to the window to the display mode, and the device is made
    // last, so a failure on the way leaves the caller's pointer null with no device to undo.
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    GlContext* context = GlContext::instance();
    if (context == nullptr) {
        // The reason is copied so that deviceFailure() can give it; a failed attempt at the
        // context is not repeated, so it stays the same for later calls.
        failureText() = GlContext::failure();
        std::fprintf(stderr, "GL device: %s\n", failureText().c_str());
        return D3DERR_NOTAVAILABLE;
    }
    // The window named in the parameters comes before the focus window.
    HWND handle = parameters.hDeviceWindow != nullptr ? parameters.hDeviceWindow : focusWindow;
    SDL_Window* window = nullptr;
    // A null handle or a window of another kind fails the cast and leaves `window` null; the
    // device then draws on the context's hidden window.
    if (const auto* sdl = dynamic_cast<const window::SdlWindow*>(handle)) {
        window = sdl->sdlWindow();
        // On failure useWindow has gone back to the hidden window. Setting `window` to null keeps
        // the device there and makes showOnDisplay a no-op, so creation still succeeds.
        if (!context->useWindow(window)) {
            std::fprintf(stderr, "GL device: the window cannot take the GL context (%s); nothing will show\n",
                         SDL_GetError());
            window = nullptr;
        }
    }
    if (!showOnDisplay(window, parameters)) {
        std::fprintf(stderr, "GL device: no full-screen mode %ux%u (%s)\n", parameters.BackBufferWidth,
                     parameters.BackBufferHeight, SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    *device = new GlDevice(type, behaviourFlags, parameters, window, handle);
    return S_OK;
}

const std::string& deviceFailure() { return failureText(); }

// Answers whether a format works for a use, and is also the gate of createTexture and
// createSurface, so what is announced here and what can be made stay in step. Depth use is looked
// at first, then drawing, then plain textures; the first that applies decides.
HRESULT checkFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    const GlFormat* f = glFormatOf(format);
    if (f == nullptr) {
        return D3DERR_NOTAVAILABLE;
    }
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
        // The format must hold depth, and no volume texture can serve as a depth buffer.
        return f->depth && type != D3DRTYPE_VOLUMETEXTURE ? S_OK : D3DERR_NOTAVAILABLE;
    }
    if ((usage & D3DUSAGE_RENDERTARGET) != 0) {
        // GL draws into these; one-channel 8-bit and 24-bit formats are no Direct3D targets.
        const bool drawable = !f->compressed && !f->depth && f->format != D3DFMT_L8 && f->format != D3DFMT_A8 &&
                              f->format != D3DFMT_R8G8B8;
        return drawable && type != D3DRTYPE_VOLUMETEXTURE ? S_OK : D3DERR_NOTAVAILABLE;
    }
    // Compressed and depth formats are offered for flat and cube textures but not for volumes.
    if (type == D3DRTYPE_VOLUMETEXTURE && (f->compressed || f->depth)) {
        return D3DERR_NOTAVAILABLE;
    }
    return S_OK;
}

HRESULT contextCaps(D3DDEVTYPE type, D3DCAPS9* caps)
{
    // The first question of this kind in a process makes the context, even before a device exists.
    const GlContext* context = GlContext::instance();
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (context == nullptr) {
        return D3DERR_NOTAVAILABLE;
    }
    GLint textureSize = 0;
    GLint volumeSize = 0;
    GLint drawBuffers = 0;
    GLint attributes = 0;
    // These queries ask the current context, so it must exist by now. The structure is overwritten
    // only after them, which leaves the caller's untouched on the failures above.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &volumeSize);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    *caps = D3DCAPS9{};
    caps->DeviceType = type;
    // GL has a single limit for both sides of a flat texture.
    caps->MaxTextureWidth = static_cast<DWORD>(textureSize);
    caps->MaxTextureHeight = static_cast<DWORD>(textureSize);
    caps->MaxVolumeExtent = static_cast<DWORD>(volumeSize);
    caps->MaxAnisotropy = static_cast<DWORD>(context->maxAnisotropy());
    caps->MaxPrimitiveCount = 0xFFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    // Kept to 16, the number of streams the setters accept, and lower if GL has fewer attributes.
    caps->MaxStreams = std::min<DWORD>(16, static_cast<DWORD>(attributes));
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->MaxVertexShaderConst = 256;
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    // Capped at four, the number of target slots the device holds: a GL with eight draw buffers
    // still answers 4.
    caps->NumSimultaneousRTs = std::min<DWORD>(4, static_cast<DWORD>(drawBuffers));
    return S_OK;
}

// Null when the device is null or not one of this kind.
GlDevice* glDevice(IDirect3DDevice9* device) { return dynamic_cast<GlDevice*>(device); }

// GL can hold several error flags at once. The first is returned and the others are thrown away,
// so the next call reports only newer errors; the limit of 32 ends the loop even if GL answers an
// error each time.
std::uint32_t GlDevice::takeGlError()
{
    const GLenum first = glGetError();
    if (first != GL_NO_ERROR) {
        for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
        }
    }
    return first;
}

// ---------------------------------------------------------------------------------------------
// Life

GlDevice::GlDevice(D3DDEVTYPE type, DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters, SDL_Window* window,
                   HWND windowHandle)
    : m_type(type), m_behaviour(behaviourFlags), m_parameters(parameters), m_window(window),
      m_windowHandle(windowHandle), m_windowId(window != nullptr ? SDL_GetWindowID(window) : 0),
      m_vertexConstants(GlShaderCode::kVertexRegisters),
      m_pixelConstants(GlShaderCode::kPixelRegisters)
{
    // Objects made by this device share this record and reach the device through it. It has to
    // exist before the implicit surfaces, which are handed it too.
    m_shared = std::make_shared<GlDeviceShared>();
    m_shared->device = this;
    glGenFramebuffers(1, &m_drawFramebuffer);
    glGenFramebuffers(1, &m_readFramebuffer);
    glGenVertexArrays(1, &m_vertexArray);
    glGenSamplers(static_cast<GLsizei>(kStages), m_samplers);
    m_renderStates = defaultRenderStates(m_parameters.EnableAutoDepthStencil != 0);
    // The surfaces come before the viewport, which takes its size from the first target.
    makeImplicitSurfaces();
    setFullViewport();
    // With no device marked active, activate() cannot return early; it takes the window and sends
    // the state prepared above to GL.
    g_active = nullptr;
    activate();
}

GlDevice::~GlDevice()
{
    if (m_cursor != nullptr) {
        SDL_FreeCursor(m_cursor);
    }
    // The slots let go of their references before the device drops its own on the two implicit
    // surfaces. An object the caller still holds survives this.
    releaseBindings();
    m_programs.clear();
    safeRelease(m_backBuffer);
    safeRelease(m_depthStencil);
    glDeleteSamplers(static_cast<GLsizei>(kStages), m_samplers);
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteFramebuffers(1, &m_readFramebuffer);
    glDeleteFramebuffers(1, &m_drawFramebuffer);
    // A later device could be allocated at the same address, and activate() would then take it for
    // the active one.
    if (g_active == this) {
        g_active = nullptr;
    }
    // A display mode the window held goes with the device; the window may be gone already.
    if (m_window != nullptr && SDL_GetWindowFromID(m_windowId) == m_window &&
        (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(m_window, 0);
    }
    // The window may go before the next device comes.
    if (GlContext* context = GlContext::instance(); context != nullptr && context->window() == m_window) {
        context->useWindow(nullptr);
    }
    // Objects may outlive the device and still hold the shared record; null tells them that the
    // device is gone.
    m_shared->device = nullptr;
}

// Empties the slots without a GL call. GL keeps its texture bindings until bindStageTexture runs
// again, while the target flag makes the next attachTargets redo the framebuffer.
void GlDevice::releaseBindings()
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
    m_targetsChanged = true;
}

// The new object gains its reference before the old one loses its own, so binding the object
// already in the slot cannot destroy it when the slot held the last reference.
void GlDevice::bind(IUnknown*& slot, IUnknown* object)
{
    if (object != nullptr) {
        object->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = object;
}

// Null when the format is unknown or GL could not make the image. `counted` goes to the surface:
// false for the two implicit surfaces, which Reset judges by reference count, true for surfaces
// made for a caller.
GlSurface* GlDevice::makeSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, bool counted)
{
    const GlFormat* f = glFormatOf(format);
    if (f == nullptr) {
        return nullptr;
    }
    auto image = std::make_shared<GlImage>(GlImage::Shape::Flat, *f, width, height, 1, 1, usage, D3DPOOL_DEFAULT);
    if (!image->valid()) {
        return nullptr;
    }
    return new GlSurface(m_shared, std::move(image), 0, 0, counted);
}

void GlDevice::makeImplicitSurfaces()
{
    UINT width = m_parameters.BackBufferWidth;
    UINT height = m_parameters.BackBufferHeight;
    // Only the missing side is filled in: 800 by 0 in a client area 600 high becomes 800 by 600.
    // The minimum of 1 covers a window without area, and storing the result lets Reset report the
    // real size to its caller.
    if (width == 0 || height == 0) {
        // A windowed device without a size takes the window's client area.
        RECT client{0, 0, 1, 1};
        if (m_windowHandle != nullptr) {
            client = m_windowHandle->clientRect();
        }
        width = width != 0 ? width : static_cast<UINT>(std::max(1, client.right - client.left));
        height = height != 0 ? height : static_cast<UINT>(std::max(1, client.bottom - client.top));
        m_parameters.BackBufferWidth = width;
        m_parameters.BackBufferHeight = height;
    }
    const D3DFORMAT format =
        m_parameters.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : m_parameters.BackBufferFormat;
    m_backBuffer = makeSurface(width, height, format, D3DUSAGE_RENDERTARGET, false);
    // A back buffer format GL cannot draw falls back to X8R8G8B8. If that fails too, the slot
    // stays null and Present refuses.
    if (m_backBuffer == nullptr) {
        m_backBuffer = makeSurface(width, height, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, false);
    }
    // The back buffer now has two references, the device's own and the slot's. Reset counts on
    // this: once the slots are empty, more than one means somebody else holds it.
    bind(m_targets[0], m_backBuffer);
    // Without this option the depth slot is left as it was, which is empty both at creation and in
    // Reset after releaseBindings.
    if (m_parameters.EnableAutoDepthStencil != 0) {
        m_depthStencil = makeSurface(width, height, m_parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, false);
        bind(m_depth, m_depthStencil);
    }
    m_targetsChanged = true;
}

void GlDevice::activate()
{
    // The usual case costs one comparison. It is right only as long as other code that moves the
    // context or changes GL state puts back what the active device expects.
    if (g_active == this) {
        return;
    }
    if (GlContext* context = GlContext::instance()) {
        context->useWindow(m_window);
    }
    g_active = this;
    // One context serves all devices, so the state of the previous device is still in it and has
    // to be replaced as a whole.
    applyAllState();
}

// Brings GL to the state stored in the device's members. Targets, attributes and the program are
// only marked or cleared here; the next draw sets them up.
void GlDevice::applyAllState()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFramebuffer);
    glBindVertexArray(m_vertexArray);
    // The fixed point that the cull mode and the two stencil sides are worked out against.
    glFrontFace(GL_CCW);
    // The scissor test stays off between calls; Clear switches it on for its own use and off
    // again.
    glDisable(GL_SCISSOR_TEST);
    // States that share an apply function send the same values several times, which changes
    // nothing, so the order of the map does not matter.
    for (const auto& [state, value] : m_renderStates) {
        (void)value;
        applyRenderState(state);
    }
    for (DWORD stage = 0; stage < kStages; ++stage) {
        applySampler(stage);
        glBindSampler(stage, m_samplers[stage]);
        bindStageTexture(stage);
    }
    applyViewport();
    m_targetsChanged = true;
    // The record of enabled attributes has to match GL, or setUpVertexArrays would leave an old
    // array switched on. Both are brought to "none" here.
    m_enabledAttributes = 0;
    for (GLuint location = 0; location < kAttributeLocations; ++location) {
        glDisableVertexAttribArray(location);
    }
}

// ---------------------------------------------------------------------------------------------
// Device state

DWORD GlDevice::renderState(D3DRENDERSTATETYPE state) const
{
    // A state that is neither among the defaults nor set so far reads as 0.
    const auto found = m_renderStates.find(state);
    return found != m_renderStates.end() ? found->second : 0;
}

// Only values that were set are stored; the rest come from the defaults, so the answer is the same
// whether a default was set or left alone.
DWORD GlDevice::samplerState(DWORD stage, D3DSAMPLERSTATETYPE state) const
{
    const auto found = m_samplerStates.find({stage, state});
    return found != m_samplerStates.end() ? found->second : defaultSamplerState(state);
}

// Sends the stored value to GL, so the caller must have written the map first. States that GL
// takes in one call share a function that reads all of them again, and so setting one of a group
// cannot lose the others.
void GlDevice::applyRenderState(D3DRENDERSTATETYPE state)
{
    const DWORD value = renderState(state);
    switch (state) {
    case rs::ZEnable:
        if (value != 0) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        break;
    case rs::ZFunc:
        glDepthFunc(compareFunction(value));
        break;
    case rs::FillMode:
        // 1 draws points, 2 lines, and any other value fills.
        glPolygonMode(GL_FRONT_AND_BACK, value == 1 ? GL_POINT : (value == 2 ? GL_LINE : GL_FILL));
        break;
    case rs::CullMode:
        // Pictures are drawn upside down, which turns Direct3D's clockwise front faces into GL's
        // counter-clockwise ones: culling counter-clockwise faces culls GL's back faces.
        if (value == kCullNone) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(value == kCullClockwise ? GL_FRONT : GL_BACK);
        }
        break;
    case rs::ZWriteEnable:
    case rs::ColorWriteEnable:
    case rs::ColorWriteEnable1:
    case rs::ColorWriteEnable2:
    case rs::ColorWriteEnable3:
    case rs::StencilWriteMask:
        // Clear and StretchRect open these masks for their own work and call the same function to
        // restore them.
        applyMasks();
        break;
    case rs::AlphaBlendEnable:
    case rs::SrcBlend:
    case rs::DestBlend:
    case rs::BlendOp:
    case rs::BlendFactor:
    case rs::SeparateAlphaBlendEnable:
    case rs::SrcBlendAlpha:
    case rs::DestBlendAlpha:
    case rs::BlendOpAlpha:
        applyBlend();
        break;
    case rs::StencilEnable:
    case rs::StencilFail:
    case rs::StencilZFail:
    case rs::StencilPass:
    case rs::StencilFunc:
    case rs::StencilRef:
    case rs::StencilMask:
    case rs::TwoSidedStencilMode:
    case rs::CcwStencilFail:
    case rs::CcwStencilZFail:
    case rs::CcwStencilPass:
    case rs::CcwStencilFunc:
        applyStencil();
        break;
    case rs::DepthBias:
    case rs::SlopeScaleDepthBias:
        applyDepthBias();
        break;
    default:
        // The alpha test is the pixel shaders' epilogue, set with the program at each draw.
        break;
    }
}

void GlDevice::applyMasks()
{
    // Red, green, blue and alpha in bits 0..3, one mask per render target.
    const D3DRENDERSTATETYPE masks[4] = {rs::ColorWriteEnable, rs::ColorWriteEnable1, rs::ColorWriteEnable2,
                                         rs::ColorWriteEnable3};
    // The value 0x7 writes red, green and blue and keeps the target's alpha.
    for (GLuint target = 0; target < 4; ++target) {
        const DWORD colour = renderState(masks[target]);
        glColorMaski(target, (colour & 1) != 0, (colour & 2) != 0, (colour & 4) != 0, (colour & 8) != 0);
    }
    glDepthMask(renderState(rs::ZWriteEnable) != 0 ? GL_TRUE : GL_FALSE);
    glStencilMask(renderState(rs::StencilWriteMask));
}

// Factors and equations are sent even while blending is off, so switching it on later needs
// nothing more than the stored states.
void GlDevice::applyBlend()
{
    if (renderState(rs::AlphaBlendEnable) != 0) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    const auto colour = blendPair(renderState(rs::SrcBlend), renderState(rs::DestBlend));
    const GLenum colourEquation = blendEquation(renderState(rs::BlendOp));
    // Alpha follows the colour settings unless the separate mode is on; the alpha states are
    // remembered meanwhile but have no effect.
    auto alpha = colour;
    GLenum alphaEquation = colourEquation;
    if (renderState(rs::SeparateAlphaBlendEnable) != 0) {
        alpha = blendPair(renderState(rs::SrcBlendAlpha), renderState(rs::DestBlendAlpha));
        alphaEquation = blendEquation(renderState(rs::BlendOpAlpha));
    }
    glBlendFuncSeparate(colour.first, colour.second, alpha.first, alpha.second);
    glBlendEquationSeparate(colourEquation, alphaEquation);
    // Used only by the two constant-colour factors, 14 and 15 in Direct3D's numbering.
    float factor[4];
    colourOf(renderState(rs::BlendFactor), factor);
    glBlendColor(factor[0], factor[1], factor[2], factor[3]);
}

void GlDevice::applyStencil()
{
    if (renderState(rs::StencilEnable) != 0) {
        glEnable(GL_STENCIL_TEST);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Cut to the eight bits a stencil buffer holds.
    const auto reference = static_cast<GLint>(renderState(rs::StencilRef) & 0xFF);
    const GLuint mask = renderState(rs::StencilMask);
    // Direct3D's clockwise faces are GL's front faces (see the cull mode).
    glStencilFuncSeparate(GL_FRONT, compareFunction(renderState(rs::StencilFunc)), reference, mask);
    glStencilOpSeparate(GL_FRONT, stencilOperation(renderState(rs::StencilFail)),
                        stencilOperation(renderState(rs::StencilZFail)),
                        stencilOperation(renderState(rs::StencilPass)));
    // With the two-sided mode off, back faces get the same function and operations as front faces.
    // Reference and mask are common to both sides in either mode.
    const bool twoSided = renderState(rs::TwoSidedStencilMode) != 0;
    glStencilFuncSeparate(GL_BACK, compareFunction(renderState(twoSided ? rs::CcwStencilFunc : rs::StencilFunc)),
                          reference, mask);
    glStencilOpSeparate(GL_BACK, stencilOperation(renderState(twoSided ? rs::CcwStencilFail : rs::StencilFail)),
                        stencilOperation(renderState(twoSided ? rs::CcwStencilZFail : rs::StencilZFail)),
                        stencilOperation(renderState(twoSided ? rs::CcwStencilPass : rs::StencilPass)));
}

// Both states are float bits. A bias of 0.0001 becomes about 1678 steps, as it is multiplied by 2
// to the 24th; the slope factor has the same meaning in both and passes unchanged.
void GlDevice::applyDepthBias()
{
    const float bias = floatBits(renderState(rs::DepthBias));
    const float slope = floatBits(renderState(rs::SlopeScaleDepthBias));
    // The offset is switched off only when both are zero, since a slope alone also moves the
    // depth.
    if (bias == 0.0f && slope == 0.0f) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        return;
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Direct3D's bias is in depth units; GL's in steps of a 24-bit depth buffer.
    glPolygonOffset(slope, bias * 16777216.0f);
}

// Writes all parameters of the stage's sampler object on each call. The filtering lives in that
// object and not in the texture, so one texture can be bound to two stages with different
// settings.
void GlDevice::applySampler(DWORD stage)
{
    const GLuint sampler = m_samplers[stage];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressMode(samplerState(stage, ss::AddressU))));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressMode(samplerState(stage, ss::AddressV))));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(addressMode(samplerState(stage, ss::AddressW))));
    float border[4];
    colourOf(samplerState(stage, ss::BorderColor), border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    const DWORD magnify = samplerState(stage, ss::MagFilter);
    const DWORD minify = samplerState(stage, ss::MinFilter);
    const DWORD mip = samplerState(stage, ss::MipFilter);
    // Anything but point magnifies smoothly, the anisotropic filter included.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magnify == kFilterPoint ? GL_NEAREST : GL_LINEAR);
    GLint minFilter = minify == kFilterPoint ? GL_NEAREST : GL_LINEAR;
    // Direct3D sets the filter within a level and the one between levels apart, while GL joins
    // them in one value: linear with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST. Without a
    // mip filter only the base level is read.
    if (mip != kFilterNone) {
        if (minify == kFilterPoint) {
            minFilter = mip == kFilterPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
        } else {
            minFilter = mip == kFilterPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
        }
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, floatBits(samplerState(stage, ss::MipMapLodBias)));
    // Direct3D names the largest level that may be used, which is GL's lowest level of detail: 2
    // keeps levels 0 and 1 from being sampled.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(samplerState(stage, ss::MaxMipLevel)));
    const GlContext* context = GlContext::instance();
    // The limit stays at 1 when GL lacks the extension, and then the parameter must not be set, as
    // GL would not know it.
    if (context != nullptr && context->maxAnisotropy() > 1.0f) {
        const bool anisotropic = minify == kFilterAnisotropic || magnify == kFilterAnisotropic;
        // GL refuses values below 1, so a stored 0 is raised. A wish for 16 on hardware that stops
        // at 8 gives 8.
        const float wanted = static_cast<float>(std::max<DWORD>(samplerState(stage, ss::MaxAnisotropy), 1));
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            anisotropic ? std::min(wanted, context->maxAnisotropy()) : 1.0f);
    }
}

void GlDevice::bindStageTexture(DWORD stage)
{
    const GlImage* image = imageOfTexture(dynamic_cast<IDirect3DBaseTexture9*>(m_textures[stage]));
    glActiveTexture(GL_TEXTURE0 + stage);
    // A texture unit has a separate binding for each kind of texture. The two kinds not in use are
    // emptied, and an empty stage clears all three, so no earlier texture remains behind.
    for (const GLenum target : {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D}) {
        const bool mine = image != nullptr && image->target() == target;
        glBindTexture(target, mine ? image->name() : 0);
    }
}

// Changes the stored viewport only; the caller has to send it with applyViewport. The depth range
// becomes 0 to 1, and without a first target the size is 1 by 1.
void GlDevice::setFullViewport()
{
    const GlSurface* target = asSurface(m_targets[0]);
    m_viewport = D3DVIEWPORT9{};
    m_viewport.Width = target != nullptr ? target->width() : 1;
    m_viewport.Height = target != nullptr ? target->height() : 1;
    m_viewport.MaxZ = 1.0f;
}

void GlDevice::applyViewport()
{
    // Drawn upside down, Direct3D's rows from the top are GL's rows from the bottom.
    glViewport(static_cast<GLint>(m_viewport.X), static_cast<GLint>(m_viewport.Y),
               static_cast<GLsizei>(m_viewport.Width), static_cast<GLsizei>(m_viewport.Height));
    // The depth range belongs to Direct3D's viewport but is a separate call in GL.
    glDepthRange(m_viewport.MinZ, m_viewport.MaxZ);
}

bool GlDevice::attachTargets()
{
    // Attaching and checking are costly, so they run only after a change. Until then the last
    // verdict stands, including a failed one.
    if (!m_targetsChanged) {
        return m_targetsComplete;
    }
    m_targetsChanged = false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFramebuffer);
    // Each slot keeps its number, so shader output 2 reaches target 2 even if slot 1 is empty;
    // GL_NONE discards what is written to an empty slot.
    GLenum buffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (GLenum i = 0; i < 4; ++i) {
        const GlSurface* target = asSurface(m_targets[i]);
        if (target != nullptr) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, target->image().faceTarget(target->face()),
                                   target->image().name(), static_cast<GLint>(target->level()));
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        }
    }
    glDrawBuffers(4, buffers);
    // Depth and stencil are both detached first. A format with depth alone is attached at the
    // depth point only, and the stencil of the previous surface would otherwise stay.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (const GlSurface* depth = asSurface(m_depth)) {
        const GLenum attachment = depth->image().format().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, depth->image().faceTarget(depth->face()),
                               depth->image().name(), static_cast<GLint>(depth->level()));
    }
    m_targetsComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return m_targetsComplete;
}

// ---------------------------------------------------------------------------------------------
// Device calls

HRESULT GlDevice::TestCooperativeLevel() { return S_OK; }

// Checks everything that can refuse the reset before it gives up the old surfaces. The order
// matters: the slots are emptied first so that the device's own bindings do not count as
// references held outside.
HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    if (parameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    releaseBindings();
    // As with Direct3D, every default-pool object (the implicit surfaces included) must be gone.
    const bool implicitHeld = (m_backBuffer != nullptr && m_backBuffer->referenceCount() > 1) ||
                              (m_depthStencil != nullptr && m_depthStencil->referenceCount() > 1);
    // The shared count covers default-pool objects made for callers. On refusal the first target
    // and the depth buffer are bound again; the other slots stay empty.
    if (m_shared->liveDefaultPool > 0 || implicitHeld) {
        bind(m_targets[0], m_backBuffer);
        bind(m_depth, m_depthStencil);
        return D3DERR_INVALIDCALL;
    }
    // The display is switched while the old surfaces still exist, so a refused mode leaves the
    // device with its previous back buffer and parameters.
    if (!showOnDisplay(m_window, *parameters)) {
        bind(m_targets[0], m_backBuffer);
        bind(m_depth, m_depthStencil);
        return D3DERR_NOTAVAILABLE;
    }
    m_parameters = *parameters;
    safeRelease(m_backBuffer);
    safeRelease(m_depthStencil);
    // Runs on the new parameters and fills in a missing size, which the caller then gets back
    // through the same structure.
    makeImplicitSurfaces();
    *parameters = m_parameters;
    m_renderStates = defaultRenderStates(m_parameters.EnableAutoDepthStencil != 0);
    m_samplerStates.clear();
    // 0 means ordinary vertex data, so no stream is left advancing by instance.
    for (auto& frequency : m_streamFrequencies) {
        frequency = 0;
    }
    setFullViewport();
    m_inScene = false;
    // activate() would do nothing here, as the device is already the active one, so the new state
    // is sent directly.
    applyAllState();
    return S_OK;
}

// Copies the back buffer to the window and swaps. The rectangles, the other window and the region
// are not used: it is always the whole picture, stretched to the window's drawable size.
HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*)
{
    activate();
    GlContext* context = GlContext::instance();
    const GlSurface* back = asSurface(m_backBuffer);
    if (context == nullptr || back == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    int width = 0;
    int height = 0;
    context->drawableSize(&width, &height);
    // The second framebuffer serves for reading, so the attachments of the drawing one stay as
    // they are.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back->image().name(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const auto sourceWidth = static_cast<GLint>(back->width());
    const auto sourceHeight = static_cast<GLint>(back->height());
    // Equal sizes copy pixel for pixel; only a real change of size needs smoothing.
    const GLenum filter = sourceWidth == width && sourceHeight == height ? GL_NEAREST : GL_LINEAR;
    glDisable(GL_SCISSOR_TEST);
    // The back buffer's top row is its first; the window's first row is its bottom.
    glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, height, width, 0, GL_COLOR_BUFFER_BIT, filter);
    context->swap();
    // attachTargets returns early when no target changed and does not bind again, so the next draw
    // would otherwise go to the window.
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFramebuffer);
    return S_OK;
}

std::vector<std::uint8_t> GlDevice::windowPicture(int* width, int* height)
{
    activate();
    int w = 0;
    int h = 0;
    if (GlContext* context = GlContext::instance()) {
        context->drawableSize(&w, &h);
    }
    // Four bytes per pixel, without padding between rows. If no context can be had, both sizes
    // stay 0 and the picture is empty.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    // Puts the device's framebuffer back for reading and drawing, which the draw path expects to
    // find bound.
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFramebuffer);
    // GL gives the bottom row first.
    const std::size_t pitch = static_cast<std::size_t>(w) * 4;
    // Swaps rows from the outside in and stops at the middle: with five rows, 0 and 4 change
    // places, then 1 and 3, and row 2 stays.
    for (int y = 0; y < h / 2; ++y) {
        std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(pitch * static_cast<std::size_t>(y)),
                         rows.begin() + static_cast<std::ptrdiff_t>(pitch * static_cast<std::size_t>(y + 1)),
                         rows.begin() + static_cast<std::ptrdiff_t>(pitch * static_cast<std::size_t>(h - 1 - y)));
    }
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    return rows;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    return contextCaps(m_type, caps);
}

HRESULT GlDevice::EvictManagedResources() { return S_OK; }

// Makes a window-system cursor from a surface's pixels. The surface has to be one of this device's
// kind in one of two 32-bit formats, with the hot spot inside it; a null surface fails the first
// test.
HRESULT GlDevice::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface)
{
    auto* image = dynamic_cast<GlSurface*>(surface);
    D3DSURFACE_DESC desc;
    if (image == nullptr || FAILED(image->GetDesc(&desc)) ||
        (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) || hotX >= desc.Width ||
        hotY >= desc.Height) {
        return D3DERR_INVALIDCALL;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(image->LockRect(&locked, nullptr, D3DLOCK_READONLY)) || locked.pBits == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // ARGB words, opaque for a format without alpha.
    const std::uint32_t opaque = desc.Format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        // Rows are copied one at a time because the surface's pitch may be larger than the width
        // times four, while `pixels` is packed.
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
        std::memcpy(&pixels[static_cast<std::size_t>(y) * desc.Width], row, static_cast<std::size_t>(desc.Width) * 4);
        for (UINT x = 0; x < desc.Width; ++x) {
            pixels[static_cast<std::size_t>(y) * desc.Width + x] |= opaque;
        }
    }
    image->UnlockRect();

    // SDL's surface uses the memory of `pixels` without copying it, so the vector has to live
    // until the picture is freed below.
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(desc.Width), static_cast<int>(desc.Height),
                                           32, static_cast<int>(desc.Width * 4), SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor =
        picture != nullptr ? SDL_CreateColorCursor(picture, static_cast<int>(hotX), static_cast<int>(hotY)) : nullptr;
    // SDL accepts null here, so a picture that could not be made needs no test of its own.
    SDL_FreeSurface(picture);
    if (cursor == nullptr) {
        // A video driver without a mouse pointer (the display-less one) shows no cursor.
        return S_OK;
    }
    // The new cursor is shown before the old one is freed, so the one in use is not taken away.
    SDL_SetCursor(cursor);
    if (m_cursor != nullptr) {
        SDL_FreeCursor(m_cursor);
    }
    m_cursor = cursor;
    return S_OK;
}

// Returns the state before the call and stores the new one; SDL is not called.
BOOL GlDevice::ShowCursor(BOOL show)
{
    const BOOL previous = m_cursorShown;
    m_cursorShown = show;
    return previous;
}

// The cursor is the window system's pointer, which stands where the pointer is already.
void GlDevice::SetCursorPosition(int, int, DWORD) {}

// Scenes cannot nest. The flag has no GL counterpart; it is what the two draw calls ask for before
// they do anything, while Clear works outside a scene too.
HRESULT GlDevice::BeginScene()
{
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = true;
    return S_OK;
}

HRESULT GlDevice::EndScene()
{
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    return S_OK;
}

// Clears colour, depth and stencil within the viewport. All refusals come before the first change
// to GL's masks, so a refused call leaves nothing to restore.
HRESULT GlDevice::Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    activate();
    const GlSurface* depth = asSurface(m_depth);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && depth == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // `depth` is not null here, since a request for stencil without a depth surface was refused
    // above.
    if ((flags & D3DCLEAR_STENCIL) != 0 && !depth->image().format().stencil) {
        return D3DERR_INVALIDCALL;
    }
    if (!attachTargets()) {
        return D3DERR_INVALIDCALL;
    }
    // Collects the chosen buffers, so one glClear per rectangle handles them together.
    GLbitfield bits = 0;
    if ((flags & D3DCLEAR_TARGET) != 0) {
        float rgba[4];
        colourOf(colour, rgba);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_ZBUFFER) != 0) {
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) != 0) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // No flags, no work: this is a success, and the masks are not touched.
    if (bits == 0) {
        return S_OK;
    }
    // The whole viewport (or the given rectangles within it) whatever the write masks say.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glEnable(GL_SCISSOR_TEST);
    // Worked out in 64 bits so that position plus size cannot wrap around.
    const auto left = static_cast<std::int64_t>(m_viewport.X);
    const auto top = static_cast<std::int64_t>(m_viewport.Y);
    const std::int64_t right = left + m_viewport.Width;
    const std::int64_t bottom = top + m_viewport.Height;
    // An area that is empty after cutting is skipped, since GL refuses a negative scissor size.
    const auto clearArea = [bits](std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
        if (x2 > x1 && y2 > y1) {
            glScissor(static_cast<GLint>(x1), static_cast<GLint>(y1), static_cast<GLsizei>(x2 - x1),
                      static_cast<GLsizei>(y2 - y1));
            glClear(bits);
        }
    };
    if (count == 0 || rects == nullptr) {
        clearArea(left, top, right, bottom);
    } else {
        // Rectangles as x1, y1, x2, y2 (32-bit each), cut to the viewport.
        const auto* values = static_cast<const std::uint8_t*>(rects);
        // A rectangle from 50,50 to 150,150 in a viewport that starts at 100,100 clears only
        // 100,100 to 150,150. One that lies wholly outside leaves nothing to clear, and the call
        // still succeeds.
        for (DWORD i = 0; i < count; ++i) {
            std::int32_t r[4];
            std::memcpy(r, values + static_cast<std::size_t>(i) * sizeof r, sizeof r);
            clearArea(std::max<std::int64_t>(r[0], left), std::max<std::int64_t>(r[1], top),
                      std::min<std::int64_t>(r[2], right), std::min<std::int64_t>(r[3], bottom));
        }
    }
    // Undoes the temporary state: the scissor test is off between calls, and the write masks come
    // from the render states again.
    glDisable(GL_SCISSOR_TEST);
    applyMasks();
    return S_OK;
}

HRESULT GlDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    // Slots 1 to 3 can be emptied with null, but the first must hold a surface, because the
    // viewport takes its size from it. A surface of another device type fails the cast.
    if (index >= 4 || (index == 0 && surface == nullptr) || (surface != nullptr && asSurface(surface) == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    if (surface != nullptr && asSurface(surface)->image().format().depth) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    bind(m_targets[index], surface);
    // Only the slot changes now. Several targets can be set in a row, and the framebuffer is
    // rebuilt once, at the next draw or clear.
    m_targetsChanged = true;
    if (index == 0) {
        // As with Direct3D, a new first target gets a viewport over all of it.
        setFullViewport();
        applyViewport();
    }
    return S_OK;
}

// The caller receives a reference of its own and must release it. The cast back from IUnknown
// holds because SetRenderTarget and the implicit surfaces put nothing but surfaces in these slots.
HRESULT GlDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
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

// There is one swap chain with one back buffer, so other numbers are refused. The reference given
// out counts against a later Reset until it is released.
HRESULT GlDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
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

// Copies and scales colour between two surfaces by a blit. It borrows the drawing framebuffer for
// the destination, which is why the device's own targets have to be attached again afterwards.
HRESULT GlDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    const GlSurface* from = asSurface(source);
    const GlSurface* to = asSurface(dest);
    // Source and destination must be different surfaces without depth, and the destination's image
    // must be one that can be drawn into.
    if (from == nullptr || to == nullptr || from == to || from->image().format().depth ||
        to->image().format().depth || !to->image().drawnInto()) {
        return D3DERR_INVALIDCALL;
    }
    const auto area = [](const RECT* rect, const GlSurface& surface, RECT* out) {
        *out = rect != nullptr ? *rect
                               : RECT{0, 0, static_cast<std::int32_t>(surface.width()),
                                      static_cast<std::int32_t>(surface.height())};
        // Refuses empty, reversed and overhanging rectangles; the blit therefore gets no mirrored
        // or partly outside area.
        return out->left >= 0 && out->top >= 0 && out->left < out->right && out->top < out->bottom &&
               out->right <= static_cast<std::int32_t>(surface.width()) &&
               out->bottom <= static_cast<std::int32_t>(surface.height());
    };
    RECT read{};
    RECT write{};
    if (!area(sourceRect, *from, &read) || !area(destRect, *to, &write)) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    // Both images keep Direct3D's top row as their first, so the rectangles carry over as they are.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, from->image().faceTarget(from->face()),
                           from->image().name(), static_cast<GLint>(from->level()));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
    // The device's other targets and its depth buffer may have other sizes or formats than the
    // destination and are taken off before it is attached.
    for (GLenum i = 0; i < 4; ++i) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    }
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, to->image().faceTarget(to->face()),
                           to->image().name(), static_cast<GLint>(to->level()));
    const GLenum first = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &first);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Every filter but linear copies the nearest pixel.
    glBlitFramebuffer(read.left, read.top, read.right, read.bottom, write.left, write.top, write.right, write.bottom,
                      GL_COLOR_BUFFER_BIT, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // Takes the source off again, so that the framebuffer does not keep its texture in use after
    // the surface is gone.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFramebuffer);
    applyMasks();
    // The draw framebuffer gets the device's own targets again before the next draw.
    m_targetsChanged = true;
    return S_OK;
}

HRESULT GlDevice::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    // Null is allowed and means drawing without depth; anything else has to be a surface of this
    // device's kind with a depth format.
    if (surface != nullptr && (asSurface(surface) == nullptr || !asSurface(surface)->image().format().depth)) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    bind(m_depth, surface);
    m_targetsChanged = true;
    return S_OK;
}

// Adds a reference for the caller, like GetRenderTarget, and answers D3DERR_NOTAVAILABLE with a
// null pointer when no depth surface is bound.
HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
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

// Taken as given, without cutting it to the target. Setting a new first target replaces it.
HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    m_viewport = *viewport;
    applyViewport();
    return S_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // While a state block is open the call is only stored. Neither the map nor GL changes, so the
    // device keeps drawing with the old value until the block is applied.
    if (m_recording) {
        m_recording->push_back([state, value](IDirect3DDevice9* device) { device->SetRenderState(state, value); });
        return S_OK;
    }
    activate();
    m_renderStates[state] = value;
    // Reads the value back from the map, so the map must be written first.
    applyRenderState(state);
    return S_OK;
}

HRESULT GlDevice::SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD value)
{
    // Stored before the stage is checked; the check happens when the stored call runs again on a
    // device.
    if (m_recording) {
        m_recording->push_back(
            [stage, state, value](IDirect3DDevice9* device) { device->SetSamplerState(stage, state, value); });
        return S_OK;
    }
    if (stage >= kStages) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    m_samplerStates[{stage, state}] = value;
    applySampler(stage);
    return S_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= kStages) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    // The slot holds a reference, so the texture outlives a release by the caller. Null empties
    // the stage.
    bind(m_textures[stage], texture);
    bindStageTexture(stage);
    return S_OK;
}

// Accepted without effect: the layout of the vertices comes from the vertex declaration alone.
HRESULT GlDevice::SetFVF(DWORD) { return S_OK; }

HRESULT GlDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    // No activate() is needed for this and the other slots read by the draw calls, as nothing
    // reaches GL before then.
    bind(m_declaration, declaration);
    return S_OK;
}

// Offset and stride are kept beside the buffer and read by setUpVertexArrays at each draw, so a
// change in any of them needs no further marking.
HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream >= 16) {
        return D3DERR_INVALIDCALL;
    }
    bind(m_streams[stream], buffer);
    m_streamOffsets[stream] = offset;
    m_streamStrides[stream] = stride;
    return S_OK;
}

HRESULT GlDevice::SetStreamSourceFreq(UINT stream, UINT setting)
{
    if (stream >= 16) {
        return D3DERR_INVALIDCALL;
    }
    // Kept as given, type bits and count together; the draw calls take them apart.
    m_streamFrequencies[stream] = setting;
    return S_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    bind(m_indices, buffer);
    return S_OK;
}

HRESULT GlDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    bind(m_vertexShader, shader);
    return S_OK;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    bind(m_pixelShader, shader);
    return S_OK;
}

// The store refuses a range by answering false. Accepted values go to GL with the program at the
// next draw, so setting them costs no GL call here.
HRESULT GlDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    return m_vertexConstants.write(start, data, count) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT GlDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    return m_pixelConstants.write(start, data, count) ? S_OK : D3DERR_INVALIDCALL;
}

// Drops each linked program in which the shader takes part, as vertex or as pixel shader. One
// shader may be in several, once for each partner it was drawn with.
void GlDevice::forgetShader(std::uint64_t serial)
{
    std::erase_if(m_programs, [serial](const auto& entry) {
        return entry.first.first == serial || entry.first.second == serial;
    });
}

// Finds or links the program for the two bound shaders. Null when one is missing, of a foreign
// kind or in the wrong slot, or when linking failed.
GlProgram* GlDevice::boundProgram()
{
    auto* vertex = dynamic_cast<GlShaderBody*>(m_vertexShader);
    auto* pixel = dynamic_cast<GlShaderBody*>(m_pixelShader);
    if (vertex == nullptr || pixel == nullptr || !vertex->code().vertex || pixel->code().vertex) {
        return nullptr;
    }
    // Keyed by serial and not by address, so a new shader in the memory of an old one is not
    // mistaken for it. A program that failed to link stays in the map and is not tried again at
    // each draw.
    auto& program = m_programs[{vertex->serial(), pixel->serial()}];
    if (!program) {
        program = std::make_unique<GlProgram>(vertex->glShader(), vertex->code(), pixel->glShader(), pixel->code());
    }
    return program->valid() ? program.get() : nullptr;
}

bool GlDevice::useProgram()
{
    GlProgram* program = boundProgram();
    if (program == nullptr) {
        return false;
    }
    glUseProgram(program->name());
    // GL's core profile has no alpha test, so the function goes to the program. With the test off
    // it is given the function that passes everything, whatever AlphaFunc says.
    const DWORD function =
        renderState(rs::AlphaTestEnable) != 0 ? renderState(rs::AlphaFunc) : GlProgram::kAlwaysPasses;
    program->update(m_vertexConstants, m_pixelConstants, function, renderState(rs::AlphaRef) & 0xFF);
    return true;
}

void GlDevice::setUpVertexArrays()
{
    // One bit for each location filled so far. It also catches repeats: when two elements lead to
    // the same location the first one wins.
    std::uint32_t used = 0;
    if (const auto* declaration = dynamic_cast<const GlDeclaration*>(m_declaration)) {
        for (const D3DVERTEXELEMENT9& element : declaration->elements()) {
            AttributeType type{};
            const int location = attributeLocation(element.Usage, element.UsageIndex);
            // The order of the tests matters: the location must not be negative before it is used
            // as a shift. The type is looked up last and filled in for the elements that pass.
            if (isDeclEnd(element) || element.Stream >= 16 || location < 0 || (used & (1u << location)) != 0 ||
                !attributeType(element.Type, &type)) {
                continue;
            }
            const GlBufferStore* store = storeOfBuffer(m_streams[element.Stream]);
            // A buffer without a GL name lives in memory only and cannot feed an attribute; its
            // location ends up disabled, as for an empty stream.
            if (store == nullptr || store->name() == 0) {
                continue;
            }
            const auto at = static_cast<GLuint>(location);
            // glVertexAttribPointer takes its data from the buffer bound at that moment, so each
            // element binds its own first.
            glBindBuffer(GL_ARRAY_BUFFER, store->name());
            const std::uintptr_t offset = static_cast<std::uintptr_t>(m_streamOffsets[element.Stream]) + element.Offset;
            glVertexAttribPointer(at, type.size, type.type, type.normalized,
                                  static_cast<GLsizei>(m_streamStrides[element.Stream]),
                                  reinterpret_cast<const void*>(offset));
            // Instance data advances once every that many instances; other streams every vertex.
            const UINT frequency = m_streamFrequencies[element.Stream];
            // 0x80000001 moves on after each instance and 0x80000004 after every fourth. A count
            // of 0 is raised to 1, because 0 would mean once per vertex to GL.
            glVertexAttribDivisor(at, (frequency & kInstanceData) != 0 ? std::max<UINT>(frequency & 0x3FFFFFFFu, 1) : 0);
            glEnableVertexAttribArray(at);
            used |= 1u << location;
        }
    }
    // Switches off what an earlier draw enabled and this one does not use. With locations 0, 1 and
    // 3 enabled before and 0 and 1 used now, only 3 is disabled.
    for (GLuint location = 0; location < kAttributeLocations; ++location) {
        if ((m_enabledAttributes & ~used & (1u << location)) != 0) {
            glDisableVertexAttribArray(location);
        }
    }
    m_enabledAttributes = used;
}

// Brings GL up to date in steps: window and state, targets, vertex arrays, program. Only then does
// it draw.
HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    if (!attachTargets()) {
        return D3DERR_INVALIDCALL;
    }
    setUpVertexArrays();
    // Without a usable program nothing is drawn, yet the call succeeds.
    if (!useProgram()) {
        return S_OK;
    }
    const auto [mode, count] = primitives(type, primitiveCount);
    glDrawArrays(mode, static_cast<GLint>(startVertex), count);
    return S_OK;
}

// The range of vertices the caller announces is not used. The base vertex is added by GL to each
// index, so it needs no change to the vertex arrays.
HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, UINT, UINT, UINT startIndex,
                                       UINT primitiveCount)
{
    const auto* indices = dynamic_cast<const GlIndexBuffer*>(m_indices);
    if (!m_inScene || indices == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    activate();
    if (!attachTargets()) {
        return D3DERR_INVALIDCALL;
    }
    setUpVertexArrays();
    // The element buffer binding belongs to the vertex array object, so it is made while the
    // device's own is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->store().name());
    if (!useProgram()) {
        return S_OK;
    }
    const auto [mode, count] = primitives(type, primitiveCount);
    const GLenum indexType = indices->indexBytes() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // GL wants the start in bytes: index 6 lies at byte 12 with 16-bit indices and at byte 24 with
    // 32-bit ones.
    const auto* first = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(startIndex) * indices->indexBytes());
    const UINT frequency = m_streamFrequencies[0];
    // Stream 0 carries the number of instances: 0x40000005 draws five. A count of 0 is raised to 1
    // so that something is drawn.
    if ((frequency & kIndexedData) != 0) {
        const auto instances = static_cast<GLsizei>(std::max<UINT>(frequency & 0x3FFFFFFFu, 1));
        glDrawElementsInstancedBaseVertex(mode, count, indexType, first, instances, baseVertex);
    } else {
        glDrawElementsBaseVertex(mode, count, indexType, first, baseVertex);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Objects

HRESULT GlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** declaration)
{
    if (elements == nullptr || declaration == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<D3DVERTEXELEMENT9> list;
    // Copies up to and including the end mark. The limit is tested before the element is read, so
    // a list without an end mark is refused after MAXD3DDECLLENGTH elements.
    for (UINT i = 0;; ++i) {
        if (i == MAXD3DDECLLENGTH) {
            *declaration = nullptr;
            return D3DERR_INVALIDCALL;
        }
        list.push_back(elements[i]);
        if (isDeclEnd(elements[i])) {
            break;
        }
    }
    *declaration = new GlDeclaration(m_shared, std::move(list));
    return S_OK;
}

namespace {

template <class Interface>
HRESULT createShader(const std::shared_ptr<GlDeviceShared>& shared, const DWORD* function, Interface** shader)
{
    // Success means that the object was made. Whether it works together with another shader shows
    // only when boundProgram links the two.
    if (function == nullptr || shader == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *shader = new GlShader<Interface>(shared, shaderTokens(function));
    return S_OK;
}

// A new texture over a new image, or D3DERR_INVALIDCALL when the format, usage, pool or size is
// not one GL takes.
template <class Texture, class Interface>
HRESULT createTexture(const std::shared_ptr<GlDeviceShared>& shared, GlImage::Shape shape, UINT width, UINT height,
                      UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, Interface** texture)
{
    // Common to the three kinds of texture: the shape selects the Direct3D type the format is
    // checked against, and the template parameter the object that is made.
    if (texture == nullptr || width == 0 || height == 0 || depth == 0) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    const D3DRESOURCETYPE type = shape == GlImage::Shape::Volume ? D3DRTYPE_VOLUMETEXTURE
                                 : shape == GlImage::Shape::Cube ? D3DRTYPE_CUBETEXTURE
                                                                 : D3DRTYPE_TEXTURE;
    const GlFormat* f = glFormatOf(format);
    // Drawable textures must be in the default pool, and a depth format is accepted only together
    // with the depth usage.
    const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    if (f == nullptr || FAILED(checkFormat(usage, type, format)) ||
        (f->depth && (usage & D3DUSAGE_DEPTHSTENCIL) == 0) || (target && pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    // 0 asks for the full chain, and a longer request is cut to it: 12 levels on a chain of 9 give
    // 9.
    const UINT full = fullLevelCount(width, height, depth);
    levels = levels == 0 ? full : std::min(levels, full);
    auto image = std::make_shared<GlImage>(shape, *f, width, height, depth, levels, usage, pool);
    if (!image->valid()) {
        return D3DERR_INVALIDCALL;
    }
    *texture = new Texture(shared, std::move(image));
    return S_OK;
}

} // namespace

HRESULT GlDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    // The interface type is taken from the output pointer, which makes this one template serve
    // both kinds of shader.
    return createShader(m_shared, function, shader);
}

HRESULT GlDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    return createShader(m_shared, function, shader);
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, void*)
{
    return createTexture<GlTexture>(m_shared, GlImage::Shape::Flat, width, height, 1, levels, usage, format, pool,
                                    texture);
}

HRESULT GlDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture9** texture, void*)
{
    // A cube's faces are square, so the edge serves as width and height.
    return createTexture<GlCubeTexture>(m_shared, GlImage::Shape::Cube, edge, edge, 1, levels, usage, format, pool,
                                        texture);
}

HRESULT GlDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DVolumeTexture9** texture, void*)
{
    return createTexture<GlVolumeTexture>(m_shared, GlImage::Shape::Volume, width, height, depth, levels, usage,
                                          format, pool, texture);
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, void*)
{
    // An empty buffer is refused, so the buffers made here have at least one byte.
    if (buffer == nullptr || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new GlVertexBuffer(m_shared, length, usage, fvf, pool);
    return S_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, void*)
{
    // The two formats stand for 16-bit and 32-bit indices; the draw call's index size depends on
    // there being no third.
    if (buffer == nullptr || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new GlIndexBuffer(m_shared, length, usage, format, pool);
    return S_OK;
}

// The multisample type, its quality and the lockable flag are ignored: the surface has one sample
// per pixel.
HRESULT GlDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                     IDirect3DSurface9** surface, void*)
{
    return createSurface(width, height, format, D3DUSAGE_RENDERTARGET, surface);
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                            BOOL, IDirect3DSurface9** surface, void*)
{
    return createSurface(width, height, format, D3DUSAGE_DEPTHSTENCIL, surface);
}

HRESULT GlDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, void*)
{
    const GlFormat* f = glFormatOf(format);
    // The managed pool is refused for plain surfaces. The other pools are passed on to the image
    // together with a usage of 0.
    if (surface == nullptr || width == 0 || height == 0 || f == nullptr || pool == D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL;
    }
    auto image = std::make_shared<GlImage>(GlImage::Shape::Flat, *f, width, height, 1, 1, 0, pool);
    if (!image->valid()) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new GlSurface(m_shared, std::move(image), 0, 0, true);
    return S_OK;
}

HRESULT GlDevice::createSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, IDirect3DSurface9** surface)
{
    // Tests the format for the asked usage before an image is made, so a depth format cannot
    // become a render target or the reverse.
    if (surface == nullptr || width == 0 || height == 0 || FAILED(checkFormat(usage, D3DRTYPE_SURFACE, format))) {
        return D3DERR_INVALIDCALL;
    }
    *surface = makeSurface(width, height, format, usage, true);
    // The caller's pointer is already null if the image could not be made.
    return *surface != nullptr ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT GlDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    // Occlusion is the one kind offered. Others clear the caller's pointer, if there is one, and
    // answer that they are not available.
    if (type != D3DQUERYTYPE_OCCLUSION) {
        if (query != nullptr) {
            *query = nullptr;
        }
        return D3DERR_NOTAVAILABLE;
    }
    if (query == nullptr) {
        return S_OK; // a support check
    }
    activate();
    *query = new GlQuery();
    return S_OK;
}

// Opens a list of calls, one at a time. SetRenderState and SetSamplerState add to it while it is
// open; the other setters still act at once.
HRESULT GlDevice::BeginStateBlock()
{
    if (m_recording) {
        return D3DERR_INVALIDCALL;
    }
    m_recording = std::make_unique<std::vector<std::function<void(IDirect3DDevice9*)>>>();
    return S_OK;
}

HRESULT GlDevice::EndStateBlock(IDirect3DStateBlock9** block)
{
    // A null block pointer is refused without closing the recording, so the caller can end it with
    // a second call.
    if (!m_recording || block == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Moving the pointer out leaves m_recording null, which ends the recording: from here on the
    // setters act directly again. The list itself then passes to the block.
    auto calls = std::move(m_recording);
    *block = new GlStateBlock(m_shared, std::move(*calls));
    return S_OK;
}

} // namespace gl
