// The skinned one-colour effect end to end on the GL device: "/skinnedcolour.fx" compiled and
// relocated against the global constant tables, its bone palette "g_Skeleton" uploaded as
// consecutive vertex constants, and a square whose lower edge follows bone 0 and whose upper
// edge follows bone 1 drawn where the two bones put its corners.
#include "platform/render/pixels/PixelFixture.h"
#include "render/pixels/EffectShaders.h"
#include "render/BlendData_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/RasterData_Dx9.h"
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
constexpr D3DCOLOR kFill = 0xFFFF8000u;
constexpr float kColour[4] = {1.0f, 128.0f / 255.0f, 0.0f, 1.0f};

// A vertex as the skinned meshes hold it, cut down to what the effect reads.
struct Vertex {
    float x, y, z;
    float weights[4];
    std::uint8_t bones[4];
};

// The unit square from (1, 0) to (2, 1): its lower corners on bone 0, its upper corners on bone
// 1, the upper right one naming it in its second influence.
constexpr Vertex kSquare[4] = {
    {1.0f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
    {2.0f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
    {1.0f, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}},
    {2.0f, 1.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f}, {0, 1, 0, 0}},
};
constexpr std::uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};

// A bone that moves by (x, y) as the palette holds it: the first three columns of its matrix for
// row vectors, the move in their fourth lane.
std::array<float, 12> moved(float x, float y)
{
    return {1.0f, 0.0f, 0.0f, x, 0.0f, 1.0f, 0.0f, y, 0.0f, 0.0f, 1.0f, 0.0f};
}

class SkinnedColourEffect : public EffectFixture {
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT4, 0, 1, 0},
                                              {0, 28, D3DDECLTYPE_UBYTE4, 0, 2, 0},
                                              D3DDECL_END()};
        setUpMesh("skinnedcolour.fx", kSquare, sizeof kSquare, kIndices, sizeof kIndices, elements);
    }

    // Clears and draws the square with the two bones; the back buffer's picture. The camera maps
    // the world's x 0..4 and y 0..2 onto the whole target, 16 pixels to a unit.
    std::vector<std::uint8_t> drawWithBones(const std::array<float, 12>& first, const std::array<float, 12>& second,
                                            const std::string& frame)
    {
        Render::RasterData raster;
        raster.words[Render::RasterData::CullMode] = 1; // none
        const auto rasterState = Core::makeRef<Render::RasterData_Dx9>(raster);
        const auto blendState = Core::makeRef<Render::BlendData_Dx9>();
        const auto depthState = Core::makeRef<Render::DepthStencilData_Dx9>();
        const std::array<float, 16> viewProjection = {0.5f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f,
                                                      0.0f, 0.0f, 1.0f, 0.0f,  0.0f, 0.0f, 0.0f, 1.0f};
        std::array<float, 24> palette{};
        std::memcpy(palette.data(), first.data(), sizeof(float) * 12);
        std::memcpy(palette.data() + 12, second.data(), sizeof(float) * 12);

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
        buffer->setVertexShaderConstants(shaders.vertexRegister("g_ViewProjection"),
                                         viewProjection.data(), 4);
        buffer->setVertexShaderConstants(shaders.vertexRegister("g_Skeleton"), palette.data(), 6);
        buffer->setPixelShaderConstants(shaders.pixelRegister("g_colour"), kColour, 1);
        Render::DrawRecord draw;
        draw.primitiveType = static_cast<std::uint16_t>(D3DPT_TRIANGLELIST);
        draw.vertexCountMinusOne = 3;
        draw.primitiveCount = 2;
        draw.startIndex = 0;
        buffer->draw(draw);

        return drawOnBackBuffer(*buffer, frame);
    }
};

TEST_F(SkinnedColourEffect, ThePaletteIsAnArrayOfTheShadersOwnConstants)
{
    const std::int32_t palette = shaders.vertexLocals.find("g_Skeleton");
    ASSERT_GE(palette, 0);
    EXPECT_EQ(shaders.vertexLocals.entries()[static_cast<std::size_t>(palette)].registerCount, 48u) << "16 bones";
    EXPECT_GE(shaders.vertexGlobals.find("g_ViewProjection"), 0);
}

// Each case names points of the world (x 0..4, y 0..2) that the square covers or leaves clear.
TEST_F(SkinnedColourEffect, TheSquaresEdgesGoWhereTheirBonesPutThem)
{
    struct Point {
        float x;
        float y;
        bool covered;
    };
    struct Case {
        const char* name;
        std::array<float, 12> first;
        std::array<float, 12> second;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"at-rest", moved(0.0f, 0.0f), moved(0.0f, 0.0f),
         {{1.5f, 0.5f, true}, {1.5f, 1.5f, false}, {2.5f, 0.5f, false}, {0.5f, 0.5f, false}}},
        // The upper edge rises to y 2: the square is twice as tall.
        {"stretched", moved(0.0f, 0.0f), moved(0.0f, 1.0f),
         {{1.5f, 0.5f, true}, {1.5f, 1.5f, true}, {1.9f, 1.9f, true}, {2.5f, 1.5f, false}}},
        // The upper edge moves two to the right: a band slanting from x 1..2 below to 3..4 above.
        {"sheared-right", moved(0.0f, 0.0f), moved(2.0f, 0.0f),
         {{1.5f, 0.1f, true}, {3.5f, 0.9f, true}, {3.5f, 0.1f, false}, {1.5f, 0.9f, false}}},
        // The lower edge moves instead: the band slants the other way.
        {"sheared-left", moved(2.0f, 0.0f), moved(0.0f, 0.0f),
         {{3.5f, 0.1f, true}, {1.5f, 0.9f, true}, {1.5f, 0.1f, false}, {3.5f, 0.9f, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = drawWithBones(c.first, c.second, std::string("skinned-") + c.name);
        for (const Point& p : c.points) {
            const auto x = static_cast<std::size_t>(p.x * 16.0f);
            const auto y = static_cast<std::size_t>((2.0f - p.y) * 16.0f);
            const D3DCOLOR colour = pixelAt(picture, kWidth * 4, x, y) | 0xFF000000u;
            EXPECT_EQ(colour, p.covered ? kFill : kBackground) << "at " << p.x << ", " << p.y;
        }
    }
}

} // namespace
} // namespace PixelTest
