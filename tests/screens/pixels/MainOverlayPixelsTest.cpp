// The main overlay drawn at the stage's size: a user message puts its text into the message
// field in the upper middle of the screen, centred, and nothing is drawn there before it; drawn
// over the bound HUD, as the running program layers them, the text stands over the HUD's frame.
// The game-speed and chat buttons each show a picture of their own.
#include "HudPixelChecks.h"
#include "ScreenPixelFixture.h"
#include "screens/hud/HudScreenFixture.h"

#include "core/WideString.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "platform/movie/MovieView.h"
#include "screens/hud/GuiMainOverlay.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using NGFxGUI::GuiMainOverlay;
using ScreenPixelTest::ScreenPicture;

// The message field: 1200 x 80, centred on the stage's middle, 240 from the top.
constexpr double kLeft = 360.0;
constexpr double kTop = 240.0;
// The field centred on a stage 1920 wide: (1920 - 1200) / 2 = 360 at the left, 360 + 1200 = 1560
// at the right.
constexpr double kRight = 1560.0;
constexpr double kBottom = 320.0;
// The right board's colour in the HUD's movie.
constexpr D3DCOLOR kHudBoard = 0xFF2B2118u;

// The message template of the English table.
class MainOverlayPixels : public ScreenPixelTest::ScreenPixels {
protected:
    // Loads the table before the test's body runs, so the template is there when a message is
    // shown. A failed load is recorded as a failure but doesn't stop the test.
    MainOverlayPixels()
    {
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        EXPECT_NE(m_handle, nullptr);
    }
    // The library is a single shared instance, so the table is taken out again, or later tests in
    // the same process would still find it. The bytes in m_table are released only after this
    // body, hence after the unload.
    ~MainOverlayPixels() override
    {
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }

    // %1 marks the place of the message's text, and the paragraph's centre alignment is what the
    // checks on the middle and the left edge rely on.
    l10ntest::Bytes m_table =
        l10ntest::buildTable(l10ntest::Layout::Wide, {{"ID_HTML_TMPL_CENTER", u"<p align=\"center\">%1</p>"}});
    // Stays null when loading fails, which tells the destructor that there is nothing to unload.
    NL10nIntern::TableHandle m_handle = nullptr;
};

TEST_F(MainOverlayPixels, AUserMessageDrawsItsTextInsideTheMessageField)
{
    NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiMainOverlay.swf", nullptr, true, 5, 0);
    ASSERT_NE(movie, nullptr);
    auto* overlay = NGFxGUI::guiCast<GuiMainOverlay>(movie->findElement(NGFxGUI::crc32("_level0.overlay")));
    ASSERT_NE(overlay, nullptr);

    const ScreenPicture before = draw({movie->instance()}, "before");
    ASSERT_FALSE(before.empty());
    // Sampled in the middle of the stage, 280 below the field's lower edge, so the message can't
    // be taken for the background. The same colour serves both pictures.
    const D3DCOLOR background = before.at(960.0, 600.0);
    EXPECT_EQ(before.inked(kLeft, kTop, kRight, kBottom, background), 0) << "no message yet";

    overlay->showUserMessage(Core::WideString(u"The harbour of Lubeck is frozen"));
    const ScreenPicture shown = draw({movie->instance()}, "message");
    EXPECT_GT(shown.inked(kLeft, kTop, kRight, kBottom, background), 200) << "the message's text";
    // A band of 100 to either side of the stage's middle at 960.
    EXPECT_GT(shown.inked(860.0, kTop, 1060.0, kBottom, background), 50) << "centred on the stage";
    // Text aligned to the left would begin in these first 150 columns, 360 to 510; a centred line
    // this short leaves them empty.
    EXPECT_EQ(shown.inked(kLeft, kTop, kLeft + 150.0, kBottom, background), 0) << "not at the field's left edge";
    EXPECT_EQ(shown.inked(kLeft, kBottom + 20.0, kRight, kBottom + 200.0, background), 0) << "nothing below the field";
}

