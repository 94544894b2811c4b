// The display adapter: SDL's display modes as Direct3D's, and the adapter answering from SDL's
// dummy video driver (no display needed) or from no video at all.
#include "platform/render/RecordingDevice.h"
#include "platform/render/gl/GlAdapter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Mode = std::tuple<UINT, UINT, UINT>; // width, height, refresh rate

// Leaves out the format so that a whole list compares against plain tuples in one EXPECT_EQ. The
// order is kept, which lets the same comparison check the sorting.
std::vector<Mode> sizes(const std::vector<D3DDISPLAYMODE>& modes)
{
    std::vector<Mode> result;
    for (const D3DDISPLAYMODE& mode : modes) {
        result.emplace_back(mode.Width, mode.Height, mode.RefreshRate);
    }
    return result;
}

TEST(GlAdapterModes, DisplayFormatsAreColourDepths)
{
    // Channel order, padding and alpha make no difference to the answer: RGB888, ARGB8888,
    // BGRX8888 and RGB24 all give X8R8G8B8. INDEX8 has a palette instead of colour channels and
    // gives D3DFMT_UNKNOWN.
    const struct {
        std::uint32_t sdl;
        D3DFORMAT d3d;
    } rows[] = {
        {SDL_PIXELFORMAT_RGB888, D3DFMT_X8R8G8B8},       {SDL_PIXELFORMAT_ARGB8888, D3DFMT_X8R8G8B8},
        {SDL_PIXELFORMAT_BGRX8888, D3DFMT_X8R8G8B8},     {SDL_PIXELFORMAT_RGB24, D3DFMT_X8R8G8B8},
        {SDL_PIXELFORMAT_RGB565, D3DFMT_R5G6B5},         {SDL_PIXELFORMAT_RGB555, D3DFMT_X1R5G5B5},
        {SDL_PIXELFORMAT_ARGB2101010, D3DFMT_A2R10G10B10}, {SDL_PIXELFORMAT_INDEX8, D3DFMT_UNKNOWN},
        {SDL_PIXELFORMAT_UNKNOWN, D3DFMT_UNKNOWN},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(gl::adapterFormatOf(row.sdl), row.d3d) << SDL_GetPixelFormatName(row.sdl);
    }
    // A display format asked for shows as itself.
    for (const D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A2R10G10B10}) {
        // Several SDL layouts share one Direct3D format, so the way back has to pick one of them.
        // Whichever it picks must map to the format it came from, or a mode asked for in one
        // format would be reported in another.
        EXPECT_EQ(gl::adapterFormatOf(gl::pixelFormatOf(format)), format) << format;
    }
    EXPECT_EQ(gl::pixelFormatOf(D3DFMT_UNKNOWN), static_cast<std::uint32_t>(SDL_PIXELFORMAT_UNKNOWN));
    // D24S8 is a depth-stencil format, which no display shows, so it has no SDL layout either.
    EXPECT_EQ(gl::pixelFormatOf(D3DFMT_D24S8), static_cast<std::uint32_t>(SDL_PIXELFORMAT_UNKNOWN));
}

TEST(GlAdapterModes, TheListHoldsEachModeOfTheFormatOnceSmallestFirst)
{
    // As SDL lists them: largest first, one entry per pixel layout, and a mode without a size as
    // some drivers report.
    const std::vector<gl::DisplayRecord> records = {
        {1920, 1080, 60, SDL_PIXELFORMAT_RGB888}, {1280, 1024, 75, SDL_PIXELFORMAT_RGB888},
        {1280, 1024, 60, SDL_PIXELFORMAT_RGB888}, {1280, 1024, 60, SDL_PIXELFORMAT_ARGB8888},
        {1600, 900, 60, SDL_PIXELFORMAT_RGB888},  {800, 600, 60, SDL_PIXELFORMAT_RGB565},
        {1024, 768, 0, SDL_PIXELFORMAT_RGB888},   {0, 0, 0, SDL_PIXELFORMAT_UNKNOWN},
        {0, 0, 0, SDL_PIXELFORMAT_RGB888},
    };
    // Nine records become five. The two without a size go, the RGB565 one belongs to another
    // format, and 1280x1024 at 60 is listed once although RGB888 and ARGB8888 both offer it. Equal
    // sizes are ordered by refresh rate, 60 before 75, and a rate of 0 does not drop a mode.
    EXPECT_EQ(sizes(gl::adapterModes(records, D3DFMT_X8R8G8B8)),
              (std::vector<Mode>{
                  {1024, 768, 0}, {1280, 1024, 60}, {1280, 1024, 75}, {1600, 900, 60}, {1920, 1080, 60}}));
    EXPECT_EQ(sizes(gl::adapterModes(records, D3DFMT_R5G6B5)), (std::vector<Mode>{{800, 600, 60}}));
    EXPECT_TRUE(gl::adapterModes(records, D3DFMT_A2R10G10B10).empty());
    EXPECT_TRUE(gl::adapterModes(records, D3DFMT_UNKNOWN).empty()) << "modes of no known depth are never listed";
    for (const D3DDISPLAYMODE& mode : gl::adapterModes(records, D3DFMT_X8R8G8B8)) {
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    }
}

