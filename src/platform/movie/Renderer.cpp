/*
 * Draws a movie's flat and textured quads through Direct3D 9, each as the same unit-square strip
 * that the vertex shader stretches into place from constants. The order is bind, then for each
 * frame beginFrame, beginMovie with the viewport, the draws and endFrame; draws outside a frame or
 * with an empty viewport do nothing. The texture last bound is remembered across draws, and it
 * also tells which of the two pixel shaders is set. Textures made by the image source are kept by
 * name until unbind or a new source drops them.
 */
#include "platform/movie/Renderer.h"

#include "platform/render/D3dxShader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace movie {

namespace {

// Each vertex is a corner of the unit square. g_corner holds the origin and the first edge, g_edge
// the second edge and the viewport's size, all in pixels. An origin (100, 50) with edges (200, 0)
// and (0, 40) gives the corners (100, 50), (300, 50), (100, 90) and (300, 90). The last step maps
// pixels to clip space with y turned over: in a 1920 by 1200 viewport the pixel (480, 300) becomes
// (-0.5, 0.5).
constexpr const char* kVertexShader = R"(
float4 g_corner;
float4 g_edge;
float4 g_uv;
struct VertexOut { float4 position : SV_Position; float2 uv : TEXCOORD0; };
VertexOut std_VS(float2 along : POSITION)
{
    float2 p = g_corner.xy + along.x * g_corner.zw + along.y * g_edge.xy;
    VertexOut output;
    output.position = float4(p.x / g_edge.z * 2.0 - 1.0, 1.0 - p.y / g_edge.w * 2.0, 0.0, 1.0);
    output.uv = g_uv.xy + along * g_uv.zw;
    return output;
}
)";

constexpr const char* kPixelShader = R"(
float4 g_colour;
float4 std_PS(float4 position : SV_Position) : COLOR0 { return g_colour; }
)";

// g_mode.x chooses what the texture gives. At 0 its colour and alpha are multiplied by the quad's;
// at 1 its colour is replaced by white and just its alpha counts, so a texel alpha of 0.5 under a
// quad alpha of 0.8 draws the quad's colour at 0.4.
constexpr const char* kTexturedShader = R"(
float4 g_colour;
float4 g_mode;
sampler2D g_map;
float4 std_PS(float4 position : SV_Position, float2 uv : TEXCOORD0) : COLOR0
{
    float4 t = tex2D(g_map, uv);
    float4 shown = lerp(t, float4(1.0, 1.0, 1.0, t.a), g_mode.x);
    return shown * g_colour;
}
)";

// Sampler states of stage 0: clamped, filtered linearly.
constexpr D3DSAMPLERSTATETYPE kAddressU = 1;
constexpr D3DSAMPLERSTATETYPE kAddressV = 2;
constexpr D3DSAMPLERSTATETYPE kMagFilter = 5;
constexpr D3DSAMPLERSTATETYPE kMinFilter = 6;
constexpr DWORD kAddressClamp = 3;
constexpr DWORD kAddressWrap = 1;
constexpr DWORD kFilterLinear = 2;
constexpr DWORD kFilterPoint = 1;

// Render states the GUI sets, and what it leaves behind (the device's defaults).
constexpr D3DRENDERSTATETYPE kZEnable = 7;
constexpr D3DRENDERSTATETYPE kZWriteEnable = 14;
constexpr D3DRENDERSTATETYPE kAlphaTestEnable = 15;
constexpr D3DRENDERSTATETYPE kSrcBlend = 19;
constexpr D3DRENDERSTATETYPE kDestBlend = 20;
constexpr D3DRENDERSTATETYPE kCullMode = 22;
constexpr D3DRENDERSTATETYPE kAlphaBlendEnable = 27;
constexpr DWORD kBlendOne = 2;
constexpr DWORD kBlendZero = 1;
constexpr DWORD kBlendSrcAlpha = 5;
constexpr DWORD kBlendInvSrcAlpha = 6;
constexpr DWORD kCullNone = 1;
constexpr DWORD kCullCounterClockwise = 3;

