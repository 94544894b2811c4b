// Drawing with compiled shaders: a GL program per vertex and pixel shader pair, vertex elements
// found by their usage, constant registers and sampler stages where the (relocated) constant
// table puts them, and Direct3D's alpha test.
#include "PixelFixture.h"

#include "platform/render/D3dxShader.h"
#include "platform/render/ShaderCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace PixelTest {
namespace {

constexpr D3DRENDERSTATETYPE kAlphaTestEnable = 15;
constexpr D3DRENDERSTATETYPE kAlphaRef = 24;
constexpr D3DRENDERSTATETYPE kAlphaFunc = 25;
constexpr D3DRENDERSTATETYPE kColourWriteEnable1 = 190;
// Red, green and blue differ (0x20, 0x40, 0x60), so a channel that was masked or swapped can be
// recognised.
constexpr D3DCOLOR kBackground = 0xFF204060u;

// Positions in clip space moved by g_offset; the texture coordinate passed on.
constexpr const char* kMovedQuad = R"(
float4 g_offset;
struct VertexOut { float4 position : SV_Position; float2 uv : TEXCOORD0; };
VertexOut std_VS(float3 position : POSITION, float2 uv : TEXCOORD0)
{
    VertexOut output;
    output.position = float4(position.xy + g_offset.xy, 0.0, 1.0);
    output.uv = uv;
    return output;
}
)";

// Its single constant sits in register 0, which is why the tests colour this shader with
// setColour(device, 0, ...).
constexpr const char* kFlatColour = R"(
float4 g_colour;
float4 std_PS(float4 position : SV_Position, float2 uv : TEXCOORD0) : COLOR0 { return g_colour; }
)";

// The halved colour, with its own constant before the shared one.
constexpr const char* kHalfColour = R"(
float4 g_scale;
float4 g_colour;
float4 std_PS(float4 position : SV_Position, float2 uv : TEXCOORD0) : COLOR0 { return g_colour * g_scale; }
)";

// Used in two ways: with both records moved to show relocation, and as compiled, where the tint is
// read from register 0 and the map from stage 0.
constexpr const char* kTinted = R"(
float4 g_tint;
sampler2D g_map;
float4 std_PS(float4 position : SV_Position, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(g_map, uv) * g_tint; }
)";

// A released-on-scope-exit seam object.
template <class T>
struct Held {
    // Public so that a shader returned by the fixture's helpers can be stored directly; the holder
    // then owns that reference.
    T* object = nullptr;
    Held() = default;
    // Copying is barred because two holders of one pointer would release it twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // May run after an explicit safeRelease(object), as for the fixture's own buffers, and so
    // relies on safeRelease having cleared the pointer.
    ~Held() { safeRelease(object); }
    // Meant for an empty holder: a create call overwrites the pointer without releasing what was
    // there.
    T** out() { return &object; }
    T* get() const { return object; }
};

// Compiles one entry point and copies the code out, since both buffers are released on return. A
// failure is recorded with the compiler's message, if there is one, and answered with an empty
// vector.
std::vector<std::uint8_t> compile(const char* source, const char* entry, const char* profile)
{
    Held<ID3DXBuffer> code;
    Held<ID3DXBuffer> errors;
    const HRESULT result = D3DXCompileShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, entry,
                                             profile, 0, code.out(), errors.out(), nullptr);
    EXPECT_EQ(result, S_OK) << (errors.get() != nullptr ? static_cast<const char*>(errors.get()->GetBufferPointer())
                                                        : "");
    if (FAILED(result)) {
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(code.get()->GetBufferPointer());
    return std::vector<std::uint8_t>(bytes, bytes + code.get()->GetBufferSize());
}

// Moves a constant or sampler of the container's table to another register or stage, as the
// renderer's relocation does.
void moveRecord(std::vector<std::uint8_t>& code, std::string_view name, std::uint16_t index)
{
    // The reader finds the record by name and gives its offset within these same bytes, so the
    // patch can go straight into the vector. It has to happen before the shader is created from
    // the code.
    const d3d::ShaderCode reader(code);
    const auto table = reader.constantTable();
    ASSERT_TRUE(table) << table.problem;
    for (const auto& constant : table.value.table.constants) {
        if (constant.name == name) {
            // A record of Direct3D's constant table begins with a 4-byte name offset and a 2-byte
            // register set; the 16-bit register index follows at byte 6.
            std::memcpy(code.data() + constant.recordOffset + 6, &index, sizeof index);
            return;
        }
    }
    // Reached when no record matched, so a renamed or optimised-away constant fails the test
    // instead of leaving the code unpatched unnoticed.
    FAIL() << "no record " << name;
}

// 20 bytes without padding. The vertex declaration relies on the position at offset 0 and the
// texture coordinate at offset 12.
struct Vertex {
    float x, y, z;
    float u, v;
};

