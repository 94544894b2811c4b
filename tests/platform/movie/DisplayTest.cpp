// Drawing a movie view on the recording device: one quad per coloured clip and drawn line, in
// tree order, placed by the root's scale and the viewport, faded by the clips' alpha, cut by
// masks; nothing while hidden or while the device is lost.
#include "MovieFiles.h"

#include "platform/render/RecordingDevice.h"
#include "support/RecordingDeviceSetup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace MovieTest {
namespace {

using movie::Value;

// Formats values for comparison with the log: a space before each, six significant digits, so 100
// and 0.5 give " 100 0.5". The detour through float gives the precision of shader constants, which
// are floats too.
std::string numbers(std::initializer_list<double> values)
{
    std::string text;
    for (const double value : values) {
        char part[32];
        std::snprintf(part, sizeof part, " %g", static_cast<double>(static_cast<float>(value)));
        text += part;
    }
    return text;
}

// A quad as the log shows it: "<corner and edges> | <colour>".
std::string quad(double x, double y, double ux, double uy, double vx, double vy, std::uint32_t rgb, double alpha,
                 double width = 1920, double height = 1200)
{
    // The order is that of the constants: the corner, the two edge vectors and the buffer size,
    // then red, green, blue and alpha. Channels are divided by 255, so 0x80 becomes 0.501961.
    return numbers({x, y, ux, uy, vx, vy, width, height}) + " |" +
           numbers({((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha});
}

// The device setup is declared before the renderer and the view, so it is destroyed after them.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(setup.made());
        ASSERT_TRUE(renderer.bind(setup.device));
        // Binding makes device calls of its own. Clearing the log here leaves the tests with only
        // the calls of their frames.
        d3d::callLog().clear();
    }

    // Draws one frame. A failed assertion leaves only this helper, not the calling test, which
    // goes on and compares what the log holds.
    void draw()
    {
        ASSERT_TRUE(renderer.beginFrame());
        view.display(renderer);
        renderer.endFrame();
    }

    // The quads drawn, from the constants set before each draw.
    static std::vector<std::string> quads()
    {
        std::vector<std::string> result;
        std::string shape;
        std::string colour;
        for (const std::string& line : d3d::callLog().lines) {
            // Returns what stands between the colon and the closing bracket, or an empty string
            // when the line does not match. The space after the colon stays, since numbers()
            // starts with one too.
            const auto values = [&line](const char* prefix) {
                const std::size_t colon = line.find(':');
                return line.rfind(prefix, 0) == 0 && colon != std::string::npos
                           ? line.substr(colon + 1, line.size() - colon - 2)
                           : std::string();
            };
            // The latest shape and colour are remembered until a draw uses them, as on a real
            // device. Only plain quads match, with two vertex registers and one pixel register.
            // Textured ones set three and two.
            if (line.rfind("SetVertexShaderConstantF(0, 2:", 0) == 0) {
                shape = values("SetVertexShaderConstantF");
            } else if (line.rfind("SetPixelShaderConstantF(0, 1:", 0) == 0) {
                colour = values("SetPixelShaderConstantF");
            } else if (line == "DrawPrimitive(5, 0, 2)") {
                // Primitive type 5 is a triangle strip: two triangles from vertex 0 make one quad.
                result.push_back(shape + " |" + colour);
            }
        }
        return result;
    }

    TestSupport::RecordingDeviceSetup setup{1920, 1200};
    movie::Renderer renderer;
    movie::MovieView view{readFixture("menu.swf")};
};

TEST_F(DisplayTest, EveryColouredClipIsAQuadInTreeOrderWithinOneScene)
{
    // A transparent background adds no quad, so the list holds only the clips.
    view.setBackgroundAlpha(0.0f);
    draw();
    EXPECT_EQ(quads(), (std::vector<std::string>{quad(100, 50, 800, 0, 0, 600, 0x203040, 1),
                                                 quad(120, 550, 200, 0, 0, 60, 0x808080, 1)}))
        << "the hidden clip and the containers draw nothing";
    const auto& log = d3d::callLog();
    EXPECT_EQ(log.count("BeginScene()"), 1u);
    EXPECT_EQ(log.count("EndScene()"), 1u);
    EXPECT_TRUE(log.contains("SetViewport(0, 0, 1920, 1200, 0, 1)"));
    // State 27 is D3DRS_ALPHABLENDENABLE.
    EXPECT_TRUE(log.contains("SetRenderState(27, 1)")) << "blended";
    EXPECT_TRUE(log.contains("SetRenderState(27, 0)")) << "and blending off again after the frame";
    EXPECT_EQ(renderer.quadsDrawn(), 2u);
}

TEST_F(DisplayTest, TheBackgroundTheRootsScaleAlphaAndTheViewportPlaceTheQuads)
{
    // Scales and alpha are percentages. The menu's corner goes from (100, 50) to (50, 25) and its
    // size from 800 by 600 to 400 by 300, while the background keeps the full 1920 by 1200.
    view.setVariable("_level0._xscale", Value(50.0));
    view.setVariable("_level0._yscale", Value(50.0));
    // Set on the menu alone, yet the button inside it is expected at 0.5 as well, because alpha
    // passes down the tree.
    view.setVariable("_level0.menu._alpha", Value(50.0));
    movie::Viewport viewport;
    // The buffer size ends up in the device's viewport and in the last two shape constants. The
    // positions and edges stay in the movie's own units.
    viewport.bufferWidth = 1280;
    viewport.bufferHeight = 1024;
    view.setViewport(viewport);
    draw();
    EXPECT_EQ(quads(), (std::vector<std::string>{quad(0, 0, 1920, 0, 0, 1200, 0x102030, 1, 1280, 1024),
                                                 quad(50, 25, 400, 0, 0, 300, 0x203040, 0.5, 1280, 1024),
                                                 quad(60, 275, 100, 0, 0, 30, 0x808080, 0.5, 1280, 1024)}));
    EXPECT_TRUE(d3d::callLog().contains("SetViewport(0, 0, 1280, 1024, 0, 1)"));
}

TEST_F(DisplayTest, AMaskCutsItsSubtreeAndDrawnLinesAreThickQuads)
{
    view.setBackgroundAlpha(0.0f);
    // The menu cut to its left 50 by 40 pixels; a line across the emblem's clip.
    view.invoke("makeNewMask", {Value(u"_level0"), Value(u"_level0.menu"), Value(100.0), Value(50.0), Value(50.0),
                                Value(40.0)});
    // The clip's origin is at (120, 550), so the line runs at y = 560. Being 4 thick, its quad
    // starts 2 higher, at 558.
    view.invoke("drawMinimapLine", {Value(u"_level0.menu.ok"), Value(0.0), Value(10.0), Value(100.0), Value(10.0),
                                    Value(0xFEFBA6), Value(0.5), Value(4.0)});
    draw();
    // The mask covers x 100 to 150 and y 50 to 90, and the button starts at y = 550. The -0.0
    // matters, because the log is compared as text and shows the sign.
    EXPECT_EQ(quads(), (std::vector<std::string>{quad(100, 50, 50, 0, 0, 40, 0x203040, 1),
                                                 quad(120, 558, 100, 0, -0.0, 4, 0xFEFBA6, 0.5)}))
        << "the button lies outside the mask; the line is not cut";
    // Takes away the line but not the mask, so only the cut menu is left to draw.
    view.invoke("clearMinimapLines", {Value(u"_level0.menu.ok")});
    d3d::callLog().clear();
    draw();
    EXPECT_EQ(quads().size(), 1u);
}

TEST_F(DisplayTest, AnImageIsItsSourcesTextureStretchedOverItsBoxAndCutByAMask)
{
    view.setBackgroundAlpha(0.0f);
    std::vector<std::string> asked;
    // Notes each request and answers with a small managed texture. The tests look only at where it
    // is drawn, so its contents are left unset.
    renderer.setImageSource([&asked](IDirect3DDevice9* device, const std::string& source) -> IDirect3DTexture9* {
        asked.push_back(source);
        IDirect3DTexture9* texture = nullptr;
        return SUCCEEDED(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))
                   ? texture
                   : nullptr;
    });
    // Picks the draws that set three vertex registers: the eight numbers of a plain quad, then
    // four texture coordinates.
    const auto texturedQuads = [] {
        std::vector<std::string> shapes;
        for (const std::string& line : d3d::callLog().matching("SetVertexShaderConstantF(0, 3:")) {
            shapes.push_back(line.substr(line.find(':') + 1, line.size() - line.find(':') - 2));
        }
        return shapes;
    };
    draw();
    draw();
    EXPECT_EQ(asked, (std::vector<std::string>(2, "img://3d/emblem")))
        << "a picture of the game is asked for at every draw (a file's once, while bound)";
    // The emblem at (700, 10) in the menu at (100, 50): the whole texture over 64 × 64 pixels,
    // tinted by white at the clip's alpha.
    EXPECT_EQ(texturedQuads(), (std::vector<std::string>(2, numbers({800, 60, 64, 0, 0, 64, 1920, 1200, 0, 0, 1, 1}))));
    EXPECT_EQ(d3d::callLog().matching("SetPixelShaderConstantF(0, 2: 1 1 1 1 0 0 0 0)").size(), 2u)
        << "tinted, not coverage";