// The corners of the unit square as a strip: (0, 0), (1, 0), (0, 1), (1, 1).
constexpr float kCorners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

// A shader's byte code with the registers its constants were given. The code and registers mean
// something only when made is true.
struct Compiled {
    std::vector<std::uint8_t> code;
    UINT first = 0;  // register of the first constant
    UINT second = 1; // register of the second one
    UINT third = 2;  // and of the third (the vertex shader's texture part)
    bool made = false;
};

// Walks the top-level constants by index until the table returns no handle, as the compiler is
// free to place or drop constants. The fallback is the register expected from the order of
// declaration.
UINT registerOf(ID3DXConstantTable* table, std::string_view name, UINT fallback)
{
    if (table == nullptr) {
        return fallback;
    }
    for (UINT i = 0;; ++i) {
        const D3DXHANDLE handle = table->GetConstant(nullptr, i);
        if (handle == nullptr) {
            return fallback;
        }
        D3DXCONSTANT_DESC desc;
        // Goes in as the room for descriptions and comes back as the number written, so it is set
        // anew for each constant.
        UINT count = 1;
        if (SUCCEEDED(table->GetConstantDesc(handle, &desc, &count)) && count == 1 && desc.Name != nullptr &&
            name == desc.Name) {
            return desc.RegisterIndex;
        }
    }
}

// Compiles one entry point and looks up the registers of up to three named constants. A name
// passed as null gets register 0, which the users of that shader must not rely on. On failure the
// result comes back with made false.
Compiled compile(const char* source, const char* entry, const char* profile, const char* first, const char* second,
                 const char* third = nullptr)
{
    Compiled result;
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    if (SUCCEEDED(D3DXCompileShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, entry, profile,
                                    0, &code, nullptr, &table)) &&
        code != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(code->GetBufferPointer());
        // Copied, because the buffer that owns the bytes is released below.
        result.code.assign(bytes, bytes + code->GetBufferSize());
        result.first = registerOf(table, first, 0);
        result.second = second != nullptr ? registerOf(table, second, 1) : 0;
        result.third = third != nullptr ? registerOf(table, third, 2) : 0;
        result.made = true;
    }
    safeRelease(code);
    safeRelease(table);
    return result;
}

// Compiled once for the process: every renderer uses the same code.
const Compiled& vertexCode()
{
    // The static keeps the first result for the whole process, a failed one included, so compiling
    // is not tried again.
    static const Compiled compiled = compile(kVertexShader, "std_VS", "vs_2_0", "g_corner", "g_edge", "g_uv");
    return compiled;
}

const Compiled& pixelCode()
{
    static const Compiled compiled = compile(kPixelShader, "std_PS", "ps_2_0", "g_colour", nullptr);
    return compiled;
}

const Compiled& texturedCode()
{
    static const Compiled compiled = compile(kTexturedShader, "std_PS", "ps_2_0", "g_colour", "g_mode");
    return compiled;
}

} // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() { unbind(); }