// A square of clip space from (-0.5, -0.5) to (0.5, 0.5) as a strip, wound clockwise as seen.
constexpr Vertex kSquare[4] = {
    {-0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
    {0.5f, 0.5f, 0.0f, 1.0f, 0.0f},
    {-0.5f, -0.5f, 0.0f, 0.0f, 1.0f},
    {0.5f, -0.5f, 0.0f, 1.0f, 1.0f},
};

// Adds to the fixture a bound square, its declaration and a cleared background, so a test has to
// supply just its shaders and constants. The square covers columns 16 to 47 and rows 8 to 23 when
// it is not moved.
class Shaders : public PixelFixture {
protected:
    void SetUp() override
    {
        // Must come first, as it makes the device used by the lines below.
        PixelFixture::SetUp();
        ASSERT_EQ(device->CreateVertexBuffer(sizeof kSquare, 0, 0, D3DPOOL_MANAGED, vertices.out(), nullptr), S_OK);
        void* data = nullptr;
        ASSERT_EQ(vertices.get()->Lock(0, 0, &data, 0), S_OK);
        std::memcpy(data, kSquare, sizeof kSquare);
        ASSERT_EQ(vertices.get()->Unlock(), S_OK);
        // Stream, offset, type, method, usage and usage index. Usage 0 is the position and 5 the
        // texture coordinate, matching the POSITION and TEXCOORD0 inputs of the shaders.
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, 5, 0},
                                              D3DDECL_END()};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, declaration.out()), S_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration.get()), S_OK);
        ASSERT_EQ(device->SetStreamSource(0, vertices.get(), 0, sizeof(Vertex)), S_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), S_OK);
        ASSERT_EQ(device->SetRenderState(14, 0), S_OK); // no depth writes
        ASSERT_EQ(device->SetRenderState(7, 0), S_OK);  // no depth test
    }

    // Unbinds and releases the fixture's own objects before the base class counts the live ones.
    // Leaving this to the Held members would be too late, since their destructors run after
    // TearDown.
    void TearDown() override
    {
        // The device can be missing when SetUp failed, and TearDown still runs then.
        if (device != nullptr) {
            device->SetVertexDeclaration(nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            for (DWORD stage = 0; stage < 16; ++stage) {
                device->SetTexture(stage, nullptr);
            }
        }
        safeRelease(vertices.object);
        safeRelease(declaration.object);
        PixelFixture::TearDown();
    }

    // Answers a reference the caller owns; the tests put it straight into a Held. A failed
    // creation is recorded without stopping the test.
    IDirect3DVertexShader9* vertexShader(const std::vector<std::uint8_t>& code)
    {
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), &shader), S_OK);
        return shader;
    }
    IDirect3DPixelShader9* pixelShader(const std::vector<std::uint8_t>& code)
    {
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &shader), S_OK);
        return shader;
    }

    // Draws the square moved by the offset.
    void drawSquare(float dx, float dy)
    {
        const float offset[4] = {dx, dy, 0.0f, 0.0f};
        // Register 0 is where kMovedQuad reads g_offset. Shaders without that constant are
        // unaffected. An ASSERT that fails here leaves this helper but not the calling test.
        ASSERT_EQ(device->SetVertexShaderConstantF(0, offset, 1), S_OK);
        ASSERT_EQ(device->BeginScene(), S_OK);
        // Two triangles of a strip use four vertices, the whole of kSquare.
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
        ASSERT_EQ(device->EndScene(), S_OK);
    }

    std::vector<std::uint8_t> picture(const std::string& frame)
    {
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(device->GetRenderTarget(0, &back), S_OK);
        // Also stores the pitch in the member that at() reads, so at() fits the bytes of the
        // latest picture.
        auto bytes = readSurface(back, &pitch, frame);
        safeRelease(back);
        return bytes;
    }

    // Leaves the alpha byte out, so expected values are written as 0xRRGGBB.
    D3DCOLOR at(const std::vector<std::uint8_t>& bytes, std::size_t x, std::size_t y) const
    {
        return pixelAt(bytes, pitch, x, y) & 0xFFFFFFu;
    }

    Held<IDirect3DVertexBuffer9> vertices;
    Held<IDirect3DVertexDeclaration9> declaration;
    // Written by picture(); at() gives no useful answer before the first call.
    std::size_t pitch = 0;
};

// Sets one pixel shader register of four floats. Registers belong to the device and not to a
// shader, so the value stays when another shader is bound.
void setColour(IDirect3DDevice9* device, UINT start, float r, float g, float b, float a)
{
    const float colour[4] = {r, g, b, a};
    ASSERT_EQ(device->SetPixelShaderConstantF(start, colour, 1), S_OK);
}