// Runs SDL's video on the named driver for the test (a name SDL does not know: no video).
class GlAdapterTest : public ::testing::Test {
protected:
    // Each test calls this before it touches the adapter. The variable has to be set before
    // createAdapter, because SDL reads it when its video starts.
    void useDriver(const char* name)
    {
        const char* previous = std::getenv("SDL_VIDEODRIVER");
        // Copied into a string because the pointer from getenv may not survive the setenv below.
        // An empty optional means the variable was not set at all, which TearDown restores with
        // unsetenv.
        m_previousDriver = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        setenv("SDL_VIDEODRIVER", name, 1);
        // Counted before the adapter is created, so an adapter that outlives the test shows up as
        // a difference in TearDown.
        m_liveAtStart = d3dLiveObjectCount();
        adapter = gl::createAdapter();
    }

    // GoogleTest runs this even after a failed ASSERT in the test body, so the driver variable is
    // put back for the tests that follow. The adapter must be released before the objects are
    // counted.
    void TearDown() override
    {
        safeRelease(adapter);
        EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
        if (m_previousDriver) {
            setenv("SDL_VIDEODRIVER", m_previousDriver->c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
    }

    // Holds the reference from createAdapter; TearDown gives it up, so tests must not release it
    // themselves.
    IDirect3D9* adapter = nullptr;

private:
    std::optional<std::string> m_previousDriver;
    std::size_t m_liveAtStart = 0;
};

TEST_F(GlAdapterTest, AnswersWithTheDisplaysModes)
{
    useDriver("dummy");
    // SDL_WasInit returns the subset of the asked flags that is running, so equality shows that
    // video is up once the adapter exists.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), static_cast<Uint32>(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_DisplayMode shown{};
    // SDL is asked directly, and its answer gives the values expected from the adapter below.
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &shown), 0);
    ASSERT_GT(shown.w, 0);

    D3DDISPLAYMODE desktop;
    ASSERT_EQ(adapter->GetAdapterDisplayMode(0, &desktop), S_OK);
    EXPECT_EQ(desktop.Width, static_cast<UINT>(shown.w));
    EXPECT_EQ(desktop.Height, static_cast<UINT>(shown.h));
    EXPECT_EQ(desktop.RefreshRate, static_cast<UINT>(shown.refresh_rate));
    EXPECT_EQ(desktop.Format, gl::adapterFormatOf(shown.format));
    // Fatal, because no modes are listed for the unknown format and the search below would have
    // nothing to look through.
    ASSERT_NE(desktop.Format, D3DFMT_UNKNOWN);

    // The display's own mode is among those of its format.
    const UINT count = adapter->GetAdapterModeCount(0, desktop.Format);
    ASSERT_GT(count, 0u);
    bool listed = false;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        ASSERT_EQ(adapter->EnumAdapterModes(0, desktop.Format, i, &mode), S_OK);
        EXPECT_EQ(mode.Format, desktop.Format);
        // Only the size is compared, so an entry of the same size with another refresh rate also
        // counts as a match.
        listed = listed || (mode.Width == desktop.Width && mode.Height == desktop.Height);
    }
    EXPECT_TRUE(listed);

    D3DDISPLAYMODE mode;
    // Indices run from 0 to count - 1, so count itself is the first one refused.
    EXPECT_EQ(adapter->EnumAdapterModes(0, desktop.Format, count, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(adapter->EnumAdapterModes(0, desktop.Format, 0, nullptr), D3DERR_INVALIDCALL);
    // One display adapter only.
    EXPECT_EQ(adapter->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
    // This method returns a number and not an HRESULT, so a wrong adapter index can only show as
    // 0.
    EXPECT_EQ(adapter->GetAdapterModeCount(1, desktop.Format), 0u);
    EXPECT_EQ(adapter->EnumAdapterModes(1, desktop.Format, 0, &mode), D3DERR_INVALIDCALL);
}

TEST_F(GlAdapterTest, WithoutADisplayThereIsNoModeAndTheNullReferenceDeviceStillRecords)
{
    // SDL cannot start video under this name, yet createAdapter still has to hand back an object
    // that takes calls.
    useDriver("no-such-video-driver");
    D3DDISPLAYMODE mode;
    // Adapter 0 is a proper index with nothing to report, hence a different code from the
    // D3DERR_INVALIDCALL that adapter 1 gets in the test above.
    EXPECT_EQ(adapter->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(adapter->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
    // With a count of 0, even index 0 is past the end of the list.
    EXPECT_EQ(adapter->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &mode), D3DERR_INVALIDCALL);

    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 32;
    parameters.Windowed = 1;
    IDirect3DDevice9* device = nullptr;
    // The NULLREF device type is what selects the recording device here. It is created without a
    // window and without working SDL video.
    ASSERT_EQ(adapter->CreateDevice(0, D3DDEVTYPE_NULLREF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                    &device),
              S_OK);
    EXPECT_NE(d3d::recordingDevice(device), nullptr);
    // Released here because TearDown only releases the adapter, and a device still alive would
    // fail its count.
    safeRelease(device);
    EXPECT_EQ(adapter->CheckDeviceFormat(0, D3DDEVTYPE_NULLREF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE,
                                         MAKEFOURCC('I', 'N', 'S', 'T')),
              D3DERR_NOTAVAILABLE)
        << "the recording device's answer";
}

} // namespace