// Drops what an earlier device left, then makes every device object anew. False leaves the
// renderer unbound; a null device is a plain way to unbind.
bool Renderer::bind(IDirect3DDevice9* device)
{
    unbind();
    if (device == nullptr) {
        return false;
    }
    const Compiled& vertex = vertexCode();
    const Compiled& pixel = pixelCode();
    const Compiled& textured = texturedCode();
    if (!vertex.made || !pixel.made || !textured.made) {
        return false;
    }
    // One element of two floats at offset 0, the corner that the shader reads as POSITION. It must
    // agree with kCorners and with the stride set in beginFrame.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, 0, 0}, D3DDECL_END()};
    void* data = nullptr;
    // The chain stops at the first failure, so the lock is tried only once the buffer exists. The
    // managed pool lets the corners survive a device reset without being filled again.
    const bool made =
        SUCCEEDED(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vertex.code.data()), &m_vertexShader)) &&
        SUCCEEDED(device->CreatePixelShader(reinterpret_cast<const DWORD*>(pixel.code.data()), &m_pixelShader)) &&
        SUCCEEDED(
            device->CreatePixelShader(reinterpret_cast<const DWORD*>(textured.code.data()), &m_texturedShader)) &&
        SUCCEEDED(device->CreateVertexDeclaration(elements, &m_declaration)) &&
        SUCCEEDED(device->CreateVertexBuffer(sizeof kCorners, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &m_corners,
                                             nullptr)) &&
        SUCCEEDED(m_corners->Lock(0, sizeof kCorners, &data, 0)) && data != nullptr;
    if (!made) {
        // Releases whatever part of the chain was made before the failure.
        unbind();
        return false;
    }
    std::memcpy(data, kCorners, sizeof kCorners);
    m_corners->Unlock();
    m_cornerRegister = vertex.first;
    m_edgeRegister = vertex.second;
    m_colourRegister = pixel.first;
    m_uvRegister = vertex.third;
    m_texturedColourRegister = textured.first;
    m_modeRegister = textured.second;
    // The reference is taken only after everything succeeded, so a failed bind holds none; unbind
    // gives it back.
    device->AddRef();
    m_device = device;
    m_lost = false;
    return true;
}

// Also runs at the start of bind, after a failed one and from the destructor, so it must cope with
// objects that were never made. The image source stays, so pictures can be asked for again after
// the next bind.
void Renderer::unbind()
{
    for (auto& [source, texture] : m_images) {
        safeRelease(texture);
    }
    m_images.clear();
    m_atlas.releaseTexture();
    m_boundTexture = nullptr;
    safeRelease(m_texturedShader);
    safeRelease(m_corners);
    safeRelease(m_declaration);
    safeRelease(m_pixelShader);
    safeRelease(m_vertexShader);
    safeRelease(m_device);
    m_inFrame = false;
}

// Opens the scene and sets the state that the draws share. False when the renderer is not usable,
// a frame is already open or BeginScene fails; the draws and endFrame then have no frame of this
// call to work on.
bool Renderer::beginFrame()
{
    if (!isUsable() || m_inFrame) {
        return false;
    }
    m_inFrame = SUCCEEDED(m_device->BeginScene());
    if (!m_inFrame) {
        return false;
    }
    m_device->SetVertexShader(m_vertexShader);
    // The flat shader goes with no bound texture; both draw methods count on this pairing to know
    // when to switch.
    m_device->SetPixelShader(m_pixelShader);
    m_device->SetVertexDeclaration(m_declaration);
    m_device->SetStreamSource(0, m_corners, 0, 2 * sizeof(float));
    m_device->SetTexture(0, nullptr);
    m_boundTexture = nullptr;
    // Quads are laid over each other in the order drawn: no depth is tested or written, and
    // mirrored quads, whose winding is reversed, are not culled.
    m_device->SetRenderState(kZEnable, 0);
    m_device->SetRenderState(kZWriteEnable, 0);
    m_device->SetRenderState(kAlphaTestEnable, 0);
    m_device->SetRenderState(kCullMode, kCullNone);
    m_device->SetRenderState(kAlphaBlendEnable, 1);
    // Ordinary blending: a quad of alpha 0.25 adds a quarter of its colour to three quarters of
    // what is there.
    m_device->SetRenderState(kSrcBlend, kBlendSrcAlpha);
    m_device->SetRenderState(kDestBlend, kBlendInvSrcAlpha);
    return true;
}

