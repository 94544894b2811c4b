#pragma once
// The screens drawn by the movie runtime on the GL device (Mesa's software rasteriser) at the
// stage's own size, 1920 x 1200, so that stage points are frame pixels. Frames are also written
// as PNG files ("pixels/<suite>.<test>.<frame>.png"); the tests probe pixels.
//
//     class MarketPixels : public ScreenPixelTest::ScreenPixels {};
//     NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiTrade.swf", nullptr, true, 2, 0);
//     const ScreenPixelTest::ScreenPicture picture = draw({movie->instance()}, "market");
//     EXPECT_EQ(picture.at(960, 600), kPanelColour);
//
// A fixture of another kind (one with a client, say) holds a ScreenDevice instead and draws the
// views of its own player with it.
#include "client/Ui/UiProxySet.h"
#include "core/RefPtr.h"
#include "l10n/L10nLib.h"
#include "platform/render/D3d9.h"
#include "platform/render/pixels/PixelFixture.h"
#include "services/gui/CGFxPlayer.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace movie {
class MovieView;
}

namespace ScreenPixelTest {

constexpr UINT kStageWidth = 1920;
constexpr UINT kStageHeight = 1200;
// What the frame is cleared to before the views are drawn.
constexpr D3DCOLOR kCleared = 0xFF203040u;

// A drawn frame, top row first.
class ScreenPicture {
public:
    ScreenPicture() = default;
    ScreenPicture(std::vector<std::uint8_t> bgra, std::size_t pitch, UINT width, UINT height);

    bool empty() const { return m_bgra.empty(); }
    UINT width() const { return m_width; }
    UINT height() const { return m_height; }
    // The pixel at the stage point (0 outside the frame).
    D3DCOLOR at(double stageX, double stageY) const;
    // How many pixels of the box [x0, x1) x [y0, y1) differ from the background colour.
    int inked(double x0, double y0, double x1, double y1, D3DCOLOR background) const;

private:
    std::vector<std::uint8_t> m_bgra;
    std::size_t m_pitch = 0;
    UINT m_width = 0;
    UINT m_height = 0;
};

// The bytes of a bundled file of data/ui ("GuiTrade.swf", "glyph_lib_latin.swf").
std::string bundledBytes(const std::string& name);

// Draws the views' stages, in order (the first at the bottom), on the device at the stage's
// size, with the bundled Latin glyphs and the pictures their image nodes name (files of the
// build's data folder, then of the sources'; "img://" pictures stay undrawn); the frame is
// written under the name. With a smaller viewport (a display of that size) nothing is drawn
// outside it.
ScreenPicture drawViews(IDirect3DDevice9* device, std::initializer_list<movie::MovieView*> views,
                        const std::string& frame, UINT viewportWidth = kStageWidth,
                        UINT viewportHeight = kStageHeight);

// The English string table as the build compiles it, loaded while this lives: the screens'
// captions are its text ids.
class EnglishStrings {
public:
    EnglishStrings();
    ~EnglishStrings();
    EnglishStrings(const EnglishStrings&) = delete;
    EnglishStrings& operator=(const EnglishStrings&) = delete;
    bool loaded() const { return m_table != nullptr; }

private:
    NL10nIntern::TableHandle m_table = nullptr;
};

// A GL device at the stage's size for fixtures of any kind; every seam object it made is gone
// again when it is.
class ScreenDevice {
public:
    ScreenDevice();
    ~ScreenDevice();
    ScreenDevice(const ScreenDevice&) = delete;
    ScreenDevice& operator=(const ScreenDevice&) = delete;

    bool ready() const { return m_device != nullptr; }
    IDirect3DDevice9* device() const { return m_device; }
    ScreenPicture draw(std::initializer_list<movie::MovieView*> views, const std::string& frame,
                       UINT viewportWidth = kStageWidth, UINT viewportHeight = kStageHeight) const;

private:
    std::size_t m_liveAtStart = 0;
    IDirect3D9* m_adapter = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

// A started core over the bundled GUI data (the movies of data/ui, the glyph libraries and font
// maps) with a GUI player set up over it (no device of its own: the fixture draws), the GUI's
// classes and the built screens registered, the English string table loaded for the captions;
// the device at the stage's size.
class ScreenPixels : public PixelTest::PixelFixture {
protected:
    ScreenPixels();
    void SetUp() override;
    void TearDown() override;

    NGFxGUI::CGFxPlayer& player() { return *m_player; }
    ScreenPicture draw(std::initializer_list<movie::MovieView*> views, const std::string& frame)
    {
        return drawViews(device, views, frame);
    }
    static std::string bundledBytes(const std::string& name) { return ScreenPixelTest::bundledBytes(name); }
    // The proxies the registered screens are made over: a set no client connects.
    Client::UiProxySet& proxies() { return m_proxies; }

private:
    TestSupport::StartedCore m_core;
    Client::UiProxySet m_proxies;
    Core::RefPtr<NGFxGUI::CGFxPlayer> m_player;
    std::optional<EnglishStrings> m_strings;
};

} // namespace ScreenPixelTest