// Draws four quarters with two pixel shaders in the order flat, half, half, flat. An offset of
// (-0.5, 0.5) moves the square to columns 0 to 31 and rows 0 to 15, whose middle is probed at (16,
// 8); the other quarters are probed the same way.
TEST_F(Shaders, ConstantsKeepTheirValuesAcrossShadersAndEachProgramGetsTheRegistersWrittenSinceItsLastDraw)
{
    Held<IDirect3DVertexShader9> moved;
    moved.object = vertexShader(compile(kMovedQuad, "std_VS", "vs_2_0"));
    Held<IDirect3DPixelShader9> flat;
    flat.object = pixelShader(compile(kFlatColour, "std_PS", "ps_2_0"));
    std::vector<std::uint8_t> halfCode = compile(kHalfColour, "std_PS", "ps_2_0");
    // Both pixel shaders read g_colour from register 0; the halving shader's scale sits in 1.
    moveRecord(halfCode, "g_colour", 0);
    // The source declares g_scale first, so both records are set explicitly and the shared colour
    // cannot end up in different registers for the two shaders.
    moveRecord(halfCode, "g_scale", 1);
    Held<IDirect3DPixelShader9> half;
    half.object = pixelShader(halfCode);

    // Set before any shader is bound.
    setColour(device, 0, 1.0f, 0.0f, 0.0f, 1.0f);
    setColour(device, 1, 0.5f, 0.5f, 0.5f, 1.0f);
    ASSERT_EQ(device->SetVertexShader(moved.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(flat.get()), S_OK);
    drawSquare(-0.5f, 0.5f); // top left
    ASSERT_EQ(device->SetPixelShader(half.get()), S_OK);
    drawSquare(0.5f, 0.5f); // top right
    // Written while the halving shader is bound. The flat program last drew with red, so it must
    // notice the change at its next draw; register 1 is not rewritten and has to keep the scale.
    setColour(device, 0, 0.0f, 1.0f, 0.0f, 1.0f);
    drawSquare(0.5f, -0.5f); // bottom right: the new colour, still halved
    ASSERT_EQ(device->SetPixelShader(flat.get()), S_OK);
    drawSquare(-0.5f, -0.5f); // bottom left: the first program sees the new colour too

    const auto bytes = picture("constants");
    EXPECT_EQ(at(bytes, 16, 8), 0xFF0000u) << "top left";
    // Half of 255 is 127.5, which may round either way, hence 0x80 with a tolerance of 1.
    EXPECT_NEAR(static_cast<int>((at(bytes, 48, 8) >> 16) & 0xFF), 0x80, 1) << "top right";
    EXPECT_EQ(at(bytes, 48, 8) & 0xFFFFu, 0u);
    EXPECT_NEAR(static_cast<int>((at(bytes, 48, 24) >> 8) & 0xFF), 0x80, 1) << "bottom right";
    EXPECT_EQ(at(bytes, 16, 24), 0x00FF00u) << "bottom left";
    // Four draws used two pairs, moved with flat and moved with half. Going back to flat reuses
    // its program instead of linking a third.
    EXPECT_EQ(glDevice().programCount(), 2u) << "one program per pair";

    // A shader that goes takes its programs with it.
    ASSERT_EQ(device->SetPixelShader(nullptr), S_OK);
    // The shader was unbound just before, so this drops the last reference and the program of its
    // pair goes, leaving the one for flat.
    safeRelease(half.object);
    EXPECT_EQ(glDevice().programCount(), 1u);
    const float values[8] = {};
    // Pixel registers run from 0 to 223, so 224 is the first refused and 223 the last accepted.
    // The vertex call starts at 255 but asks for two registers, one more than the 256 there are.
    EXPECT_EQ(device->SetPixelShaderConstantF(224, values, 1), D3DERR_INVALIDCALL) << "past the pixel register file";
    EXPECT_EQ(device->SetPixelShaderConstantF(223, values, 1), S_OK);
    EXPECT_EQ(device->SetVertexShaderConstantF(255, values, 2), D3DERR_INVALIDCALL);
}

// Puts misleading values where the shader would look without relocation: black in register 0 and a
// red texture at stage 0. Reading either by mistake changes the probed colours.
TEST_F(Shaders, RelocatedConstantsAndSamplersAreReadFromTheirNewRegistersAndStages)
{
    Held<IDirect3DVertexShader9> moved;
    moved.object = vertexShader(compile(kMovedQuad, "std_VS", "vs_2_0"));
    std::vector<std::uint8_t> code = compile(kTinted, "std_PS", "ps_2_0");
    moveRecord(code, "g_tint", 7);
    moveRecord(code, "g_map", 3);
    Held<IDirect3DPixelShader9> tinted;
    tinted.object = pixelShader(code);

    // A texture whose top row is white and bottom row blue at stage 3; a red one at stage 0.
    Held<IDirect3DTexture9> texture;
    Held<IDirect3DTexture9> decoy;
    ASSERT_EQ(device->CreateTexture(1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.out(), nullptr), S_OK);
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, decoy.out(), nullptr), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture.get()->LockRect(0, &locked, nullptr, 0), S_OK);
    const std::uint32_t top = 0xFFFFFFFFu;
    const std::uint32_t bottom = 0xFF0000FFu;
    std::memcpy(locked.pBits, &top, 4);
    // The second row starts one pitch further on, which need not be 4 bytes even though the
    // texture is one pixel wide.
    std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + locked.Pitch, &bottom, 4);
    ASSERT_EQ(texture.get()->UnlockRect(0), S_OK);
    ASSERT_EQ(decoy.get()->LockRect(0, &locked, nullptr, 0), S_OK);
    const std::uint32_t red = 0xFFFF0000u;
    std::memcpy(locked.pBits, &red, 4);
    ASSERT_EQ(decoy.get()->UnlockRect(0), S_OK);
    ASSERT_EQ(device->SetTexture(3, texture.get()), S_OK);
    ASSERT_EQ(device->SetTexture(0, decoy.get()), S_OK);
    // Linear filtering could blend the white and the blue row, and the exact comparisons below
    // would fail.
    ASSERT_EQ(device->SetSamplerState(3, 5, 1), S_OK); // point filtering
    ASSERT_EQ(device->SetSamplerState(3, 6, 1), S_OK);
    ASSERT_EQ(device->SetSamplerState(3, 7, 0), S_OK);
    setColour(device, 0, 0.0f, 0.0f, 0.0f, 1.0f);
    setColour(device, 7, 1.0f, 0.0f, 1.0f, 1.0f);

    ASSERT_EQ(device->SetVertexShader(moved.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(tinted.get()), S_OK);
    drawSquare(0.0f, 0.0f);
    const auto bytes = picture("relocated");
    // v = 0 is the texture's top row, drawn at the top of the square.
    EXPECT_EQ(at(bytes, 32, 10), 0xFF00FFu) << "the top row tinted";
    EXPECT_EQ(at(bytes, 32, 21), 0x0000FFu) << "the bottom row tinted";
    EXPECT_EQ(at(bytes, 32, 2), kBackground & 0xFFFFFFu) << "above the square";
}