void Renderer::endFrame()
{
    if (!m_inFrame) {
        return;
    }
    // The device's defaults again for the 3-D frame that follows.
    if (m_boundTexture != nullptr) {
        m_device->SetTexture(0, nullptr);
        m_device->SetSamplerState(0, kAddressU, kAddressWrap);
        m_device->SetSamplerState(0, kAddressV, kAddressWrap);
        m_device->SetSamplerState(0, kMagFilter, kFilterPoint);
        m_device->SetSamplerState(0, kMinFilter, kFilterPoint);
        m_boundTexture = nullptr;
    }
    m_device->SetRenderState(kAlphaBlendEnable, 0);
    m_device->SetRenderState(kSrcBlend, kBlendOne);
    m_device->SetRenderState(kDestBlend, kBlendZero);
    m_device->SetRenderState(kCullMode, kCullCounterClockwise);
    m_device->SetRenderState(kZWriteEnable, 1);
    m_device->SetRenderState(kZEnable, 1);
    m_device->SetStreamSource(0, nullptr, 0, 0);
    m_device->SetVertexDeclaration(nullptr);
    m_device->SetPixelShader(nullptr);
    m_device->SetVertexShader(nullptr);
    // The scene is closed after the states are put back, and m_inFrame falls last so that a second
    // endFrame does nothing.
    m_device->EndScene();
    m_inFrame = false;
}

// The viewport is remembered even outside a frame, as its size is what the draws hand to the
// vertex shader to turn pixels into clip space.
void Renderer::beginMovie(const ViewportRect& viewport)
{
    m_viewport = viewport;
    if (!m_inFrame) {
        return;
    }
    D3DVIEWPORT9 rect;
    // D3D's viewport fields are unsigned, so negative values go in as 0.
    rect.X = static_cast<DWORD>(viewport.left > 0 ? viewport.left : 0);
    rect.Y = static_cast<DWORD>(viewport.top > 0 ? viewport.top : 0);
    rect.Width = static_cast<DWORD>(viewport.width > 0 ? viewport.width : 0);
    rect.Height = static_cast<DWORD>(viewport.height > 0 ? viewport.height : 0);
    rect.MinZ = 0.0f;
    rect.MaxZ = 1.0f;
    m_device->SetViewport(&rect);
}

// Draws one quad in a single colour, with edges in any direction, so rotated and slanted shapes
// need no other path.
void Renderer::drawQuad(const Quad& quad)
{
    if (!m_inFrame || m_viewport.width <= 0 || m_viewport.height <= 0) {
        return;
    }
    // A bound texture means that the textured shader is set, so this switches back. A run of flat
    // quads pays for the switch once.
    if (m_boundTexture != nullptr) {
        m_device->SetPixelShader(m_pixelShader);
        m_device->SetTexture(0, nullptr);
        m_boundTexture = nullptr;
    }
    // Two registers of four floats: origin and first edge, then second edge and viewport size, in
    // the layout of g_corner and g_edge.
    const float shape[8] = {quad.x,  quad.y,  quad.ux, quad.uy, quad.vx, quad.vy, static_cast<float>(m_viewport.width),
                            static_cast<float>(m_viewport.height)};
    const float colour[4] = {quad.red, quad.green, quad.blue, quad.alpha};
    // Neighbouring registers are filled in one call; otherwise each half goes to its own register.
    if (m_edgeRegister == m_cornerRegister + 1) {
        m_device->SetVertexShaderConstantF(m_cornerRegister, shape, 2);
    } else {
        m_device->SetVertexShaderConstantF(m_cornerRegister, shape, 1);
        m_device->SetVertexShaderConstantF(m_edgeRegister, shape + 4, 1);
    }
    m_device->SetPixelShaderConstantF(m_colourRegister, colour, 1);
    // Two triangles from the strip's four corners.
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    ++m_quads;
}

