// The quit question opened as a generic dialog over the main menu and drawn by the movie runtime
// on the GL device (Mesa's software rasteriser): the OK button's face shows at its centre, the
// title's and the message's boxes hold text pixels and the OK and Cancel buttons show their
// captions on their faces.
#include "core/Vfs/FsRoot.h"
#include "platform/movie/FontLibrary.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/Renderer.h"
#include "platform/render/pixels/PixelFixture.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Dialogs/DialogHost.h"
#include "services/gui/Dialogs/GuiGenericDialog.h"
#include "services/gui/GuiClassRegistry.h"
#include "services/gui/GuiMovieBase.h"
#include "support/Eventually.h"
#include "support/RecordedReports.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace PixelTest {
namespace {

// A file that can't be opened gives an empty string and no error here; the failure shows later,
// when the bytes are parsed or loaded.
std::string bundledBytes(const std::string& name)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/" + name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// EXPECT is used because ASSERT needs a function returning void. After a failed read the caller
// gets a null pointer and has to check it before use.
std::shared_ptr<const movie::MovieDefinition> bundledMovie(const std::string& name)
{
    const std::string bytes = bundledBytes(name);
    movie::MovieReadResult read = movie::readMovie(bytes.data(), bytes.size());
    EXPECT_TRUE(read.movie) << name << ": " << read.error;
    return read.movie;
}

// The game's texts for the quit question.
class TextHost : public NGFxGUI::DialogHost {
public:
    void answerDialog(NGFxGUI::GuiMovieBase*, bool) override {}
    NGFxGUI::DialogFacts dialogFacts(std::string_view) override { return {}; }
    std::int32_t connectProgress() override { return -1; }
    void playSound(const char*) override {}
    std::u16string text(const char* id) override
    {
        static const std::map<std::string, std::u16string> texts = {
            {"ID_HTML_TMPL_CENTER_BOLD", u"<b>%1</b>"},
            {"ID_GUI_EXIT_GAME", u"Leave the game"},
            {"ID_GUI_QUIT_GAME_TEXT", u"Do you really want to leave the game?"},
            {"ID_GUI_OK", u"OK"},
            {"ID_GUI_CANCEL", u"Cancel"},
        };
        const auto found = texts.find(id);
        // An id that is not in the table yields an empty text, so a dialog that asks for a new id
        // is drawn without that text until the id is added above.
        return found != texts.end() ? found->second : u"";
    }
};

// With both stages drawn at half size, this frame covers 1920 by 1200 stage units.
constexpr UINT kFrameWidth = 960;
constexpr UINT kFrameHeight = 600;
constexpr D3DCOLOR kCleared = 0xFF87CEFAu;
// Pixels are compared with these colours for exact equality, so a change of the fill colours in
// the movie has to be repeated here.
constexpr D3DCOLOR kDialogColour = 0xFFE8D8B0u; // the dialog's background
constexpr D3DCOLOR kButtonColour = 0xFF7A4E24u; // the buttons' face

class DialogPixels : public PixelFixture {
protected:
    // The dialog's movie is handed to the core as a file for the player to load, while the menu
    // and the fonts are read straight from the source tree by bundledMovie().
    TestSupport::StartedCore core{{{"ui/GuiGenericDialog.swf", bundledBytes("GuiGenericDialog.swf")}}};
    TestSupport::RecordedReports reports;
};

TEST_F(DialogPixels, TheQuitQuestionOverTheMainMenuShowsItsButtonFaceAndItsTexts)
{
    ASSERT_TRUE(core.started());
    // The player lays the dialog out (without a device of its own) and the runtime draws it.
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    // One call of init() may not be enough, so it is repeated, with a core frame before each
    // attempt, until it returns true.
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            TestSupport::StartedCore::frame();
            return player->init(nullptr, nullptr, Core::FsRoot::instance()->root(), 0, 0);
        },
        "the player's set-up"));
    NGFxGUI::registerGuiClasses(*player);
    TextHost host;
    player->dialogHost = &host;
    NGFxGUI::GuiMovieBase* dialogMovie = player->createGenericDialogMovie("QuitGameDialog", nullptr, true);
    ASSERT_NE(dialogMovie, nullptr);
    auto* dialog = dynamic_cast<NGFxGUI::GuiGenericDialog*>(
        dialogMovie->findElement(NGFxGUI::crc32(NGFxGUI::CGFxPlayer::kGenericDialogPath)));
    ASSERT_NE(dialog, nullptr);
    // Reads a member of the dialog in stage units, with -1.0 as the fallback. The members'
    // positions are relative to the dialog, so dialogX and dialogY are added wherever a stage
    // point is needed.
    const auto stage = [dialog](const char* member) {
        return dialog->getVariableNumber((std::string("dialog.") + member).c_str(), -1.0);
    };
    const double dialogX = stage("_x");
    const double dialogY = stage("_y");

    ASSERT_NE(makeDevice(D3DDEVTYPE_HAL, kFrameWidth, kFrameHeight), nullptr);
    const auto menu = bundledMovie("GuiMainMenu.swf");
    const auto library = bundledMovie("glyph_lib_latin.swf");
    // bundledMovie() merely records a failed read, so the test has to stop here before library is
    // dereferenced.
    ASSERT_TRUE(menu && library);
    movie::FontLibrary fonts;
    fonts.addFonts(*library);
    ASSERT_FALSE(fonts.empty());
    // The order of declaration matters: the fonts outlive the metrics built on them, and both
    // outlive the menu's view.
    const movie::ShapedTextMetrics metrics(fonts);
    movie::MovieView menuView(menu, metrics);
    menuView.advance(0.01f);
    movie::MovieView& dialogView = *dialogMovie->instance();
    movie::Viewport viewport;
    viewport.bufferWidth = kFrameWidth;
    viewport.bufferHeight = kFrameHeight;
    // Both stages at half size, as the player scales them for a small display.
    for (movie::MovieView* view : {&menuView, &dialogView}) {
        // Without stage backgrounds the dialog's movie doesn't paint over the menu, and the
        // cleared colour stays visible where neither movie draws.
        view->setBackgroundAlpha(0.0f);
        view->setVariable("_level0._xscale", movie::Value(50.0));
        view->setVariable("_level0._yscale", movie::Value(50.0));
        view->setViewport(viewport);
    }
    {
        movie::Renderer renderer;
        ASSERT_TRUE(renderer.bind(device));
        renderer.setFonts(&fonts);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), S_OK);
        ASSERT_TRUE(renderer.beginFrame());
        // The later view is painted over the earlier one, so the menu has to come before the
        // dialog.
        menuView.display(renderer);
        dialogView.display(renderer);
        renderer.endFrame();
    }
    IDirect3DSurface9* back = nullptr;
    // GetRenderTarget() adds a reference to the surface it returns; the Release() after the read
    // gives it back.
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    std::size_t pitch = 0;
    const auto picture = readSurface(back, &pitch, "quit-dialog");
    back->Release();
    // pixelAt() is given positions computed from the layout, so the picture has to hold the full
    // frame before any pixel is looked up.
    ASSERT_EQ(picture.size(), pitch * kFrameHeight);

    // Stage points to frame pixels at half size.
    const auto at = [&](double x, double y) {
        // The cast drops the fraction: stage point (301, 200) becomes frame pixel (150, 100).
        return pixelAt(picture, pitch, static_cast<std::size_t>(x / 2.0), static_cast<std::size_t>(y / 2.0));
    };
    const double okX = dialogX + stage("button_ok._x");
    const double okY = dialogY + stage("button_ok._y");
    // A single pixel is compared, so this holds as long as no stroke of the caption crosses the
    // exact centre of the button.
    EXPECT_EQ(at(okX + stage("button_ok._width") / 2.0, okY + stage("button_ok._height") / 2.0), kButtonColour)
        << "the OK button's face at its centre";
    // Four stage units inwards are two frame pixels, enough to step off the outermost edge.
    EXPECT_EQ(at(dialogX + 4.0, dialogY + 4.0), kDialogColour) << "the dialog's corner";

    // Pixels that are neither the dialog's background nor the cleared colour inside a box.
    const auto inked = [&](const char* box) {
        const std::string name(box);
        const double x0 = dialogX + stage((name + "._x").c_str());
        const double y0 = dialogY + stage((name + "._y").c_str());
        const double x1 = x0 + stage((name + "._width").c_str());
        const double y1 = y0 + stage((name + "._height").c_str());
        int count = 0;
        for (double y = y0; y < y1; y += 2.0) {
            for (double x = x0; x < x1; x += 2.0) {
                const D3DCOLOR pixel = at(x, y);
                count += pixel != kDialogColour && pixel != kCleared ? 1 : 0;
            }
        }
        return count;
    };
    // The counts prove that something is drawn in the boxes, not that the wording is right.
    EXPECT_GT(inked("title"), 40) << "text pixels in the title's box";
    EXPECT_GT(inked("mctext"), 40) << "text pixels in the message's box";
    // Pixels inside the button's border that are not its face: its caption.
    const auto captioned = [&](const char* button) {
        const std::string name(button);
        // The scan starts 4 units inside the border and takes 8 off the size, which leaves 4 on
        // the far side too: a button 100 wide is scanned from 4 to 96.
        const double x0 = dialogX + stage((name + "._x").c_str()) + 4.0;
        const double y0 = dialogY + stage((name + "._y").c_str()) + 4.0;
        const double x1 = x0 + stage((name + "._width").c_str()) - 8.0;
        const double y1 = y0 + stage((name + "._height").c_str()) - 8.0;
        int count = 0;
        for (double y = y0; y < y1; y += 2.0) {
            for (double x = x0; x < x1; x += 2.0) {
                count += at(x, y) != kButtonColour ? 1 : 0;
            }
        }
        return count;
    };
    // The floor is lower than for Cancel because a caption of two letters covers fewer pixels than
    // one of six.
    EXPECT_GT(captioned("button_ok"), 6) << "OK";
    EXPECT_GT(captioned("button_cancel"), 15) << "Cancel";
    // The host is declared after the player and therefore destroyed before it, so the player's
    // pointer is cleared while the host still exists.
    player->dialogHost = nullptr;
    player->shutdown();
}

} // namespace
} // namespace PixelTest