// Runs a table of cases through one pair of shaders, changing only the three alpha states and the
// alpha of the constant colour. Whether the centre pixel turned yellow tells if the test passed.
TEST_F(Shaders, TheAlphaTestComparesTheColoursAlphaByteWithTheReference)
{
    Held<IDirect3DVertexShader9> moved;
    moved.object = vertexShader(compile(kMovedQuad, "std_VS", "vs_2_0"));
    Held<IDirect3DPixelShader9> flat;
    flat.object = pixelShader(compile(kFlatColour, "std_PS", "ps_2_0"));
    ASSERT_EQ(device->SetVertexShader(moved.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(flat.get()), S_OK);

    // One row of the table: the three render state values, the alpha the shader outputs, and
    // whether the square should appear.
    struct Case {
        DWORD enable, function, reference;
        float alpha;
        bool drawn;
    };
    // Alpha is given as a byte over 255, so that it lands on that byte exactly; 0x7F, 0x80 and
    // 0x81 then probe either side of the reference. In the last case 0x180 must act as 0x80:
    // compared whole, 128 would not reach 384 and nothing would be drawn.
    const Case cases[] = {
        {0, 1, 0x00, 0.0f, true},            // off: even "never" passes
        {1, 1, 0x00, 1.0f, false},           // never
        {1, 8, 0xFF, 0.0f, true},            // always
        {1, 5, 0x80, 0x7F / 255.0f, false},  // greater
        {1, 5, 0x80, 0x81 / 255.0f, true},   //
        {1, 7, 0x80, 0x80 / 255.0f, true},   // greater or equal
        {1, 3, 0x40, 0x40 / 255.0f, true},   // equal
        {1, 3, 0x40, 0x41 / 255.0f, false},  //
        {1, 2, 0x40, 0x40 / 255.0f, false},  // less
        {1, 4, 0x40, 0x40 / 255.0f, true},   // less or equal
        {1, 6, 0x40, 0x40 / 255.0f, false},  // not equal
        {1, 7, 0x180, 0x80 / 255.0f, true},  // the reference's low byte counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enable " << c.enable << " function " << c.function << " reference "
                                        << c.reference << " alpha " << c.alpha);
        // Wipes the square of the previous case, which would otherwise make a rejected draw look
        // like a drawn one.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), S_OK);
        ASSERT_EQ(device->SetRenderState(kAlphaTestEnable, c.enable), S_OK);
        ASSERT_EQ(device->SetRenderState(kAlphaFunc, c.function), S_OK);
        ASSERT_EQ(device->SetRenderState(kAlphaRef, c.reference), S_OK);
        setColour(device, 0, 1.0f, 1.0f, 0.0f, c.alpha);
        drawSquare(0.0f, 0.0f);
        // The cases share one frame name, so the saved file shows the last of them.
        const auto bytes = picture("alpha");
        EXPECT_EQ(at(bytes, 32, 16), c.drawn ? 0xFFFF00u : kBackground & 0xFFFFFFu);
    }
}

