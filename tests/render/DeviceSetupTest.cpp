/*
 * Sets up a Direct3D 9 device against a scripted Direct3D and checks what it asked for and what it
 * reports afterwards. A test first writes the driver's answers into d3d::script() or fills in the
 * settings, because set-up reads both, and then calls makeDevice, which leaves the new device in
 * the fixture's device member. Results are read from the call log, from recording(), from the
 * calls noted by the window objects and from the device's getters. Rounds of a loop share the
 * script and the log unless the test resets them. The last test checks the format table without a
 * device.
 */
#include "DeviceFixture.h"

#include "render/DeviceCaps.h"
#include "render/TextureFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using RenderTest::DeviceFixture;
using RenderTest::logName;

class DeviceSetup : public DeviceFixture {};

TEST_F(DeviceSetup, WithoutSettingsAWindowedDeviceOf1280x720OpensOnTheDesktopWindow)
{
    Render::Device_Dx9& dev = makeDevice(nullptr);

    EXPECT_EQ(dev.state(), Render::Device_Dx9::Usable);
    EXPECT_FALSE(dev.isLost());
    EXPECT_EQ(dev.window(), &desktop);
    EXPECT_TRUE(dev.isWindowed());
    // A DisplayMode lists width, height, format row, flags and refresh rate, and row 6 is
    // X8R8G8B8. The two modes differ only in the refresh rate, which Direct3D 9 requires to be 0
    // for a windowed device.
    EXPECT_EQ(dev.getWindowedMode(), (Render::DisplayMode{1280, 720, 6, 0, 0}));
    EXPECT_EQ(dev.getFullscreenMode(), (Render::DisplayMode{1280, 720, 6, 0, 60}));
    // In Direct3D's terms 0x50 joins hardware vertex processing (0x40) with a pure device (0x10),
    // format 0 takes over the desktop's format, depth 1/75 asks for an automatic D24S8 surface,
    // and interval 0x80000000 presents without waiting for the vertical blank.
    EXPECT_EQ(d3d::callLog().matching("CreateDevice"),
              std::vector<std::string>{"CreateDevice(0, 1, 0x50, 1280x720, format 0, windowed 1, depth 1/75, "
                                       "refresh 0, interval 0x80000000) -> 0x00000000"});
    // The desktop (a popup without a frame) is placed at (100, 100) and shown.
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"SetWindowPos(-2, 100, 100, 1280, 720, 0x0)", "ShowWindow(1)"}));
    EXPECT_EQ(GetPropW(&desktop, u"Device"), &dev);
    EXPECT_EQ(dev.getDesktopMode(), (Render::DisplayMode{1920, 1080, 6, 0, 60}));

    EXPECT_TRUE(d3d::callLog().contains("Direct3DCreate9(32)"));
    EXPECT_TRUE(d3d::callLog().contains("SetFVF(0x0)"));
    EXPECT_EQ(d3d::callLog().matching("D3DXCreateFontW").size(), 1u);
    // A backward search from position 0 can match only at the start, so this compares the
    // beginning of the entry and leaves what follows the font name open.
    EXPECT_EQ(d3d::callLog().matching("D3DXCreateFontW")[0].rfind("D3DXCreateFontW(14, 8, 0, 0, 0, 0, 7, 0, 0, Arial)", 0),
              0u);

    // The device must be gone before the second lookup. From here on dev refers to a destroyed
    // object and can't be used.
    device.reset();
    EXPECT_EQ(GetPropW(&desktop, u"Device"), nullptr) << "the property goes with the device";
}

