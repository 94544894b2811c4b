// The main overlay drawn at the stage's size: a user message puts its text into the message
// field in the upper middle of the screen, centred, and nothing is drawn there before it.
#include "ScreenPixelFixture.h"

#include "core/WideString.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "platform/movie/MovieView.h"
#include "screens/GuiMainOverlay.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

namespace {

using NGFxGUI::GuiMainOverlay;
using ScreenPixelTest::ScreenPicture;

// The message template of the English table.
class MainOverlayPixels : public ScreenPixelTest::ScreenPixels {
protected:
    MainOverlayPixels()
    {
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        EXPECT_NE(m_handle, nullptr);
    }
    ~MainOverlayPixels() override
    {
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }

    l10ntest::Bytes m_table =
        l10ntest::buildTable(l10ntest::Layout::Wide, {{"ID_HTML_TMPL_CENTER", u"<p align=\"center\">%1</p>"}});
    NL10nIntern::TableHandle m_handle = nullptr;
};

TEST_F(MainOverlayPixels, AUserMessageDrawsItsTextInsideTheMessageField)
{
    NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiMainOverlay.swf", nullptr, true, 5, 0);
    ASSERT_NE(movie, nullptr);
    auto* overlay = NGFxGUI::guiCast<GuiMainOverlay>(movie->findElement(NGFxGUI::crc32("_level0.overlay")));
    ASSERT_NE(overlay, nullptr);
    // The message field: 1200 x 80, centred on the stage's middle, 240 from the top.
    constexpr double kLeft = 360.0;
    constexpr double kTop = 240.0;
    constexpr double kRight = 1560.0;
    constexpr double kBottom = 320.0;

    const ScreenPicture before = draw({movie->instance()}, "before");
    ASSERT_FALSE(before.empty());
    const D3DCOLOR background = before.at(960.0, 600.0);
    EXPECT_EQ(before.inked(kLeft, kTop, kRight, kBottom, background), 0) << "no message yet";

    overlay->showUserMessage(Core::WideString(u"The harbour of Lubeck is frozen"));
    const ScreenPicture shown = draw({movie->instance()}, "message");
    EXPECT_GT(shown.inked(kLeft, kTop, kRight, kBottom, background), 200) << "the message's text";
    EXPECT_GT(shown.inked(860.0, kTop, 1060.0, kBottom, background), 50) << "centred on the stage";
    EXPECT_EQ(shown.inked(kLeft, kTop, kLeft + 150.0, kBottom, background), 0) << "not at the field's left edge";
    EXPECT_EQ(shown.inked(kLeft, kBottom + 20.0, kRight, kBottom + 200.0, background), 0) << "nothing below the field";
}

} // namespace