TEST_F(Shaders, VertexElementsReachTheInputsOfTheirUsageWhateverTheirOrder)
{
    // The inputs are declared as colour, extra, position, while the stream holds extra, position,
    // colour. Matching by order instead of by usage would feed the wrong data to all three.
    constexpr const char* kColoured = R"(
struct VertexOut { float4 position : SV_Position; float4 colour : COLOR0; float2 extra : TEXCOORD1; };
VertexOut std_VS(float4 colour : COLOR0, float2 extra : TEXCOORD1, float3 position : POSITION)
{
    VertexOut output;
    output.position = float4(position, 1.0);
    output.colour = colour;
    output.extra = extra;
    return output;
}
float4 std_PS(VertexOut input) : COLOR0 { return float4(input.colour.rgb, 1.0) * input.extra.x; }
)";
    Held<IDirect3DVertexShader9> vertex;
    vertex.object = vertexShader(compile(kColoured, "std_VS", "vs_2_0"));
    Held<IDirect3DPixelShader9> pixel;
    pixel.object = pixelShader(compile(kColoured, "std_PS", "ps_2_0"));

    // Texture coordinate 1, then the position, then the colour, in one stream.
    struct Element {
        // The shader multiplies its output by scale, the x of the coordinate. With unused at 0,
        // mixing up the two would turn the picture black.
        float scale, unused;
        float x, y, z;
        std::uint32_t colour;
    };
    // Corners at -1 and 1 cover the whole target, so probes next to opposite corners have to be
    // green.
    const Element square[4] = {{1.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0xFF00FF00u},
                               {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFF00FF00u},
                               {1.0f, 0.0f, -1.0f, -1.0f, 0.0f, 0xFF00FF00u},
                               {1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0xFF00FF00u}};
    Held<IDirect3DVertexBuffer9> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof square, 0, 0, D3DPOOL_MANAGED, buffer.out(), nullptr), S_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer.get()->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, square, sizeof square);
    ASSERT_EQ(buffer.get()->Unlock(), S_OK);
    // Offsets follow Element: two floats take bytes 0 to 7, the position 8 to 19 and the colour 20
    // to 23. The usage pairs (5, 1), (0, 0) and (10, 0) stand for TEXCOORD1, POSITION and COLOR0.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, 5, 1},
                                          {0, 8, D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                          {0, 20, D3DDECLTYPE_D3DCOLOR, 0, 10, 0},
                                          D3DDECL_END()};
    Held<IDirect3DVertexDeclaration9> shuffled;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, shuffled.out()), S_OK);
    ASSERT_EQ(device->SetVertexDeclaration(shuffled.get()), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer.get(), 0, sizeof(Element)), S_OK);
    ASSERT_EQ(device->SetVertexShader(vertex.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(pixel.get()), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
    // The fixture's stream and declaration go back in place before the local ones are released at
    // the end of the test.
    ASSERT_EQ(device->SetStreamSource(0, vertices.get(), 0, sizeof(Vertex)), S_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration.get()), S_OK);

    const auto bytes = picture("usages");
    EXPECT_EQ(at(bytes, 1, 1), 0x00FF00u);
    EXPECT_EQ(at(bytes, 62, 30), 0x00FF00u);
}

// Creating these shaders succeeds; the trouble shows at the draw. drawSquare asserts S_OK, so such
// a draw must report success, leave the picture untouched and raise no GL error.
TEST_F(Shaders, ShadersGlCannotDrawWithDrawNothing)
{
    Held<IDirect3DVertexShader9> moved;
    moved.object = vertexShader(compile(kMovedQuad, "std_VS", "vs_2_0"));
    std::vector<std::uint8_t> good = compile(kFlatColour, "std_PS", "ps_2_0");
    // White would stand out against the background if any of the draws got through.
    setColour(device, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(device->SetVertexShader(moved.get()), S_OK);

    // A container without GLSL text (built by hand), one whose text GL refuses, one whose slot
    // list does not match its table, and a vertex shader in the pixel shader's place.
    const std::uint32_t handBuilt[] = {0xFFFF0200u, 0x0000FFFFu};
    std::vector<std::uint8_t> refused = good;
    // Changing one letter gives "Xoid main()", which does not compile, while the length of the
    // text and the layout of the container stay the same.
    const std::string glsl = "void main()";
    const auto where = std::search(refused.begin(), refused.end(), glsl.begin(), glsl.end());
    ASSERT_NE(where, refused.end());
    *where = 'X';
    std::vector<std::uint8_t> noSlots = good;
    const std::uint32_t slotTag = d3d::ShaderCode::tag("SLOT");
    const auto slots = std::search(noSlots.begin(), noSlots.end(), reinterpret_cast<const std::uint8_t*>(&slotTag),
                                   reinterpret_cast<const std::uint8_t*>(&slotTag) + 4);
    ASSERT_NE(slots, noSlots.end());
    // The count follows the 4-byte tag, so index 4 is its lowest byte in little-endian order.
    slots[4] = 9; // the record count
    // These pointers look into refused and noSlots, which must stay alive and unchanged until the
    // loop is done.
    std::vector<const DWORD*> functions = {handBuilt, reinterpret_cast<const DWORD*>(refused.data()),
                                           reinterpret_cast<const DWORD*>(noSlots.data())};
    for (const DWORD* function : functions) {
        Held<IDirect3DPixelShader9> pixel;
        ASSERT_EQ(device->CreatePixelShader(function, pixel.out()), S_OK);
        ASSERT_EQ(device->SetPixelShader(pixel.get()), S_OK);
        drawSquare(0.0f, 0.0f);
        // Unbound before the holder releases it at the end of the round, so the next round starts
        // with no pixel shader.
        ASSERT_EQ(device->SetPixelShader(nullptr), S_OK);
    }
    Held<IDirect3DPixelShader9> wrongKind;
    // The vector from compile is a temporary that lives until the whole call has finished, so its
    // data is still there while the shader is created.
    ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(compile(kMovedQuad, "std_VS", "vs_2_0").data()),
                                        wrongKind.out()),
              S_OK);
    ASSERT_EQ(device->SetPixelShader(wrongKind.get()), S_OK);
    drawSquare(0.0f, 0.0f);
    ASSERT_EQ(device->SetPixelShader(nullptr), S_OK);
    EXPECT_EQ(gl::GlDevice::takeGlError(), 0u);

    const auto bytes = picture("refused");
    EXPECT_EQ(at(bytes, 32, 16), kBackground & 0xFFFFFFu);
}

