// The default effect end to end on the GL device: "/default.fx" compiled, relocated against the
// global constant tables of "/vs.sct" and "/ps.sct", and drawn from a command buffer written by
// hand. A textured square lands where its matrices put it, in Direct3D's row order, and the cull
// mode of its raster record decides which winding is drawn.
#include "platform/render/pixels/PixelFixture.h"
#include "render/pixels/EffectShaders.h"
#include "render/BlendData_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/RasterData_Dx9.h"
#include "render/SamplerData_Dx9.h"
#include "render/ShaderConstantTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace PixelTest {
namespace {

using Render::ShaderConstantTable;

constexpr D3DCOLOR kBackground = 0xFF102030u;
constexpr D3DCOLOR kTexels[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};

// A matrix for row vectors (p' = p × M) as the shaders' registers take it: translation in the
// fourth column.
std::array<float, 16> placement(float scaleX, float scaleY, float moveX, float moveY)
{
    return {scaleX, 0.0f, 0.0f, moveX, 0.0f, scaleY, 0.0f, moveY, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

struct Vertex {
    float x, y, z;
    float u, v;
};

// The unit square of the world, texture coordinates from its top left corner.
constexpr Vertex kSquare[4] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, // bottom left
    {1.0f, 0.0f, 0.0f, 1.0f, 1.0f}, // bottom right
    {0.0f, 1.0f, 0.0f, 0.0f, 0.0f}, // top left
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f}, // top right
};
// Its two triangles wound clockwise as seen, then the same two wound counter-clockwise.
constexpr std::uint16_t kIndices[12] = {2, 3, 1, 2, 1, 0, 2, 1, 3, 2, 0, 1};

class DefaultEffect : public EffectFixture {
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, 5, 0},
                                              D3DDECL_END()};
        setUpMesh("default.fx", kSquare, sizeof kSquare, kIndices, sizeof kIndices, elements);
        if (device == nullptr || HasFatalFailure()) {
            return;
        }

        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (int row = 0; row < 2; ++row) {
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch, kTexels[row], 8);
        }
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
    }

    void TearDown() override
    {
        if (device != nullptr) {
            for (DWORD stage = 0; stage < 16; ++stage) {
                device->SetTexture(stage, nullptr);
            }
        }
        safeRelease(texture);
        EffectFixture::TearDown();
    }

    // Clears, then draws the clockwise square in the top left quarter and the counter-clockwise
    // one in the top right quarter, with the cull mode; the back buffer's picture.
    std::vector<std::uint8_t> drawWithCullMode(std::uint32_t cullMode, const std::string& frame)
    {
        Render::RasterData raster;
        raster.words[Render::RasterData::CullMode] = cullMode;
        const auto rasterState = Core::makeRef<Render::RasterData_Dx9>(raster);
        const auto blendState = Core::makeRef<Render::BlendData_Dx9>();
        const auto depthState = Core::makeRef<Render::DepthStencilData_Dx9>(); // no depth test
        Render::SamplerData sampler;
        sampler.words[Render::SamplerData::MinFilter] = 1; // point
        sampler.words[Render::SamplerData::MagFilter] = 1;
        sampler.words[Render::SamplerData::MipFilter] = 0;
        const auto samplerState = Core::makeRef<Render::SamplerData_Dx9>(sampler);

        // The camera maps the world's x 0..2 and y 0..1 onto the target's top half.
        const auto viewProjection = placement(1.0f, 1.0f, -1.0f, 0.0f);
        const auto left = placement(1.0f, 1.0f, 0.0f, 0.0f);
        const auto right = placement(1.0f, 1.0f, 1.0f, 0.0f);
        const std::uint32_t world = shaders.vertexRegister("g_World");
        const std::uint32_t camera = shaders.vertexRegister("g_ViewProjection");
        const std::uint32_t stage =
            shaders.pixelLocals.samplerBase() +
            static_cast<std::uint32_t>(shaders.pixelLocals.findSampler("g_diffuseMap"));

        const auto buffer = Core::makeRef<Render::CommandBuffer_Dx9>();
        buffer->clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        buffer->setRasterState(rasterState.get(), 0);
        buffer->setBlendState(blendState.get(), 0);
        buffer->setDepthStencilState(depthState.get(), 0);
        buffer->setVertexDeclaration(declaration);
        buffer->setStreamSource(0, vertices, sizeof(Vertex), 0);
        buffer->setIndices(indices, 0);
        buffer->setVertexShader(shaders.vertexShader, 0);
        buffer->setPixelShader(shaders.pixelShader, 0);
        buffer->setTexture(stage, texture, 0);
        buffer->setSamplerState(stage, samplerState.get(), 0);
        buffer->setVertexShaderConstants(camera, viewProjection.data(), 4);
        Render::DrawRecord draw;
        draw.primitiveType = static_cast<std::uint16_t>(D3DPT_TRIANGLELIST);
        draw.vertexCountMinusOne = 3;
        draw.primitiveCount = 2;
        buffer->setVertexShaderConstants(world, left.data(), 4);
        draw.startIndex = 0;
        buffer->draw(draw);
        buffer->setVertexShaderConstants(world, right.data(), 4);
        draw.startIndex = 6;
        buffer->draw(draw);

        return drawOnBackBuffer(*buffer, frame);
    }

    IDirect3DTexture9* texture = nullptr;
};

TEST_F(DefaultEffect, TheEffectsOwnAndGlobalConstantsAndItsSamplerTakeTheSharedLayout)
{
    // The camera is a global constant; the world matrix follows the global block at the next
    // multiple of four; the shadow map of "/ps.sct" takes stage 0, so the diffuse map takes 1.
    EXPECT_GE(shaders.vertexGlobals.find("g_ViewProjection"), 0);
    EXPECT_LT(shaders.vertexGlobals.find("g_World"), 0);
    EXPECT_EQ(shaders.vertexRegister("g_World"), (shaders.vertexGlobals.registerEnd() + 3) / 4 * 4);
    EXPECT_EQ(shaders.pixelLocals.samplerBase(), 1u);
    EXPECT_EQ(shaders.pixelLocals.findSampler("g_diffuseMap"), 0);
}

TEST_F(DefaultEffect, TheTexturedSquareLandsInRowOrderAndTheCullModeChoosesTheWinding)
{
    struct Case {
        std::uint32_t cullMode;
        const char* name;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    };
    const Case cases[] = {
        {1, "none", true, true},
        {2, "clockwise", false, true},
        {3, "counter-clockwise", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = drawWithCullMode(c.cullMode, std::string("cull-") + c.name);
        // The back buffer has no alpha channel.
        const auto at = [&](std::size_t x, std::size_t y) { return pixelAt(picture, kWidth * 4, x, y) | 0xFF000000u; };
        // Each square's quarter shows the texture's four texels, its first row on top.
        for (const auto& [originX, drawn] :
             {std::pair<std::size_t, bool>{0, c.clockwiseDrawn}, {32, c.counterClockwiseDrawn}}) {
            for (std::size_t row = 0; row < 2; ++row) {
                for (std::size_t column = 0; column < 2; ++column) {
                    EXPECT_EQ(at(originX + 8 + column * 16, 4 + row * 8), drawn ? kTexels[row][column] : kBackground)
                        << "square at " << originX << ", texel " << column << ", " << row;
                }
            }
        }
        // The bottom half stays clear.
        for (const auto& [x, y] : {std::pair<std::size_t, std::size_t>{8, 20}, {40, 28}, {63, 31}, {0, 16}}) {
            EXPECT_EQ(at(x, y), kBackground) << x << ", " << y;
        }
    }
}

} // namespace
} // namespace PixelTest
