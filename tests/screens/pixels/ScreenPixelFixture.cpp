/*
 * Turns movie views into pixels that a test can probe. The path runs through drawViews: it clears
 * the target, lets a short-lived renderer display each view in turn, reads the back buffer, saves
 * an opaque copy and returns the bytes as read in a ScreenPicture. Glyphs and image files come
 * from the helpers at the top, which record a test failure instead of throwing. ScreenDevice owns
 * a device for fixtures of other kinds, while ScreenPixels brings up strings, device, core and
 * player in that order before a test may create a movie.
 */
#include "ScreenPixelFixture.h"

#include "core/Vfs/FsRoot.h"
#include "l10n/L10nLib.h"
#include "platform/movie/FontLibrary.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/Renderer.h"
#include "platform/render/D3dx.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/pixels/PngFrames.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/GuiClassRegistry.h"
#include "support/Eventually.h"
#include "support/GuiFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace ScreenPixelTest {

namespace {

// The Latin glyphs, read once for the program.
const movie::FontLibrary& latinFonts()
{
    static movie::FontLibrary fonts;
    // The static initialiser runs once, so an unreadable library is reported by the first draw
    // only, and later draws get a library without its glyphs.
    static const bool read = [] {
        const std::string bytes = bundledBytes("glyph_lib_latin.swf");
        const movie::MovieReadResult movie = movie::readMovie(bytes.data(), bytes.size());
        if (!movie.movie) {
            ADD_FAILURE() << "glyph_lib_latin.swf: " << movie.error;
            return false;
        }
        fonts.addFonts(*movie.movie);
        return true;
    }();
    static_cast<void>(read);
    return fonts;
}

// The bytes of a file of the data folder: the build's (the pictures it draws) before the sources'.
std::string dataBytes(const std::string& name)
{
    // The first root whose file opens wins, even if that file is empty. A name found under neither
    // root gives an empty string, which the callers take as a failed read.
    for (const char* root : {MERCHANT_BINARY_DIR "/data/", MERCHANT_SOURCE_DIR "/data/"}) {
        std::ifstream file(root + name, std::ios::binary);
        if (file) {
            return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        }
    }
    return {};
}

// The texture of an image node's picture, as the player makes it from a file of the tree (whose
// names are lower case); the game's own "img://" pictures are not drawn here.
IDirect3DTexture9* dataImageTexture(IDirect3DDevice9* device, const std::string& source)
{
    std::string name = source;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (name.rfind("img://", 0) == 0) {
        return nullptr;
    }
    // Leading slashes go because the roots already end in one: "/UI/Icons/A.png" is looked up as
    // "ui/icons/a.png".
    name.erase(0, name.find_first_not_of('/'));
    const std::string bytes = dataBytes(name);
    IDirect3DTexture9* texture = nullptr;
    // The empty check comes first, so the decoder is not called for a missing file. One mip level
    // is requested.
    if (bytes.empty() ||
        FAILED(D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 0, nullptr, nullptr, &texture))) {
        ADD_FAILURE() << "the picture \"" << source << "\" of a movie cannot be read";
        return nullptr;
    }
    return texture;
}

} // namespace

ScreenPicture::ScreenPicture(std::vector<std::uint8_t> bgra, std::size_t pitch, UINT width, UINT height)
    : m_bgra(std::move(bgra)), m_pitch(pitch), m_width(width), m_height(height)
{
}

D3DCOLOR ScreenPicture::at(double stageX, double stageY) const
{
    // Checked before the casts, since converting a negative double to an unsigned type is
    // undefined. A default-made picture has width 0, so every point of it gives 0. Inside the
    // frame the casts cut off fractions: 3.5 reads pixel 3.
    if (stageX < 0.0 || stageY < 0.0 || stageX >= m_width || stageY >= m_height) {
        return 0;
    }
    return PixelTest::pixelAt(m_bgra, m_pitch, static_cast<std::size_t>(stageX), static_cast<std::size_t>(stageY));
}

int ScreenPicture::inked(double x0, double y0, double x1, double y1, D3DCOLOR background) const
{
    int count = 0;
    // Samples one point per pixel step from the box's start: x from 4 to 52 reads 48 pixels of a
    // row, 4 to 51.
    for (double y = y0; y < y1; y += 1.0) {
        for (double x = x0; x < x1; x += 1.0) {
            const D3DCOLOR pixel = at(x, y);
            // Zero is what at() gives outside the frame, so the part of a box beyond the edge does
            // not count as ink.
            count += pixel != 0 && pixel != background ? 1 : 0;
        }
    }
    return count;
}

