// The sea-battle dialogs and the goods transfer drawn at the stage's size: each button shows its
// caption on its face, a pressed button's face differs from a resting one, and the figures and
// goods draw their own pictures.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"

#include "l10n/L10nLib.h"
#include "screens/seabattle/GuiSeabattleDialogs.h"
#include "screens/seabattle/GuiSeabattleTransfer.h"
#include "services/gui/GuiScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::UiProxySeaBattle;
using ScreenPixelTest::ScreenPicture;
using ScreenPixelTest::StageBox;

// Runs the sea-battle screens of the base fixture and draws their movie with a device of its own.
// A test brings up a window, usually through start(), checks with screenAt that its screen exists,
// draws it, measures clips by their paths with box(), and calls endBattle() before the next window
// is opened.
class SeaBattleDialogPixels : public ScreenTest::SeaBattleScreens {
protected:
    // The buttons' captions are text ids of the English string table, as the build compiles it.
    void SetUp() override
    {
        ScreenTest::SeaBattleScreens::SetUp();
        m_strings.emplace();
        ASSERT_TRUE(m_strings->loaded()) << "the English string table is not built";
    }
    void TearDown() override
    {
        // The table is unloaded before the base fixture is taken down, the reverse of SetUp.
        m_strings.reset();
        ScreenTest::SeaBattleScreens::TearDown();
    }
    // The player's convoy attacks (or is attacked by) the pirate's.
    Database::SeaBattle& start(bool playerAttacks, std::uint32_t ownArmed)
    {
        // The two arguments choose the dialog the tests expect: (true, 1) the attack dialog,
        // (false, 1) the defend dialog, (false, 0) the escape dialog.
        Database::Convoy& own = convoyOf(*trader, ownArmed, 1, 1000);
        Database::Convoy& other = convoyOf(*pirate, 2, 0, 1000);
        other.cargo()->setGoods(3, 100, 12.5f);
        other.cargo()->setGoods(11, 20, 30.0f);
        // The attacker is passed first, so playerAttacks only swaps the two convoys.
        Database::SeaBattle& battle = playerAttacks ? battleOf(own, other) : battleOf(other, own);
        proxy().startBattle(&battle);
        return battle;
    }
    // Clears up so that another battle can start in the same test. The close request is processed
    // before the player closes and purges its movies, and the observed battle is dropped last,
    // also for cases that did not set one themselves.
    void endBattle()
    {
        proxy().closeWindow();
        state().processWindowRequests();
        player->closeAllMovies();
        player->purgeClosedMovies();
        observation().observeSeaBattle(nullptr);
    }
    StageBox box(const std::string& path) { return ScreenPixelTest::stageBox(*m_movie->instance(), path); }
    D3DCOLOR faceOf(const ScreenPicture& picture, const std::string& button)
    {
        const StageBox at = box(button);
        // Probes just inside the upper left corner. The half keeps the probe in the middle of a
        // pixel: a button at (100, 200) is read at pixel (103, 203), even if its position comes
        // out as 99.9999.
        return picture.at(at.x + 3.5, at.y + 3.5);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so its check for
    // unreleased objects covers the whole test.
    ScreenPixelTest::ScreenDevice screen;
    std::optional<ScreenPixelTest::EnglishStrings> m_strings;
};

TEST_F(SeaBattleDialogPixels, EachWindowShowsTheCaptionsOfItsButtonsOnTheirFaces)
{
    ASSERT_TRUE(screen.ready());
    struct Case {
        const char* name;
        // Kept as a function so that each window opens only when the loop reaches its case, after
        // the previous one has been cleared away.
        std::function<void()> open;
        const char* root;
        std::vector<const char*> buttons;
    };
    const Case cases[] = {
        {"attack-dialog", [&] { start(true, 1); }, "_level0.seabattle_attack_dialog",
         {"button_auto", "button_manual", "button_cancel"}},
        {"defend-dialog", [&] { start(false, 1); }, "_level0.seabattle_defend_dialog",
         {"button_auto", "button_manual"}},
        {"escape-dialog", [&] { start(false, 0); }, "_level0.seabattle_escape_dialog", {"button_escape"}},
        {"siege-dialog",
         [&] {
             // This dialog needs no battle: the pending target is set, then the window is
             // requested and handled directly.
             client.proxies.convoy().setPendingTarget(0);
             state().requestWindow(54, true);
         },
         "_level0.seabattle_siege_dialog", {"button_ok", "button_cancel"}},
        {"result-dialog",
         [&] {
             // The battle starts as in the attack case; setting the outcome and then reporting the
             // state brings up the result.
             Database::SeaBattle& battle = start(true, 1);
             battle.setOutcome(Database::SeaBattle::kPlayerWon);
             proxy().onBattleState();
         },
         "_level0.result_default", {"button_ok"}},
        {"transfer",
         [&] {
             // The transfer is reached through the result window: the battle is won with its booty
             // taken, the window request is processed, and only then does resultStep() lead on to
             // the transfer.
             Database::SeaBattle& battle = start(true, 1);
             observation().observeSeaBattle(&battle);
             battle.setOutcome(Database::SeaBattle::kPlayerWon);
             battle.setBootyTaken();
             proxy().openWindow(UiProxySeaBattle::kResultWindow);
             state().processWindowRequests();
             proxy().resultStep();
         },
         "_level0.transfer", {"button_close"}},
    };
    for (const Case& c : cases) {
        c.open();
        // A missing screen ends the whole test, as there would be no clips to measure.
        ASSERT_NE(screenAt<NGFxGUI::GuiScreen>(c.root), nullptr) << c.name;
        const ScreenPicture picture = screen.draw({m_movie->instance()}, c.name);
        ASSERT_FALSE(picture.empty()) << c.name;
        for (const char* button : c.buttons) {
            const std::string path = std::string(c.root) + ".dialog." + button;
            const StageBox face = box(path);
            const StageBox caption = box(path + ".button_set.mctext");
            // The caption's box must lie within the face from left to right: for a face at x 100
            // and 200 wide, between 100 and 300. The ink count then shows that glyphs are really
            // drawn there.
            EXPECT_GE(caption.x, face.x) << c.name << " " << button;
            EXPECT_LE(caption.x + caption.width, face.x + face.width) << c.name << " " << button;
            EXPECT_GT(ScreenPixelTest::inkedOnFace(picture, face, caption), 20) << c.name << " " << button;
        }
        endBattle();
    }
}

TEST_F(SeaBattleDialogPixels, APressedButtonsFaceDiffersFromARestingOne)
{
    ASSERT_TRUE(screen.ready());
    start(true, 1);
    auto* attack = screenAt<NGFxGUI::GuiSeabattleAttackDialog>("_level0.seabattle_attack_dialog");
    ASSERT_NE(attack, nullptr);
    // Puts the button on its pressed frame directly, without any mouse input.
    attack->manualButton()->gotoAndStop("Press");
    const ScreenPicture picture = screen.draw({m_movie->instance()}, "attack-dialog-manual-pressed");
    const std::string dialog = "_level0.seabattle_attack_dialog.dialog.";
    EXPECT_NE(faceOf(picture, dialog + "button_manual"), faceOf(picture, dialog + "button_auto"));
    // The two resting buttons are the control: their equal faces show that the difference above
    // comes from the press and not from the button's place.
    EXPECT_EQ(faceOf(picture, dialog + "button_auto"), faceOf(picture, dialog + "button_cancel"));
    endBattle();
}

TEST_F(SeaBattleDialogPixels, TheFiguresOfTheAttackDialogDrawTheirOwnPictures)
{
    ASSERT_TRUE(screen.ready());
    start(true, 1);
    ASSERT_NE(screenAt<NGFxGUI::GuiSeabattleAttackDialog>("_level0.seabattle_attack_dialog"), nullptr);
    const ScreenPicture picture = screen.draw({m_movie->instance()}, "attack-dialog-figures");
    const std::string dialog = "_level0.seabattle_attack_dialog.dialog.";
    // Warships, trading ships, cannons and crew, the same on either side.
    const auto icon = [&](const char* side, int row) {
        // For example, icon("l", 2) measures "info_l_2.icon.icon" of the dialog.
        return box(dialog + "info_" + side + "_" + std::to_string(row) + ".icon.icon");
    };
    for (int a = 1; a <= 4; ++a) {
        // Starting at a + 1 compares each pair once, six in all, and never a picture with itself.
        for (int b = a + 1; b <= 4; ++b) {
            EXPECT_GT(ScreenPixelTest::differing(picture, icon("l", a), icon("l", b)), 40) << a << " and " << b;
        }
        // The same row on the other side must match exactly, so a mere change of position does not
        // count as a difference.
        EXPECT_EQ(ScreenPixelTest::differing(picture, icon("l", a), icon("r", a)), 0) << a;
    }
    endBattle();
}

} // namespace
