// The game proxy's main-menu pictures of the options' language and the loading screen's capture,
// over a set-up device on the recording device and a file tree of the test's own.
#include "../ClientDataDouble.h"
#include "client/Ui/UiProxyGame.h"
#include "client/UserOptions.h"
#include "platform/render/RecordingDevice.h"
#include "render/DisplayMode.h"
#include "render/ResourceFixture.h"
#include "render/Texture_Dx9.h"
#include "support/DdsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Client::UiProxyGame;

// Joins a proxy to the resource fixture's device and file tree through a bare client double. Each
// test adds the pictures it needs, so a picture that was not added is missing.
class GamePicturesTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        // The base has to run first, since the device handed to the client below is taken from it.
        ResourceFixture::SetUp();
        options.current.values.game.language = "enUS";
        client.device = device.get();
        client.userOptions = &options;
        game.setClient(&client);
    }
    void TearDown() override
    {
        // The proxy gives up its textures before the base takes down the device they belong to.
        game.reset();
        ResourceFixture::TearDown();
    }

    // The folder name is used as given, so callers write it in lower case, the form in which the
    // proxy looks for it.
    void addPicture(const char* language, const char* file, std::uint32_t width, std::uint32_t height)
    {
        TestSupport::DdsLayout layout;
        layout.width = width;
        layout.height = height;
        addFileIn(std::string("/ui/locale/") + language, file, TestSupport::ddsFile(layout));
    }

    Client::UserOptions options;
    ClientTest::ClientDataDouble client;
    UiProxyGame game;
};

TEST_F(GamePicturesTest, TheMenuPicturesOfTheLanguageLoadOnceAndGiveTheirSizeWhenLoaded)
{
    // The attempts before any file exists also show that a failed load is not remembered: the same
    // calls succeed further down.
    EXPECT_FALSE(game.loadMenuBackground()) << "no background in the tree";
    EXPECT_EQ(game.menuBackgroundTexture(), nullptr);
    game.loadMenuLogo();
    EXPECT_EQ(game.menuLogoTexture(), nullptr) << "no logo in the tree: it keeps its size";
    EXPECT_EQ(game.logoWidth(), 350u);

    // The logo's 256 by 32 differs from the fixed 350 by 64, so the size read later can only come
    // from the file. The 8 by 8 picture under "dede" would give away a load from the wrong
    // language.
    addPicture("enus", "vl_logo.dds", 256, 32);
    addPicture("enus", "vl_bg.dds", 64, 16);
    addPicture("dede", "vl_bg.dds", 8, 8);
    game.loadMenuLogo();
    Render::Texture* logo = game.menuLogoTexture();
    ASSERT_NE(logo, nullptr);
    // Loading must have ended before the size is read; until then the logo would still answer with
    // its fixed size.
    ASSERT_TRUE(loadEnded(*logo));
    EXPECT_EQ(game.logoWidth(), 256u);
    EXPECT_EQ(game.logoHeight(), 32u);
    game.loadMenuLogo();
    EXPECT_EQ(game.menuLogoTexture(), logo) << "loaded once";

    EXPECT_TRUE(game.loadMenuBackground());
    ASSERT_NE(game.menuBackgroundTexture(), nullptr);
    ASSERT_TRUE(loadEnded(*game.menuBackgroundTexture()));
    EXPECT_EQ(game.backgroundWidth(), 64u) << "the options' language, in lower case";
    EXPECT_EQ(game.backgroundHeight(), 16u);
    // Here false means that no new load was begun, not that the picture is missing.
    EXPECT_FALSE(game.loadMenuBackground()) << "already loaded";
}

TEST_F(GamePicturesTest, ALanguageThatIsNoFolderNameLoadsNoPicture)
{
    addPicture("enus", "vl_bg.dds", 64, 16);
    // Two names contain a path separator and one is too short. None may reach the file tree as a
    // folder, and the logo must go on answering with its fixed size.
    for (const char* language : {"../enus", "en/us", "e"}) {
        options.current.values.game.language = language;
        EXPECT_FALSE(game.loadMenuBackground()) << language;
        game.loadMenuLogo();
        EXPECT_EQ(game.menuLogoTexture(), nullptr) << language;
        EXPECT_EQ(game.logoWidth(), 350u);
        EXPECT_EQ(game.logoHeight(), 64u);
    }
}

TEST_F(GamePicturesTest, TheLoadingCaptureIsATargetTextureOfTheDisplaysSize)
{
    EXPECT_EQ(game.loadingCaptureTexture(), nullptr);
    // The mode has to match the device's present state, because the windowed and the full-screen
    // size may differ.
    const Render::DisplayMode mode = device->isWindowed() ? device->getWindowedMode() : device->getFullscreenMode();
    ASSERT_GT(mode.width, 0u);
    ASSERT_GT(mode.height, 0u);
    game.createLoadingCapture();
    const auto* capture = dynamic_cast<const Render::Texture_Dx9*>(game.loadingCaptureTexture());
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(loadEnded(*capture));
    D3DVOLUME_DESC level{};
    ASSERT_TRUE(capture->info(level));
    EXPECT_EQ(level.Width, mode.width);
    EXPECT_EQ(level.Height, mode.height);
    // Direct3D 9 can stretch the back buffer only into a surface that is a render target, so a
    // plain texture of the right size would not do.
    EXPECT_NE(level.Usage & D3DUSAGE_RENDERTARGET, 0u);

    game.reset();
    EXPECT_EQ(game.loadingCaptureTexture(), nullptr) << "the capture goes with the client";
}

TEST_F(GamePicturesTest, TheLastFrameIsCopiedIntoTheCaptureWithPointFiltering)
{
    d3d::callLog().clear();
    game.captureLastFrame();
    EXPECT_TRUE(d3d::callLog().matching("StretchRect").empty()) << "no capture to copy into yet";

    game.createLoadingCapture();
    ASSERT_NE(game.loadingCaptureTexture(), nullptr);
    ASSERT_TRUE(loadEnded(*dynamic_cast<const Render::Texture_Dx9*>(game.loadingCaptureTexture())));
    // Creating the capture may leave calls in the log. Clearing it makes the single copy counted
    // below the one from captureLastFrame.
    d3d::callLog().clear();
    game.captureLastFrame();
    const std::vector<std::string> copies = d3d::callLog().matching("StretchRect");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].find(", all, "), std::string::npos) << copies[0] << ": the whole back buffer";
    // The last argument is the filter, and 1 is Direct3D's point filter. It suffices because the
    // capture has the display's size, so no pixel needs blending.
    EXPECT_NE(copies[0].find(", all, 1)"), std::string::npos) << copies[0] << ": into all of it, point filtered";
}

} // namespace