std::string bundledBytes(const std::string& name)
{
    // A file that cannot be opened gives an empty string and records no failure; the caller has to
    // notice.
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/" + name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

ScreenPicture drawViews(IDirect3DDevice9* device, std::initializer_list<movie::MovieView*> views,
                        const std::string& frame, UINT viewportWidth, UINT viewportHeight)
{
    if (device == nullptr) {
        ADD_FAILURE() << "no device to draw on";
        return {};
    }
    movie::Viewport viewport;
    viewport.bufferWidth = static_cast<int>(viewportWidth);
    viewport.bufferHeight = static_cast<int>(viewportHeight);
    {
        // The block ends the renderer's life before the back buffer is read.
        movie::Renderer renderer;
        if (!renderer.bind(device)) {
            ADD_FAILURE() << "the movie renderer cannot bind the device";
            return {};
        }
        renderer.setFonts(&latinFonts());
        renderer.setImageSource(dataImageTexture);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), S_OK);
        EXPECT_TRUE(renderer.beginFrame());
        for (movie::MovieView* view : views) {
            // A null view fails the test, but the others are still drawn, so the saved frame shows
            // what there was.
            if (view == nullptr) {
                ADD_FAILURE() << "a view to draw is missing";
                continue;
            }
            // With a transparent background a view leaves the clear colour and the views drawn
            // before it visible wherever it draws nothing itself. The setting stays on the view
            // afterwards.
            view->setBackgroundAlpha(0.0f);
            view->setViewport(viewport);
            view->display(renderer);
        }
        renderer.endFrame();
    }
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint8_t> picture = PixelTest::backBufferPicture(device, &width, &height);
    if (picture.empty()) {
        ADD_FAILURE() << "the back buffer cannot be read";
        return {};
    }
    // Only the saved copy gets its alpha, the fourth byte of each pixel, set to opaque. The
    // returned picture keeps the alpha as read, so colour comparisons in the tests include it.
    std::vector<std::uint8_t> opaque = picture;
    for (std::size_t i = 3; i < opaque.size(); i += 4) {
        opaque[i] = 0xFF;
    }
    PixelTest::saveFrame(frame, opaque, static_cast<int>(width), static_cast<int>(height));
    return ScreenPicture(std::move(picture), static_cast<std::size_t>(width) * 4, width, height);
}

EnglishStrings::EnglishStrings()
{
    const std::string table = dataBytes("ui/locale/enus/global.res");
    // A missing or empty table leaves the handle null, which loaded() reports.
    if (!table.empty()) {
        m_table = NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size());
    }
}

EnglishStrings::~EnglishStrings()
{
    if (m_table != nullptr) {
        NL10nIntern::CL10nLib::instance().unload(m_table);
    }
}

ScreenDevice::ScreenDevice()
{
    if (PixelTest::testWindow() == nullptr) {
        return;
    }
    // Counted before the adapter is made, so both adapter and device must be gone for the
    // destructor's comparison to hold.
    m_liveAtStart = d3dLiveObjectCount();
    m_adapter = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = kStageWidth;
    parameters.BackBufferHeight = kStageHeight;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = PixelTest::testWindow();
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    // The null test short-circuits, so CreateDevice is not called without an adapter. On failure
    // the handle is null and ready() is false.
    if (m_adapter == nullptr ||
        FAILED(m_adapter->CreateDevice(0, D3DDEVTYPE_HAL, PixelTest::testWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                       &parameters, &m_device))) {
        ADD_FAILURE() << "no GL device on this machine: " << gl::deviceFailure();
        m_device = nullptr;
    }
}

ScreenDevice::~ScreenDevice()
{
    // Both are released before the checks below. Any counted object made since the constructor and
    // still alive here fails the test, so whatever holds one must let go first.
    safeRelease(m_device);
    safeRelease(m_adapter);
    EXPECT_EQ(gl::GlDevice::takeGlError(), 0u) << "GL reported an error";
    EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
}

ScreenPicture ScreenDevice::draw(std::initializer_list<movie::MovieView*> views, const std::string& frame,
                                 UINT viewportWidth, UINT viewportHeight) const
{
    return drawViews(m_device, views, frame, viewportWidth, viewportHeight);
}

ScreenPixels::ScreenPixels() : m_core(TestSupport::bundledGuiFiles()), m_player(Core::makeRef<NGFxGUI::CGFxPlayer>()) {}

void ScreenPixels::SetUp()
{
    PixelTest::PixelFixture::SetUp();
    m_strings.emplace();
    ASSERT_TRUE(m_strings->loaded()) << "the English string table is not built";
    ASSERT_NE(makeDevice(D3DDEVTYPE_HAL, kStageWidth, kStageHeight), nullptr);
    ASSERT_TRUE(m_core.started());
    // Each attempt runs one frame of the core and then calls init again, until it returns true or
    // the wait gives up.
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            TestSupport::StartedCore::frame();
            return m_player->init(nullptr, nullptr, Core::FsRoot::instance()->root(), 0, 0);
        },
        "the player's set-up"));
    // Registration follows a successful init and precedes any movie the test creates.
    NGFxGUI::registerGuiClasses(*m_player);
    NGFxGUI::registerScreens(*m_player, {m_proxies, nullptr});
}

void ScreenPixels::TearDown()
{
    // The player goes first, while the strings and the base fixture's device are still there; the
    // rest undoes SetUp in reverse.
    m_player->shutdown();
    m_strings.reset();
    PixelTest::PixelFixture::TearDown();
}

} // namespace ScreenPixelTest