// Writes white to two targets at once and masks the second alone. The first must come out fully
// white, which shows that the masks are kept apart.
TEST_F(Shaders, EachRenderTargetHasItsOwnColourWriteMask)
{
    constexpr const char* kTwoTargets = R"(
struct Colours { float4 first : COLOR0; float4 second : COLOR1; };
Colours std_PS(float4 position : SV_Position, float2 uv : TEXCOORD0)
{
    Colours output;
    output.first = float4(1.0, 1.0, 1.0, 1.0);
    output.second = float4(1.0, 1.0, 1.0, 1.0);
    return output;
}
)";
    Held<IDirect3DVertexShader9> moved;
    moved.object = vertexShader(compile(kMovedQuad, "std_VS", "vs_2_0"));
    Held<IDirect3DPixelShader9> pixel;
    pixel.object = pixelShader(compile(kTwoTargets, "std_PS", "ps_2_0"));
    Held<IDirect3DSurface9> second;
    ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, 0, 0, 0, second.out(), nullptr), S_OK);
    ASSERT_EQ(device->SetRenderTarget(1, second.get()), S_OK);
    // With both targets bound, this one clear gives each the background; the second target's check
    // depends on it.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), S_OK);
    // The second target takes green and alpha only.
    ASSERT_EQ(device->SetRenderState(kColourWriteEnable1, 0xA), S_OK);
    ASSERT_EQ(device->SetVertexShader(moved.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(pixel.get()), S_OK);
    drawSquare(0.0f, 0.0f);
    // Takes the second target off the device before it is read, and before its holder releases it
    // at the end of the test.
    ASSERT_EQ(device->SetRenderTarget(1, nullptr), S_OK);

    EXPECT_EQ(at(picture("first-target"), 32, 16), 0xFFFFFFu);
    std::size_t secondPitch = 0;
    const auto bytes = readSurface(second.get(), &secondPitch, "second-target");
    // Green was written as 0xFF, while red 0x20 and blue 0x60 are still those of the background.
    EXPECT_EQ(pixelAt(bytes, secondPitch, 32, 16), 0xFF20FF60u);
}

