// The GUI's start-up: the locale's glyph library and font map, and what the
// first finished pass installs in the player.
#include "../ClientDataDouble.h"

#include "client/Gui/InitGui.h"
#include "core/Hash.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiHost.h"
#include "support/Eventually.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The accepted and refused names differ in length or in characters, and both are tested. "d" is
// too short and "deDEx" too long, while "../x" with four characters and "de/" with three have a
// fitting length and are refused for the characters that are no letters.
TEST(InitGuiTest, OnlyTwoToFourLettersMakeALanguageFolderLowerCased)
{
    // The last non-empty case is three bytes long, a "d" and a two-byte UTF-8 letter, so its
    // length fits and the bytes outside ASCII refuse it.
    const struct {
        const char* language;
        std::optional<std::string> folder;
    } cases[] = {
        {"DE", "de"},
        {"deDE", "dede"},
        {"enus", "enus"},
        {"d", std::nullopt},
        {"deDEx", std::nullopt},
        {"../x", std::nullopt},
        {"de/", std::nullopt},
        {"d\xC3\xA9", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NGFxGUI::guiLanguageFolder(c.language), c.folder) << c.language;
    }
}

TEST(InitGuiTest, TheLanguageFolderGivesItsOwnGlyphsAndFontMapWhereItHasThem)
{
    // The folders differ on purpose: "de" has glyphs and a font map, "fr" has glyphs alone and
    // "it" does not exist. That covers both files found, a font map of 0 and the fall-back to the
    // Latin library.
    TestSupport::StartedCore core{{{"ui/glyph_lib_latin.swf", "<movie/>"},
                                   {"ui/locale/de/glyph_lib.swf", "<movie/>"},
                                   {"ui/locale/de/fontmap.fontmap", "[FontMap]\n"},
                                   {"ui/locale/fr/glyph_lib.swf", "<movie/>"}}};
    ASSERT_TRUE(core.started());
    TestSupport::RecordedReports reports;
    // The files are mounted without a leading slash, but the ids expected here are hashes of the
    // path with one.
    const std::uint32_t latin = Core::hashString(0, "/ui/glyph_lib_latin.swf");
    const struct {
        const char* language;
        std::uint32_t glyphs;
        std::uint32_t fontMap;
    } cases[] = {
        {"DE", Core::hashString(0, "/ui/locale/de/glyph_lib.swf"),
         Core::hashString(0, "/ui/locale/de/fontmap.fontmap")},
        {"fr", Core::hashString(0, "/ui/locale/fr/glyph_lib.swf"), 0},
        {"it", latin, 0},
        {"", latin, 0},
    };
    for (const auto& c : cases) {
        const NGFxGUI::GuiFontFiles files = NGFxGUI::findGuiFontFiles(c.language);
        EXPECT_EQ(files.glyphLibrary, c.glyphs) << c.language;
        EXPECT_EQ(files.fontMap, c.fontMap) << c.language;
    }
    // Checked before the refused name below, because a folder or font map that is simply absent
    // must leave no report.
    EXPECT_TRUE(reports.lines().empty());

    // A language that is no folder name never reaches a path: the Latin glyphs,
    // with a report.
    const NGFxGUI::GuiFontFiles files = NGFxGUI::findGuiFontFiles("../de");
    EXPECT_EQ(files.glyphLibrary, latin);
    EXPECT_EQ(files.fontMap, 0u);
    ASSERT_EQ(reports.lines().size(), 1u);
    EXPECT_NE(reports.lines()[0].find("\"../de\""), std::string::npos);
}

TEST(InitGuiTest, TheFinishedStartUpInstallsTheImageLoaderAndTheScreenClassesOnce)
{
    TestSupport::StartedCore core{{{"ui/glyph_lib_latin.swf", "<movie/>"}}};
    ASSERT_TRUE(core.started());
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    // initGui is handed no player, so the one under test has to be the installed instance before
    // the first call.
    TestSupport::ReplacedInstance<NGFxGUI::CGFxPlayer> installed{player.get()};
    ClientTest::ClientDataDouble client;
    Client::GuiHost host;
    EXPECT_FALSE(player->hasScreenFactory("GuiMainMenu"));

    // A pass that cannot finish returns false and has installed no image loader, so the caller has
    // to ask again on a later frame.
    EXPECT_FALSE(NGFxGUI::initGui(client, host)) << "the movie files load first";
    EXPECT_FALSE(player->hasImageLoader());
    // Each try runs a frame of the core first, as the movie files make no progress without one.
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            TestSupport::StartedCore::frame();
            return NGFxGUI::initGui(client, host);
        },
        "the GUI's start-up"));
    EXPECT_EQ(host.client, &client);
    NGFxGUI::InputHandler* input = host.inputHandler();
    EXPECT_NE(input, nullptr);
    EXPECT_TRUE(player->hasImageLoader());
    EXPECT_TRUE(player->hasScreenFactory("GuiMainMenu"));
    EXPECT_TRUE(player->hasScreenFactory("GuiConnectToServer"));
    // Kept as a plain pointer, like the input handler above, to compare identity after the second
    // pass: a rebuilt object would have another address.
    NGFxGUI::ImageLoader* loader = player->imageLoader();

    // Another pass keeps what the first made.
    ASSERT_TRUE(NGFxGUI::initGui(client, host));
    EXPECT_EQ(host.inputHandler(), input);
    EXPECT_EQ(player->imageLoader(), loader);
    // Client and host are declared after the player and are destroyed before it, so the player is
    // shut down while both still exist.
    player->shutdown();
}

} // namespace