TEST_F(MainOverlayPixels, TheSpeedAndChatButtonsShowPicturesOfTheirOwn)
{
    NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiMainOverlay.swf", nullptr, true, 5, 0);
    ASSERT_NE(movie, nullptr);
    auto* overlay = NGFxGUI::guiCast<GuiMainOverlay>(movie->findElement(NGFxGUI::crc32("_level0.overlay")));
    ASSERT_NE(overlay, nullptr);
    const ScreenPicture picture = draw({movie->instance()}, "speed_buttons");
    constexpr D3DCOLOR kWood = 0xFF7A4E24u;
    const char* const buttons[] = {"button_pause", "button_fastforward", "button_superfastforward", "button_chat",
                                   "button_chat_history"};
    for (const char* one : buttons) {
        const HudPixelChecks::Box a = HudPixelChecks::boxOf(*overlay, one);
        // The inner box below depends on this width: 4 off each side of 48 leaves the 40 x 40 that
        // is searched for the picture, clear of the button's edge.
        ASSERT_EQ(a.width, 48.0) << one;
        EXPECT_GT(HudPixelChecks::inked(picture, {a.x + 4.0, a.y + 4.0, 40.0, 40.0}, kWood), 100) << one;
        for (const char* other : buttons) {
            // Comparing the pointers is enough, because both loops walk the same array. Every pair
            // is checked in both orders.
            if (one != other) {
                EXPECT_GT(HudPixelChecks::differing(picture, a, HudPixelChecks::boxOf(*overlay, other)), 100)
                    << one << " and " << other << " look alike";
            }
        }
    }
}

// The HUD bound over its movie on the client (layer 3) and the overlay over its own (layer 5).
class OverlayOverHudPixels : public ScreenTest::HudScreen {
protected:
    // Closes the movie while the client and the player it was built with, which belong to the base
    // fixture, still exist. The pointer is null when a test ended before bindOverlay() made the
    // movie.
    ~OverlayOverHudPixels() override
    {
        if (m_overlayMovie) {
            m_overlayMovie->close();
        }
    }

    // Binds the overlay over its bundled movie; the overlay, or none.
    GuiMainOverlay* bindOverlay()
    {
        const std::string text = ScreenTest::bundledMovie("GuiMainOverlay.swf");
        movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
        // A function that returns a value can't use the ASSERT macros, so the failure is recorded
        // here and null is returned for the caller to assert on.
        EXPECT_TRUE(read.movie) << read.error;
        if (!read.movie) {
            return nullptr;
        }
        m_overlayMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, &client.proxies, player);
        // The order matters: first the view, then the screen added under its path's CRC-32, and
        // onLoaded() last, when both are in place.
        m_overlayMovie->attachView(std::make_unique<movie::MovieView>(read.movie));
        auto* overlay = NGFxGUI::guiCast<GuiMainOverlay>(m_overlayMovie->addElement(
            ScreenTest::makeScreen<GuiMainOverlay>("_level0.overlay", {client.proxies, &client}).get(),
            NGFxGUI::crc32("_level0.overlay")));
        // A load that reports failure also gives null, so a caller that gets a pointer has an
        // overlay whose movie loaded.
        return overlay != nullptr && m_overlayMovie->onLoaded() ? overlay : nullptr;
    }
    // How many pixels of the box differ between the two frames.
    static int changed(const ScreenPicture& before, const ScreenPicture& after, double x0, double y0, double x1,
                       double y1)
    {
        // Compares the full colour values exactly, in steps of one pixel, with the right and lower
        // bounds left out. The message field comes to 1200 x 80 = 96000 comparisons.
        int count = 0;
        for (double y = y0; y < y1; ++y) {
            for (double x = x0; x < x1; ++x) {
                count += before.at(x, y) != after.at(x, y) ? 1 : 0;
            }
        }
        return count;
    }
    // How many pixels of the box are nearly white, the message's colour.
    static int white(const ScreenPicture& picture, double x0, double y0, double x1, double y1)
    {
        int count = 0;
        for (double y = y0; y < y1; ++y) {
            for (double x = x0; x < x1; ++x) {
                const D3DCOLOR pixel = picture.at(x, y);
                // Red, green and blue must each reach 0xC0 (192); alpha is ignored. 0xFFC0C0C0
                // counts, the board's 0xFF2B2118 doesn't, and neither do the dimmer blended edges
                // of the letters.
                const bool bright = (pixel & 0xFFu) >= 0xC0u && ((pixel >> 8) & 0xFFu) >= 0xC0u &&
                                    ((pixel >> 16) & 0xFFu) >= 0xC0u;
                count += bright ? 1 : 0;
            }
        }
        return count;
    }

    // Members are destroyed in reverse order, so the overlay's movie is released first, then the
    // device, and the texts last.
    l10ntest::LoadedTable texts{{{"ID_HTML_TMPL_CENTER", u"<p align=\"center\">%1</p>"}}};
    ScreenPixelTest::ScreenDevice screen;
    Core::RefPtr<NGFxGUI::GuiMovieBase> m_overlayMovie;
};