// Draws one indexed square three times, with a per-instance offset from a second stream. The base
// vertex of 2 must shift the reads from stream 0 but not from stream 1, where it would start at
// the third offset and run past the end.
TEST_F(Shaders, OneInstancedDrawGivesACopyPerInstanceAndTheBaseVertexMovesOnlyTheVertexStream)
{
    constexpr const char* kPlaced = R"(
struct VertexOut { float4 position : SV_Position; float2 uv : TEXCOORD0; };
VertexOut std_VS(float3 position : POSITION, float2 uv : TEXCOORD0, float2 offset : TEXCOORD1)
{
    VertexOut output;
    output.position = float4(position.xy + offset, 0.0, 1.0);
    output.uv = uv;
    return output;
}
)";
    constexpr UINT kIndexedData = 0x40000000u;
    constexpr UINT kInstanceData = 0x80000000u;
    // Two vertices the base vertex skips, then a square 16 by 8 pixels round the centre.
    const Vertex shape[6] = {{9.0f, 9.0f, 0.0f, 0.0f, 0.0f},     {9.0f, 9.0f, 0.0f, 0.0f, 0.0f},
                             {-0.25f, 0.25f, 0.0f, 0.0f, 0.0f},  {0.25f, 0.25f, 0.0f, 1.0f, 0.0f},
                             {-0.25f, -0.25f, 0.0f, 0.0f, 1.0f}, {0.25f, -0.25f, 0.0f, 1.0f, 1.0f}};
    // An offset of 0.6 is 0.6 * 32 = 19.2 pixels, so the copies are centred near columns 13, 32
    // and 51. Each is 16 wide, which leaves narrow gaps around columns 22 and 42.
    const float offsets[3][2] = {{-0.6f, 0.0f}, {0.0f, 0.0f}, {0.6f, 0.0f}};
    // Written as if the square began at vertex 0; the base vertex of the draw turns 0 to 3 into 2
    // to 5.
    const std::uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    Held<IDirect3DVertexBuffer9> square;
    Held<IDirect3DVertexBuffer9> instances;
    Held<IDirect3DIndexBuffer9> indices;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof shape, 0, 0, D3DPOOL_MANAGED, square.out(), nullptr), S_OK);
    ASSERT_EQ(device->CreateVertexBuffer(sizeof offsets, 0, 0, D3DPOOL_MANAGED, instances.out(), nullptr), S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(sizeof triangles, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices.out(), nullptr),
              S_OK);
    void* data = nullptr;
    ASSERT_EQ(square.get()->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, shape, sizeof shape);
    ASSERT_EQ(square.get()->Unlock(), S_OK);
    ASSERT_EQ(instances.get()->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, offsets, sizeof offsets);
    ASSERT_EQ(instances.get()->Unlock(), S_OK);
    ASSERT_EQ(indices.get()->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, triangles, sizeof triangles);
    ASSERT_EQ(indices.get()->Unlock(), S_OK);
    // The third element reads from stream 1 and feeds TEXCOORD1, the offset input of kPlaced.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, 5, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT2, 0, 5, 1},
                                          D3DDECL_END()};
    Held<IDirect3DVertexDeclaration9> twoStreams;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, twoStreams.out()), S_OK);
    Held<IDirect3DVertexShader9> placed;
    placed.object = vertexShader(compile(kPlaced, "std_VS", "vs_2_0"));
    Held<IDirect3DPixelShader9> flat;
    flat.object = pixelShader(compile(kFlatColour, "std_PS", "ps_2_0"));
    setColour(device, 0, 1.0f, 1.0f, 0.0f, 1.0f);

    ASSERT_EQ(device->SetRenderState(22, 1), S_OK); // no culling
    ASSERT_EQ(device->SetVertexDeclaration(twoStreams.get()), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, square.get(), 0, sizeof(Vertex)), S_OK);
    ASSERT_EQ(device->SetStreamSource(1, instances.get(), 0, sizeof offsets[0]), S_OK);
    // The low bits give the number of instances, 3, for the indexed stream; on stream 1 they mean
    // one step forward per instance.
    ASSERT_EQ(device->SetStreamSourceFreq(0, kIndexedData | 3), S_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(1, kInstanceData | 1), S_OK);
    ASSERT_EQ(device->SetIndices(indices.get()), S_OK);
    ASSERT_EQ(device->SetVertexShader(placed.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(flat.get()), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    // In order: base vertex 2, lowest index 0, 4 vertices, first index 0, 2 triangles.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 2), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
    // The fixture's TearDown unbinds stream 0 alone, so the frequencies, stream 1 and the index
    // buffer are put back here before their holders release them.
    ASSERT_EQ(device->SetStreamSourceFreq(0, 1), S_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(1, 1), S_OK);
    ASSERT_EQ(device->SetStreamSource(1, nullptr, 0, 0), S_OK);
    ASSERT_EQ(device->SetIndices(nullptr), S_OK);
    EXPECT_EQ(gl::GlDevice::takeGlError(), 0u);

    const auto bytes = picture("instances");
    for (const std::size_t x : {13u, 32u, 51u}) {
        EXPECT_EQ(at(bytes, x, 16), 0xFFFF00u) << "the copy at " << x;
    }
    // Columns 22 and 42 fall in the gaps between copies, 2 and 62 outside the outer ones. A copy
    // at the wrong offset would cover one of them.
    for (const std::size_t x : {2u, 22u, 42u, 62u}) {
        EXPECT_EQ(at(bytes, x, 16), kBackground & 0xFFFFFFu) << "between the copies at " << x;
    }
    EXPECT_EQ(at(bytes, 32, 4), kBackground & 0xFFFFFFu) << "the skipped vertices drew nothing";
}

// Draws a red quarter into a texture, checks it through LockRect, then samples the texture over
// the back buffer. A flip in either step would move the red to another corner, so both pictures
// are probed.
TEST_F(Shaders, ATextureDrawnIntoIsSampledTheWayUpItWasDrawn)
{
    // Doubling the positions stretches the square from half the clip space to all of it, with the
    // texture coordinates still running from 0 to 1.
    constexpr const char* kFullScreen = R"(
struct VertexOut { float4 position : SV_Position; float2 uv : TEXCOORD0; };
VertexOut std_VS(float3 position : POSITION, float2 uv : TEXCOORD0)
{
    VertexOut output;
    output.position = float4(position.xy * 2.0, 0.0, 1.0);
    output.uv = uv;
    return output;
}
)";
    constexpr D3DCOLOR kBlue = 0xFF0000FFu;
    Held<IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    texture.out(), nullptr),
              S_OK);
    Held<IDirect3DSurface9> level;
    ASSERT_EQ(texture.get()->GetSurfaceLevel(0, level.out()), S_OK);
    Held<IDirect3DSurface9> back;
    // Kept so that the back buffer can be bound again once the texture is drawn; its holder gives
    // the reference back at the end of the test.
    ASSERT_EQ(device->GetRenderTarget(0, back.out()), S_OK);
    Held<IDirect3DVertexShader9> moved;
    moved.object = vertexShader(compile(kMovedQuad, "std_VS", "vs_2_0"));
    Held<IDirect3DVertexShader9> fullScreen;
    fullScreen.object = vertexShader(compile(kFullScreen, "std_VS", "vs_2_0"));
    Held<IDirect3DPixelShader9> flat;
    flat.object = pixelShader(compile(kFlatColour, "std_PS", "ps_2_0"));
    Held<IDirect3DPixelShader9> tinted;
    tinted.object = pixelShader(compile(kTinted, "std_PS", "ps_2_0"));

    // Red in the top left quarter of the texture.
    ASSERT_EQ(device->SetRenderTarget(0, level.get()), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), S_OK);
    ASSERT_EQ(device->SetVertexShader(moved.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(flat.get()), S_OK);
    setColour(device, 0, 1.0f, 0.0f, 0.0f, 1.0f);
    // The square lands on columns 0 to 31 and rows 0 to 15 of the texture, which has the size of
    // the back buffer.
    drawSquare(-0.5f, 0.5f);
    std::size_t texturePitch = 0;
    const auto drawn = readSurface(level.get(), &texturePitch, "into-texture");
    EXPECT_EQ(pixelAt(drawn, texturePitch, 8, 4) & 0xFFFFFFu, 0xFF0000u) << "the texture's first rows are its top";
    EXPECT_EQ(pixelAt(drawn, texturePitch, 56, 28) & 0xFFFFFFu, 0x0000FFu);

    // The texture over the whole back buffer, its first texel row at the top.
    ASSERT_EQ(device->SetRenderTarget(0, back.get()), S_OK);
    ASSERT_EQ(device->SetVertexShader(fullScreen.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(tinted.get()), S_OK);
    ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
    ASSERT_EQ(device->SetSamplerState(0, 5, 1), S_OK); // point sampling
    ASSERT_EQ(device->SetSamplerState(0, 6, 1), S_OK);
    // A white tint passes the sampled colours through unchanged.
    setColour(device, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    drawSquare(0.0f, 0.0f);
    ASSERT_EQ(device->SetTexture(0, nullptr), S_OK);

    const auto bytes = picture("sampled-texture");
    // Red belongs in this corner alone: turned upside down it would show at the bottom left,
    // mirrored at the top right.
    EXPECT_EQ(at(bytes, 8, 4), 0xFF0000u) << "top left";
    EXPECT_EQ(at(bytes, 56, 4), 0x0000FFu) << "top right";
    EXPECT_EQ(at(bytes, 8, 28), 0x0000FFu) << "bottom left";
    EXPECT_EQ(at(bytes, 56, 28), 0x0000FFu) << "bottom right";
}

TEST_F(Shaders, AnOcclusionQueryCountsThePixelsDrawnBetweenItsBeginAndEnd)
{
    Held<IDirect3DVertexShader9> moved;
    moved.object = vertexShader(compile(kMovedQuad, "std_VS", "vs_2_0"));
    Held<IDirect3DPixelShader9> flat;
    flat.object = pixelShader(compile(kFlatColour, "std_PS", "ps_2_0"));
    setColour(device, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(device->SetVertexShader(moved.get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(flat.get()), S_OK);
    // A null pointer asks whether the query type is supported, without creating anything.
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr), S_OK) << "supported";
    Held<IDirect3DQuery9> query;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, query.out()), S_OK);
    DWORD pixels = 0;
    EXPECT_EQ(query.get()->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL) << "not issued";

    // Waits for the answer: GL hands it over once the draws before the end have run.
    const auto counted = [&](float dx, float dy) {
        EXPECT_EQ(query.get()->Issue(D3DISSUE_BEGIN), S_OK);
        drawSquare(dx, dy);
        EXPECT_EQ(query.get()->Issue(D3DISSUE_END), S_OK);
        // Starts at a value no count here can reach, so an answer that was never written is not
        // mistaken for 0 pixels.
        DWORD count = 0xFFFFFFFFu;
        HRESULT answer = S_FALSE;
        // S_FALSE means the result is not ready yet. The bound lets a result that never arrives
        // fail the check below instead of hanging the test.
        for (int i = 0; i < 1000000 && answer == S_FALSE; ++i) {
            answer = query.get()->GetData(&count, sizeof count, D3DGETDATA_FLUSH);
        }
        EXPECT_EQ(answer, S_OK);
        return count;
    };
    EXPECT_EQ(counted(0.0f, 0.0f), 32u * 16u) << "the square covers a quarter of the target";
    // Moved by 1.0 the square spans 0.5 to 1.5 in x; the visible half is 16 columns wide and 16
    // rows high, 256 pixels.
    EXPECT_EQ(counted(1.0f, 0.0f), 16u * 16u) << "half of it is outside";
    EXPECT_EQ(counted(3.0f, 0.0f), 0u) << "all of it is outside";
    // The last round already issued an end, and a second one without a new begin is refused.
    EXPECT_EQ(query.get()->Issue(D3DISSUE_END), D3DERR_INVALIDCALL) << "ended already";
}

} // namespace
} // namespace PixelTest