TEST_F(DeviceSetup, TheSettingsPlaceTheirWindowAndChooseDisplayAndVerticalSync)
{
    Render::DeviceSettings settings = settingsForWindow();
    settings.mode = {1024, 600, 0, Render::DisplayMode::kFlagVerticalSync, 75};
    // The client area keeps its corner at (100, 100), so the window starts at 100 - 8 = 92 and 100
    // - 8 - 23 = 69. Its size is 1024 + 2 * 8 = 1040 by 600 + 2 * 8 + 23 = 639.
    makeDevice(&settings);

    // The window's sizing frame (8) and caption (23) surround the 1024 x 600 client area.
    EXPECT_EQ(appWindow.calls,
              (std::vector<std::string>{"SetWindowPos(-2, 92, 69, 1040, 639, 0x0)", "ShowWindow(1)"}));
    EXPECT_EQ(GetPropW(&appWindow, u"Device"), device.get());
    EXPECT_EQ(recording().presentParameters().BackBufferWidth, 1024u);
    EXPECT_EQ(recording().presentParameters().BackBufferHeight, 600u);
    // The windowed mode copies the full-screen one but keeps the flags and refresh 0 it needs.
    EXPECT_EQ(device->getWindowedMode(), (Render::DisplayMode{1024, 600, 0, 0, 0}));
    // The refresh rate of 75 survives only in the full-screen mode. Both stored modes have flags 0
    // although the settings carried the vertical sync flag, so the next step sets that flag on the
    // windowed mode directly.
    EXPECT_EQ(device->getFullscreenMode(), (Render::DisplayMode{1024, 600, 0, 0, 75}));

    // Vertical sync follows the windowed mode's flag.
    device->setWindowedMode({1024, 600, 0, Render::DisplayMode::kFlagVerticalSync, 0});
    // The interval is read after the switch and a present have run with the new mode, since
    // storing a mode and applying it are separate calls.
    device->displayModeSwitch(false);
    device->present();
    EXPECT_EQ(recording().presentParameters().PresentationInterval, D3DPRESENT_INTERVAL_ONE);
}