// As drawQuad, with a part of a texture stretched over the quad. The part is an origin and a size
// in texture coordinates, so (0.5, 0, 0.5, 1) shows the right half. With coverage the texture
// gives just the alpha and the quad gives the colour.
void Renderer::drawTexturedQuad(const Quad& quad, IDirect3DTexture9* texture, const TextureRect& part, bool coverage)
{
    if (!m_inFrame || texture == nullptr || m_viewport.width <= 0 || m_viewport.height <= 0) {
        return;
    }
    // The first textured quad after flat ones: shader and sampler states are set here once and
    // hold for the following textured quads, whatever their texture.
    if (m_boundTexture == nullptr) {
        m_device->SetPixelShader(m_texturedShader);
        m_device->SetSamplerState(0, kAddressU, kAddressClamp);
        m_device->SetSamplerState(0, kAddressV, kAddressClamp);
        m_device->SetSamplerState(0, kMagFilter, kFilterLinear);
        m_device->SetSamplerState(0, kMinFilter, kFilterLinear);
    }
    // Quads that share a texture in a row, such as pieces of one atlas, skip the texture change.
    if (m_boundTexture != texture) {
        m_device->SetTexture(0, texture);
        m_boundTexture = texture;
    }
    const float shape[8] = {quad.x,  quad.y,  quad.ux, quad.uy, quad.vx, quad.vy, static_cast<float>(m_viewport.width),
                            static_cast<float>(m_viewport.height)};
    const float uv[4] = {part.u, part.v, part.width, part.height};
    const float colour[4] = {quad.red, quad.green, quad.blue, quad.alpha};
    const float mode[4] = {coverage ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
    // One call needs all three registers in sequence, such as 0, 1 and 2; a gap anywhere means
    // three separate calls.
    if (m_edgeRegister == m_cornerRegister + 1 && m_uvRegister == m_edgeRegister + 1) {
        const float all[12] = {shape[0], shape[1], shape[2], shape[3], shape[4], shape[5],
                               shape[6], shape[7], uv[0],    uv[1],    uv[2],    uv[3]};
        m_device->SetVertexShaderConstantF(m_cornerRegister, all, 3);
    } else {
        m_device->SetVertexShaderConstantF(m_cornerRegister, shape, 1);
        m_device->SetVertexShaderConstantF(m_edgeRegister, shape + 4, 1);
        m_device->SetVertexShaderConstantF(m_uvRegister, uv, 1);
    }
    if (m_modeRegister == m_texturedColourRegister + 1) {
        const float both[8] = {colour[0], colour[1], colour[2], colour[3], mode[0], mode[1], mode[2], mode[3]};
        m_device->SetPixelShaderConstantF(m_texturedColourRegister, both, 2);
    } else {
        m_device->SetPixelShaderConstantF(m_texturedColourRegister, colour, 1);
        m_device->SetPixelShaderConstantF(m_modeRegister, mode, 1);
    }
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    ++m_quads;
}

// Pictures from the old source are released first, since the same name may mean another picture in
// the new one.
void Renderer::setImageSource(ImageSource source)
{
    for (auto& [name, texture] : m_images) {
        safeRelease(texture);
    }
    m_images.clear();
    m_imageSource = std::move(source);
}

// The returned texture belongs to m_images, so the caller must not release it. The source has to
// hand over one reference with each texture, as the map releases every one it stores. A null
// result is stored too, so a file that gave no picture is not asked for again until the map is
// cleared.
IDirect3DTexture9* Renderer::imageTexture(const std::string& source)
{
    if (m_device == nullptr || !m_imageSource) {
        return nullptr;
    }
    // A file's picture is made once; a picture of the game ("img://") may be made anew at any
    // time (a view's render target, a device reset), so it is asked for at every use.
    const bool changing = source.size() >= 6 && std::equal(source.begin(), source.begin() + 6, "img://",
                                                           [](char a, char b) {
                                                               return std::tolower(static_cast<unsigned char>(a)) == b;
                                                           });
    const auto found = m_images.find(source);
    if (found != m_images.end() && !changing) {
        return found->second;
    }
    // The new texture is fetched before the old one is released, so a source that returns the same
    // texture again does not lose it in between.
    IDirect3DTexture9* texture = m_imageSource(m_device, source);
    if (found != m_images.end()) {
        safeRelease(found->second);
        found->second = texture;
    } else {
        m_images.emplace(source, texture);
    }
    return texture;
}

} // namespace movie