    // A mask over the emblem's left half shows the texture's left half.
    view.invoke("makeNewMask", {Value(u"_level0"), Value(u"_level0.menu"), Value(800.0), Value(60.0), Value(32.0),
                                Value(64.0)});
    d3d::callLog().clear();
    draw();
    // The mask leaves 32 of the 64 pixels, so the right edge of the texture range moves from 1 to
    // 32 / 64 = 0.5. Without that the whole picture would be squeezed into half the width.
    EXPECT_EQ(texturedQuads(), (std::vector<std::string>{numbers({800, 60, 32, 0, 0, 64, 1920, 1200, 0, 0, 0.5, 1})}));

    // A source without a texture draws nothing.
    asked.clear();
    renderer.setImageSource([&asked](IDirect3DDevice9*, const std::string& source) -> IDirect3DTexture9* {
        asked.push_back(source);
        return nullptr;
    });
    d3d::callLog().clear();
    draw();
    draw();
    EXPECT_TRUE(texturedQuads().empty());
    // A null answer is not remembered: two draws ask twice, so a picture that turns up later can
    // still appear.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(DisplayTest, ABorderIsFourStripsOfTwoUnitsInsideTheClipsBoxOverItsColour)
{
    // A movie of its own instead of the fixture, with the horizontal scale halved so that the two
    // directions of the border can be told apart.
    movie::MovieView framed{readText("<movie><clip name=\"b\" x=\"10\" y=\"20\" width=\"100\" height=\"40\" "
                                     "color=\"#000080\" border=\"#FF0000\" xscale=\"50\"/></movie>")};
    framed.setBackgroundAlpha(0.0f);
    ASSERT_TRUE(renderer.beginFrame());
    framed.display(renderer);
    renderer.endFrame();
    // The box is 50 by 40. Top and bottom strips are 2 high, the lower one at 20 + 40 - 2 = 58.
    // The side strips are 2 × 0.5 = 1 wide, the right one at 10 + 50 - 1 = 59. They run from 22
    // for 36 units, between the other two, so no corner is painted twice.
    EXPECT_EQ(quads(), (std::vector<std::string>{quad(10, 20, 50, 0, 0, 40, 0x000080, 1),
                                                 quad(10, 20, 50, 0, 0, 2, 0xFF0000, 1),
                                                 quad(10, 58, 50, 0, 0, 2, 0xFF0000, 1),
                                                 quad(10, 22, 1, 0, 0, 36, 0xFF0000, 1),
                                                 quad(59, 22, 1, 0, 0, 36, 0xFF0000, 1)}))
        << "the clip's scale thins its sides";
}

TEST_F(DisplayTest, NothingIsDrawnWhileTheViewIsHiddenOrTheDeviceIsLost)
{
    view.setVisible(false);
    // A hidden view does not stop the frame: beginFrame still succeeds and only the view adds
    // nothing.
    draw();
    EXPECT_TRUE(quads().empty());
    d3d::callLog().clear();
    view.setVisible(true);
    renderer.setDeviceLost(true);
    EXPECT_FALSE(renderer.isUsable());
    EXPECT_FALSE(renderer.beginFrame());
    // Called although beginFrame has failed: display itself must keep off a lost device.
    view.display(renderer);
    EXPECT_TRUE(quads().empty());
    EXPECT_FALSE(d3d::callLog().contains("BeginScene()"));
    // Binding the same device is enough to clear the lost state.
    ASSERT_TRUE(renderer.bind(setup.device)) << "a reset binds the renderer again";
    EXPECT_TRUE(renderer.isUsable());
}

} // namespace
} // namespace MovieTest