TEST_F(DeviceSetup, SoftwareDeviceRowsCreateWithSoftwareVertexProcessingWhateverTheSettingsSay)
{
    struct Case {
        std::uint32_t row;
        D3DDEVTYPE type;
        DWORD behaviour;
    };
    // Rows 0 and 1 hand the requested flags on unchanged, while rows 2 and 3 replace them.
    const Case cases[] = {
        {0, D3DDEVTYPE_HAL, 0x44},
        {1, D3DDEVTYPE_SW, 0x44},
        {2, D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {3, D3DDEVTYPE_NULLREF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case& c : cases) {
        Render::DeviceSettings settings = settingsForWindow();
        settings.deviceType = c.row;
        // 0x44 is hardware vertex processing (0x40) with the multithreaded flag (0x4). It shares
        // no bit with software processing (0x20), so the exact comparison below also fails if the
        // flags were merged instead of replaced.
        settings.behaviourFlags = 0x44;
        makeDevice(&settings);
        EXPECT_EQ(recording().deviceType(), c.type) << "row " << c.row;
        EXPECT_EQ(recording().behaviourFlags(), c.behaviour) << "row " << c.row;
    }
}

TEST_F(DeviceSetup, InstancingComesWithShaderModel3OrTheDriversFormatCode)
{
    // The code packs its first letter into the lowest byte, which gives 0x54534E49. The log shows
    // it in hexadecimal for the format check but in decimal as a render state value, hence
    // to_string. State 154 is the point size, which serves here as the switch for instancing.
    const D3DFORMAT inst = MAKEFOURCC('I', 'N', 'S', 'T');
    const std::string switchOn = "SetRenderState(154, " + std::to_string(inst) + ")";
    struct Case {
        DWORD vertexShader;
        bool driverHasCode;
        bool instancing;
        bool checked;
    };
    // Shader model 3.0 is enough by itself and the driver is not asked. With 2.0 the driver is
    // asked, and its answer decides.
    const Case cases[] = {
        {D3DVS_VERSION(3, 0), false, true, false},
        {D3DVS_VERSION(2, 0), true, true, true},
        {D3DVS_VERSION(2, 0), false, false, true},
    };
    for (const Case& c : cases) {
        // Without this reset the third case would inherit the second one's checkFormat, which
        // accepts the code, and log entries of earlier rounds would satisfy the searches below.
        d3d::resetScript();
        d3d::callLog().clear();
        d3d::script().caps.VertexShaderVersion = c.vertexShader;
        if (c.driverHasCode) {
            d3d::script().checkFormat = [](DWORD, D3DRESOURCETYPE, D3DFORMAT) { return S_OK; };
        }
        makeDevice(nullptr);
        EXPECT_EQ(device->instancingSupported(), c.instancing);
        EXPECT_EQ(!d3d::callLog().matching("CheckDeviceFormat(0, 1, 22, 0x0, 1, 0x54534E49)").empty(), c.checked);
        // The render state is written only where the driver's code provides instancing. Shader
        // model 3.0 reports support but needs no switch.
        EXPECT_EQ(d3d::callLog().contains(switchOn), c.instancing && c.checked);
        Render::DeviceCaps caps;
        device->getCaps(&caps);
        EXPECT_EQ(caps.instancing, c.instancing ? 1u : 0u);
    }
}

TEST_F(DeviceSetup, TheDesktopFormatMapsBackToItsRowOrTheUnknownRow)
{
    // DXT1 has no row of its own in this lookup and so ends at 14, just as D3DFMT_UNKNOWN does.
    const std::pair<D3DFORMAT, std::uint32_t> cases[] = {
        {D3DFMT_X8R8G8B8, 6},
        {D3DFMT_R8G8B8, 7},
        {D3DFMT_A8R8G8B8, 0},
        {MAKEFOURCC('N', 'U', 'L', 'L'), 13},
        {D3DFMT_DXT1, 14},
        {D3DFMT_UNKNOWN, 14},
    };
    for (const auto& [format, row] : cases) {
        // The scripted mode follows Direct3D's order, with the refresh rate before the format. The
        // 50 therefore moves from third place here to last place in the DisplayMode below.
        d3d::script().desktop = {1600, 900, 50, format};
        makeDevice(nullptr);
        EXPECT_EQ(device->getDesktopMode(), (Render::DisplayMode{1600, 900, row, 0, 50})) << format;
    }
}

TEST_F(DeviceSetup, ACapsRecordTellsTheShaderLevelAndTheAdaptersLimits)
{
    struct Case {
        DWORD primitives;
        DWORD vertexShader;
        std::uint32_t level;
    };
    // The primitive limit outweighs the shader version: 0xFFFF gives level 0 even with 3.0, and
    // one more gives level 2. Level 2 needs exactly 3.0, because 3.1 falls back to level 1.
    const Case cases[] = {
        {0xFFFF, D3DVS_VERSION(3, 0), 0},
        {0x10000, D3DVS_VERSION(2, 0), 1},
        {0x10000, D3DVS_VERSION(3, 0), 2},
        {0x10000, D3DVS_VERSION(3, 1), 1},
    };
    for (const Case& c : cases) {
        d3d::script().caps.MaxPrimitiveCount = c.primitives;
        d3d::script().caps.VertexShaderVersion = c.vertexShader;
        d3d::script().caps.MaxTextureWidth = 4096;
        makeDevice(nullptr);
        Render::DeviceCaps caps;
        // A value that getCaps must overwrite, so that the 3 below can't be a leftover.
        caps.flags = 77;
        device->getCaps(&caps);
        EXPECT_EQ(caps.flags, 3u);
        EXPECT_EQ(caps.shaderLevel, c.level) << std::hex << c.primitives << " " << c.vertexShader;
        EXPECT_EQ(caps.maxTextureWidth, 4096u);
        EXPECT_EQ(caps.reserved, 1u);
    }
}

TEST_F(DeviceSetup, FormatSupportAsksForTheRowsFormatWithTheUsageAndTypeOfTheUse)
{
    std::vector<std::tuple<DWORD, D3DRESOURCETYPE, D3DFORMAT>> asked;
    d3d::script().checkFormat = [&asked](DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
        asked.emplace_back(usage, type, format);
        return format == D3DFMT_R16F ? D3DERR_NOTAVAILABLE : S_OK;
    };
    makeDevice(nullptr);
    // Set-up can ask about formats too, as it does for instancing, and those questions must not
    // count.
    asked.clear();

    struct Case {
        std::uint32_t row;
        bool asTexture;
        bool asTarget;
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        bool supported;
    };
    // The first flag picks texture or surface as the type. The second picks the usage,
    // depth-stencil for depth rows and render target for others. Without it the usage is 0 even
    // for a depth format, as row 9 shows.
    const Case cases[] = {
        {0, true, true, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        {8, false, true, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
        {10, true, true, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, MAKEFOURCC('D', 'F', '1', '6'), true},
        {6, false, false, 0, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, true},
        {9, true, false, 0, D3DRTYPE_TEXTURE, D3DFMT_D16, true},
        {11, true, true, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R16F, false},
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(device->isFormatSupported(c.row, c.asTexture, c.asTarget), c.supported) << "row " << c.row;
        // Stops the test before asked[0] is read from an empty list.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], std::make_tuple(c.usage, c.type, c.format)) << "row " << c.row;
    }
}

TEST_F(DeviceSetup, DisplayModesOfTheAdapterComeInTheAskedRowAndNoneWithoutAnAdapter)
{
    // Made without set-up, so that the calls meet a device that has no adapter object yet.
    device = Core::makeRef<Render::Device_Dx9>();
    // The made-up entry shows that the list is emptied and not just left alone.
    std::vector<Render::DisplayMode> modes{{1, 1, 1, 1, 1}};
    device->enumerateDisplayModes(6, modes);
    EXPECT_TRUE(modes.empty()) << "no adapter object before setup";
    EXPECT_FALSE(device->isFormatSupported(6, true, false));

    d3d::script().modes[D3DFMT_X8R8G8B8] = {{800, 600, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 144, D3DFMT_X8R8G8B8}};
    device->setup(nullptr);
    device->enumerateDisplayModes(7, modes); // row 7 creates X8R8G8B8 too
    // The modes carry the row that was asked for, 7, and not the 6 that a lookup by X8R8G8B8 would
    // give.
    EXPECT_EQ(modes, (std::vector<Render::DisplayMode>{{800, 600, 7, 0, 60}, {1920, 1080, 7, 0, 144}}));
    // Row 0 creates A8R8G8B8, for which no modes are scripted, so the two entries of the previous
    // call must disappear.
    device->enumerateDisplayModes(0, modes);
    EXPECT_TRUE(modes.empty());
}

TEST_F(DeviceSetup, AFailedDeviceCreationIsFatal)
{
    d3d::script().createDeviceResult = D3DERR_NOTAVAILABLE;
    // The statement runs in a child process, so the fixture's own device stays unset. The text is
    // matched as a regular expression.
    EXPECT_DEATH(makeDevice(nullptr),
                 "Error in 'Render::Device_Dx9::setup' :\nCould not create DirectX-Device! Please check your "
                 "DirectX-installation and install the latest driver for your Graphikcard.");
}

TEST(TextureFormat, RowsGiveTheirFormatsAndDeviceFormatsFindTheirRows)
{
    // The two directions are not inverses: row 7 creates X8R8G8B8, and looking that format up
    // leads to row 6.
    EXPECT_EQ(Render::TextureFormat::createFormat(7), D3DFMT_X8R8G8B8);
    EXPECT_EQ(Render::TextureFormat::createFormat(13), MAKEFOURCC('N', 'U', 'L', 'L'));
    EXPECT_EQ(Render::TextureFormat::createFormat(14), 0xFFFFFFFFu);
    EXPECT_EQ(Render::TextureFormat::createFormat(200), 0xFFFFFFFFu) << "past the table reads as unknown";
    EXPECT_TRUE(Render::TextureFormat::isDepth(8) && Render::TextureFormat::hasStencil(8));
    EXPECT_TRUE(Render::TextureFormat::isDepth(9) && !Render::TextureFormat::hasStencil(9));
    EXPECT_TRUE(Render::TextureFormat::isDepth(10));
    EXPECT_FALSE(Render::TextureFormat::isDepth(6));
    // X8R8G8B8 is created by rows 6 and 7 but found only as row 6; row 7 is found by R8G8B8.
    EXPECT_EQ(Render::TextureFormat::rowOf(D3DFMT_X8R8G8B8), 6u);
    EXPECT_EQ(Render::TextureFormat::rowOf(D3DFMT_R8G8B8), 7u);
    EXPECT_EQ(Render::TextureFormat::rowOf(0xFFFFFFFFu), 14u) << "the unknown row is never found";
}

} // namespace
