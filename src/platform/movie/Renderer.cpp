#include "platform/movie/Renderer.h"

#include "platform/render/D3dxShader.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace movie {

namespace {

constexpr const char* kVertexShader = R"(
float4 g_corner;
float4 g_edge;
struct VertexOut { float4 position : SV_Position; };
VertexOut std_VS(float2 along : POSITION)
{
    float2 p = g_corner.xy + along.x * g_corner.zw + along.y * g_edge.xy;
    VertexOut output;
    output.position = float4(p.x / g_edge.z * 2.0 - 1.0, 1.0 - p.y / g_edge.w * 2.0, 0.0, 1.0);
    return output;
}
)";

constexpr const char* kPixelShader = R"(
float4 g_colour;
float4 std_PS(float4 position : SV_Position) : COLOR0 { return g_colour; }
)";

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

struct Compiled {
    std::vector<std::uint8_t> code;
    UINT first = 0;  // register of the first constant
    UINT second = 1; // register of the second one (vertex shader)
    bool made = false;
};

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
        UINT count = 1;
        if (SUCCEEDED(table->GetConstantDesc(handle, &desc, &count)) && count == 1 && desc.Name != nullptr &&
            name == desc.Name) {
            return desc.RegisterIndex;
        }
    }
}

Compiled compile(const char* source, const char* entry, const char* profile, const char* first, const char* second)
{
    Compiled result;
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    if (SUCCEEDED(D3DXCompileShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, entry, profile,
                                    0, &code, nullptr, &table)) &&
        code != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(code->GetBufferPointer());
        result.code.assign(bytes, bytes + code->GetBufferSize());
        result.first = registerOf(table, first, 0);
        result.second = second != nullptr ? registerOf(table, second, 1) : 0;
        result.made = true;
    }
    safeRelease(code);
    safeRelease(table);
    return result;
}

// Compiled once for the process: every renderer uses the same code.
const Compiled& vertexCode()
{
    static const Compiled compiled = compile(kVertexShader, "std_VS", "vs_2_0", "g_corner", "g_edge");
    return compiled;
}

const Compiled& pixelCode()
{
    static const Compiled compiled = compile(kPixelShader, "std_PS", "ps_2_0", "g_colour", nullptr);
    return compiled;
}

} // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() { unbind(); }

bool Renderer::bind(IDirect3DDevice9* device)
{
    unbind();
    if (device == nullptr) {
        return false;
    }
    const Compiled& vertex = vertexCode();
    const Compiled& pixel = pixelCode();
    if (!vertex.made || !pixel.made) {
        return false;
    }
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, 0, 0}, D3DDECL_END()};
    void* data = nullptr;
    const bool made =
        SUCCEEDED(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vertex.code.data()), &m_vertexShader)) &&
        SUCCEEDED(device->CreatePixelShader(reinterpret_cast<const DWORD*>(pixel.code.data()), &m_pixelShader)) &&
        SUCCEEDED(device->CreateVertexDeclaration(elements, &m_declaration)) &&
        SUCCEEDED(device->CreateVertexBuffer(sizeof kCorners, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &m_corners,
                                             nullptr)) &&
        SUCCEEDED(m_corners->Lock(0, sizeof kCorners, &data, 0)) && data != nullptr;
    if (!made) {
        unbind();
        return false;
    }
    std::memcpy(data, kCorners, sizeof kCorners);
    m_corners->Unlock();
    m_cornerRegister = vertex.first;
    m_edgeRegister = vertex.second;
    m_colourRegister = pixel.first;
    device->AddRef();
    m_device = device;
    m_lost = false;
    return true;
}

void Renderer::unbind()
{
    safeRelease(m_corners);
    safeRelease(m_declaration);
    safeRelease(m_pixelShader);
    safeRelease(m_vertexShader);
    safeRelease(m_device);
    m_inFrame = false;
}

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
    m_device->SetPixelShader(m_pixelShader);
    m_device->SetVertexDeclaration(m_declaration);
    m_device->SetStreamSource(0, m_corners, 0, 2 * sizeof(float));
    m_device->SetTexture(0, nullptr);
    m_device->SetRenderState(kZEnable, 0);
    m_device->SetRenderState(kZWriteEnable, 0);
    m_device->SetRenderState(kAlphaTestEnable, 0);
    m_device->SetRenderState(kCullMode, kCullNone);
    m_device->SetRenderState(kAlphaBlendEnable, 1);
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
    m_device->EndScene();
    m_inFrame = false;
}

void Renderer::beginMovie(const ViewportRect& viewport)
{
    m_viewport = viewport;
    if (!m_inFrame) {
        return;
    }
    D3DVIEWPORT9 rect;
    rect.X = static_cast<DWORD>(viewport.left > 0 ? viewport.left : 0);
    rect.Y = static_cast<DWORD>(viewport.top > 0 ? viewport.top : 0);
    rect.Width = static_cast<DWORD>(viewport.width > 0 ? viewport.width : 0);
    rect.Height = static_cast<DWORD>(viewport.height > 0 ? viewport.height : 0);
    rect.MinZ = 0.0f;
    rect.MaxZ = 1.0f;
    m_device->SetViewport(&rect);
}

void Renderer::drawQuad(const Quad& quad)
{
    if (!m_inFrame || m_viewport.width <= 0 || m_viewport.height <= 0) {
        return;
    }
    const float shape[8] = {quad.x,  quad.y,  quad.ux, quad.uy, quad.vx, quad.vy, static_cast<float>(m_viewport.width),
                            static_cast<float>(m_viewport.height)};
    const float colour[4] = {quad.red, quad.green, quad.blue, quad.alpha};
    if (m_edgeRegister == m_cornerRegister + 1) {
        m_device->SetVertexShaderConstantF(m_cornerRegister, shape, 2);
    } else {
        m_device->SetVertexShaderConstantF(m_cornerRegister, shape, 1);
        m_device->SetVertexShaderConstantF(m_edgeRegister, shape + 4, 1);
    }
    m_device->SetPixelShaderConstantF(m_colourRegister, colour, 1);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    ++m_quads;
}

} // namespace movie