TEST_F(OverlayOverHudPixels, AUserMessageDrawsItsTextInsideTheMessageFieldOverTheHud)
{
    ASSERT_TRUE(screen.ready());
    bindHud();
    ASSERT_TRUE(initResult);
    GuiMainOverlay* overlay = bindOverlay();
    ASSERT_NE(overlay, nullptr);
    // Brings the HUD up to date before the first picture. Neither call is repeated between the
    // pictures, so a difference between them comes from the overlay and not from the HUD moving
    // on.
    hud->updateAnimations();
    dispatch();

    const ScreenPicture hudAlone = screen.draw({m_hudMovie->instance()}, "hud");
    // The views are drawn in the order of the list, so the overlay has to come second to lie over
    // the HUD.
    const ScreenPicture before = screen.draw({m_hudMovie->instance(), m_overlayMovie->instance()}, "before");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.at(1630.0, 1190.0), kHudBoard) << "the HUD's right board under the overlay";
    // The overlay without a message must leave the field's pixels exactly as the HUD alone drew
    // them.
    EXPECT_EQ(changed(hudAlone, before, kLeft, kTop, kRight, kBottom), 0) << "no message yet: the HUD shows through";

    overlay->showUserMessage(Core::WideString(u"The harbour of Lubeck is frozen"));
    const ScreenPicture shown = screen.draw({m_hudMovie->instance(), m_overlayMovie->instance()}, "message");
    EXPECT_GT(changed(before, shown, kLeft, kTop, kRight, kBottom), 200) << "the message's text";
    // The HUD itself has no nearly white pixel in the field, so those counted in the next check
    // belong to the message.
    EXPECT_EQ(white(before, kLeft, kTop, kRight, kBottom), 0);
    EXPECT_GT(white(shown, kLeft, kTop, kRight, kBottom), 100) << "drawn in white";
    EXPECT_GT(changed(before, shown, 860.0, kTop, 1060.0, kBottom), 50) << "centred on the stage";
    EXPECT_EQ(changed(before, shown, kLeft, kTop, kLeft + 150.0, kBottom), 0) << "not at the field's left edge";
    // The full width of the stage from 340 down; the 20 rows next to the field are left out, as
    // they are above it, where the check ends at 220.
    EXPECT_EQ(changed(before, shown, 0.0, kBottom + 20.0, 1920.0, 1200.0), 0) << "the HUD below stays as it was";
    EXPECT_EQ(changed(before, shown, 0.0, 0.0, 1920.0, kTop - 20.0), 0) << "and above";
    // The same point as before the message: the board still shows through the overlay.
    EXPECT_EQ(shown.at(1630.0, 1190.0), kHudBoard);
}

} // namespace
