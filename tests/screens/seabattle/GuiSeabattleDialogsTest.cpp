// The sea battle's decision dialogs and its result dialog over their bundled movies, opened by
// the sea-battle proxy: the choice each button sends, the dialogs a side without an armed ship
// gets, the cancel button of a town attack, the pirate emblem, the result's outcome texts, the
// goods rows and the button that leads on to the goods transfer.
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "client/Ui/NamedTexts.h"
#include "client/Ui/UiProxyConvoy.h"
#include "platform/movie/MovieReader.h"
#include "screens/seabattle/GuiSeabattleDialogs.h"
#include "screens/seabattle/GuiSeabattleResultDefaultDialog.h"
#include "screens/seabattle/GuiSeabattleShared.h"
#include "services/gui/GuiMessage.h"
#include "l10n/LoadedTable.h"
#include "support/MovieChecks.h"

#include <fstream>
#include <iterator>

namespace {

using Client::UiProxySeaBattle;
using NGFxGUI::GuiSeabattleDecisionDialog;
using NGFxGUI::GuiSeabattleResultDefaultDialog;
using States = std::vector<std::pair<std::uint32_t, bool>>;

// Opens the dialogs as the game does, by starting a battle at the proxy instead of creating a
// screen directly. A test that starts several battles ends each one before the next.
class BattleDialogs : public ScreenTest::SeaBattleScreens {
protected:
    // The player's convoy attacks (or is attacked by) the pirate's.
    Database::SeaBattle& start(bool playerAttacks, std::uint32_t ownArmed,
                               std::uint8_t kind = Database::SeaBattle::kKindAtSea)
    {
        // The player has one unarmed ship in addition, so even with ownArmed at 0 his convoy is
        // not empty.
        Database::Convoy& own = convoyOf(*trader, ownArmed, 1, 1000);
        Database::Convoy& other = convoyOf(*pirate, 2, 0, 1000);
        // The first convoy is the attacker, so swapping the two decides whether the player gets
        // the attack or the defence side.
        Database::SeaBattle& battle = playerAttacks ? battleOf(own, other, kind) : battleOf(other, own, kind);
        proxy().startBattle(&battle);
        return battle;
    }
    // The battle window closes and the client watches no battle any more.
    void endBattle()
    {
        // This only requests the closing. The next call carries it out, and the purge then removes
        // the closed movie, so that a following battle cannot find the old dialog under the same
        // path.
        proxy().closeWindow();
        state().processWindowRequests();
        player->purgeClosedMovies();
        observation().observeSeaBattle(nullptr);
    }
    // The assertion ends only this helper. After a null button the calling test goes on and fails
    // at its own check.
    void press(NGFxGUI::GuiButton* button)
    {
        ASSERT_NE(button, nullptr);
        button->post(NGFxGUI::GuiMessage::kPressed);
        dispatch();
    }
};

TEST_F(BattleDialogs, EachChoiceSendsItsBattleState)
{
    struct Case {
        const char* name;
        bool attack;
        // A member function pointer, so that one loop can press a different button in each case.
        NGFxGUI::GuiButton* (GuiSeabattleDecisionDialog::*button)() const;
        // The expected requests, each a battle state and a flag. Of these four choices only
        // calling the battle off sends the flag set.
        States sent;
    };
    const Case cases[] = {
        {"automatic", true, &GuiSeabattleDecisionDialog::autoButton, {{UiProxySeaBattle::kRequestAutomatic, false}}},
        {"manual", true, &GuiSeabattleDecisionDialog::manualButton, {{UiProxySeaBattle::kRequestManual, false}}},
        {"cancel", true, &GuiSeabattleDecisionDialog::cancelButton, {{UiProxySeaBattle::kRequestEnd, true}}},
        {"defend by hand", false, &GuiSeabattleDecisionDialog::manualButton,
         {{UiProxySeaBattle::kRequestManual, false}}},
    };
    for (const Case& c : cases) {
        start(c.attack, 1);
        // The two dialogs are different classes, and the conditional needs a common type. Casting
        // one branch to the base is enough, as the other then converts by itself.
        GuiSeabattleDecisionDialog* dialog =
            c.attack ? static_cast<GuiSeabattleDecisionDialog*>(
                           screenAt<NGFxGUI::GuiSeabattleAttackDialog>("_level0.seabattle_attack_dialog"))
                     : screenAt<NGFxGUI::GuiSeabattleDefendDialog>("_level0.seabattle_defend_dialog");
        ASSERT_NE(dialog, nullptr) << c.name;
        // Cleared once the dialog is open, so that nothing sent on the way there is compared.
        sendQueue.clear();
        press((dialog->*c.button)());
        EXPECT_EQ(states(), c.sent) << c.name;
        endBattle();
    }
}

TEST_F(BattleDialogs, ASideWithoutAnArmedShipGetsNoAttackDialogOrOnlyTheEscape)
{
    start(true, 0);
    // No dialog is fetched in this part, so the pending window requests are carried out by hand
    // before the window is checked.
    state().processWindowRequests();
    EXPECT_FALSE(client.state.isWindowOpen(UiProxySeaBattle::kAttackWindow));
    ASSERT_FALSE(client.proxies.dialogList().entries().empty());
    // The refusal is put in the general dialog list, not in a window of the sea battle. The last
    // entry is the newest.
    EXPECT_EQ(client.proxies.dialogList().entries().back()->className, "SeabattleAttackImpossibleDialog");
    endBattle();

    start(false, 0);
    auto* escape = screenAt<NGFxGUI::GuiSeabattleEscapeDialog>("_level0.seabattle_escape_dialog");
    ASSERT_NE(escape, nullptr);
    // The escape dialog shares the base class of the decision dialogs but lacks their three
    // buttons. Their accessors return null here, so code that handles any decision dialog has to
    // expect that.
    EXPECT_EQ(escape->autoButton(), nullptr);
    EXPECT_EQ(escape->manualButton(), nullptr);
    EXPECT_EQ(escape->cancelButton(), nullptr);
    sendQueue.clear();
    press(escape->escapeButton());
    EXPECT_EQ(states(), (States{{UiProxySeaBattle::kRequestEscape, false}}));
}

TEST_F(BattleDialogs, ATownAttackCannotBeCalledOff)
{
    // The battle at sea is the counter-check: there the same button must be enabled.
    for (const std::uint8_t kind : {Database::SeaBattle::kKindAtSea, Database::SeaBattle::kKindTownAttack}) {
        start(true, 1, kind);
        auto* attack = screenAt<NGFxGUI::GuiSeabattleAttackDialog>("_level0.seabattle_attack_dialog");
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->cancelButton()->isEnabled(), kind != Database::SeaBattle::kKindTownAttack) << int(kind);
        endBattle();
    }
}

TEST_F(BattleDialogs, APirateShowsThePirateEmblemAndTheFiguresOfBothSides)
{
    // One armed ship and the unarmed one from start() against the pirate's two armed ships. This
    // gives the 1, 1 and 2 below, with the opponent's figures on the left and the player's on the
    // right.
    start(true, 1);
    auto* attack = screenAt<NGFxGUI::GuiSeabattleAttackDialog>("_level0.seabattle_attack_dialog");
    ASSERT_NE(attack, nullptr);
    const std::string d = "_level0.seabattle_attack_dialog.dialog.";
    EXPECT_EQ(frameLabel(d + "town_emblem.icon"), "pirat");
    EXPECT_EQ(text(d + "info_l_1.amount"), "2") << "the pirate's armed ships on the left";
    EXPECT_EQ(text(d + "info_r_1.amount"), "1");
    EXPECT_EQ(text(d + "info_r_2.amount"), "1") << "the player's unarmed ship";
    EXPECT_EQ(frameLabel(d + "info_l_3.icon.icon"), "canons");
    // Centred again from the stored size and the background's bottom after a display change.
    attack->setVariableNumber("dialog._x", 0.0);
    player->messageQueue().post(*Core::makeRef<Core::Message>(NGFxGUI::CGFxPlayer::kViewportChangedMessage));
    dispatch();
    // The path prefix ends in a dot, which is cut off so that the dialog's own position can be
    // read. It had been set to 0 above, so 640 can only come from the new centring.
    EXPECT_EQ(number(d.substr(0, d.size() - 1) + "._x"), 640.0);
}

// --- the result ---

TEST_F(BattleDialogs, EitherAnswerToTheSiegeDialogClosesItAndLeavesNoTargetPending)
{
    constexpr std::uint32_t kSiegeWindow = 54;
    for (const bool confirmed : {true, false}) {
        // Target 0 differs from kNoTarget, so the check after the press shows that the dialog
        // cleared it.
        client.proxies.convoy().setPendingTarget(0);
        state().requestWindow(kSiegeWindow, true);
        auto* dialog = screenAt<NGFxGUI::GuiSeabattleSiegeDialog>("_level0.seabattle_siege_dialog");
        ASSERT_NE(dialog, nullptr) << confirmed;
        // Makes sure that the window was open, as the check for null further down would otherwise
        // prove nothing.
        ASSERT_NE(windowMovie(kSiegeWindow), nullptr) << confirmed;
        press(confirmed ? dialog->okButton() : dialog->cancelButton());
        EXPECT_EQ(client.proxies.convoy().pendingTarget(), Client::UiProxyConvoy::kNoTarget) << confirmed;
        // The target is cleared with the press itself, while the window goes only when the
        // requests are processed.
        state().processWindowRequests();
        EXPECT_EQ(windowMovie(kSiegeWindow), nullptr) << confirmed;
        player->purgeClosedMovies();
    }
}

// Calls the static functions directly with filled-in results, so no battle, movie or player is
// needed.
TEST(SeaBattleResultTexts, TheOutcomeTextFollowsWhoKeptWhichShips)
{
    struct Case {
        const char* name;
        bool won;
        bool transfer;
        std::int32_t otherArmed, otherUnarmed, captured, ownArmed, ownUnarmed;
        bool loot;
        const char* expected; // the text of the id; "" for none
    };
    // After a win the ships left to the enemy decide, and captured ships count only when none is
    // left. After a defeat, 2 captured of 1 + 1 own ships means all of them, while 2 of 2 + 1
    // gives the text with the number. Loot is named when no ship was captured.
    const Case cases[] = {
        {"won, nothing left, captured", true, true, 0, 0, 2, 1, 0, false, "Every enemy ship is yours."},
        {"won, nothing left", true, true, 0, 0, 0, 1, 0, false, "No enemy ship is left afloat."},
        {"won, armed left, transfer", true, true, 3, 0, 0, 1, 0, false, "3 armed enemy ships got away."},
        {"won, armed left, no transfer", true, false, 1, 0, 0, 1, 0, false, ""},
        {"won, one unarmed left", true, false, 0, 1, 0, 1, 0, false, "One enemy ship is left to board."},
        {"lost, all captured", false, false, 1, 0, 2, 1, 1, false, "All your ships were captured."},
        {"lost, two captured", false, false, 1, 0, 2, 2, 1, false, "2 of your ships were captured."},
        {"lost, plundered", false, false, 1, 0, 0, 2, 1, true, "Your cargo was plundered."},
        {"lost, nothing", false, false, 1, 0, 0, 2, 1, false, ""},
    };
    // Stands in for the locale table during this test. The %1 is replaced by the count, so the
    // case with 3 armed ships reads "3 armed enemy ships got away."
    ClientTest::NamedTexts texts({{"ID_GUI_SEABATTLE_WON_CAPTURED", u"Every enemy ship is yours."},
                                  {"ID_GUI_SEABATTLE_WON_NO_SHIPS", u"No enemy ship is left afloat."},
                                  {"ID_GUI_SEABATTLE_WON_X_BATTLESHIPS", u"%1 armed enemy ships got away."},
                                  {"ID_GUI_SEABATTLE_WON_ONE_SHIP", u"One enemy ship is left to board."},
                                  {"ID_GUI_SEABATTLE_LOST_ALL_SHIPS", u"All your ships were captured."},
                                  {"ID_GUI_SEABATTLE_LOST_X_SHIPS", u"%1 of your ships were captured."},
                                  {"ID_GUI_SEABATTLE_LOST_PLUNDER", u"Your cargo was plundered."}});
    for (const Case& c : cases) {
        Client::UiSeaBattleResult result;
        result.won = c.won ? 1 : 0;
        result.mayPlunder = c.transfer ? 1 : 0;
        result.otherAlive = c.otherArmed;
        result.otherNotAlive = c.otherUnarmed;
        result.capturedShips = c.captured;
        result.ownAlive = c.ownArmed;
        result.ownOther = c.ownUnarmed;
        if (c.loot) {
            // Goods and amounts are parallel lists, so both get one entry.
            result.lootGoods = {3};
            result.lootAmounts = {10};
        }
        EXPECT_EQ(GuiSeabattleResultDefaultDialog::outcomeText(result).toUtf8Buffer(), c.expected) << c.name;
    }
    EXPECT_STREQ(GuiSeabattleResultDefaultDialog::titleId(6, false), "ID_GUI_SEABATTLE_TITLE_LOST");
    // Some outcomes have no title and no closing text. The functions then return null rather than
    // an empty id, and a caller has to check for it.
    EXPECT_EQ(GuiSeabattleResultDefaultDialog::titleId(7, true), nullptr);
    EXPECT_EQ(GuiSeabattleResultDefaultDialog::endTextId(7, true), nullptr);
}

// Brings the battle to its end and opens the result dialog, with the few texts it shows supplied
// by the fixture.
class ResultDialog : public BattleDialogs {
protected:
    GuiSeabattleResultDefaultDialog* open(Database::SeaBattle& battle, std::uint32_t outcome, bool booty)
    {
        // Outcome and booty have to be in the battle before onBattleState(), which opens the
        // dialog from them.
        battle.setOutcome(outcome);
        if (booty) {
            battle.setBootyTaken();
        }
        proxy().onBattleState();
        return screenAt<GuiSeabattleResultDefaultDialog>("_level0.result_default");
    }
    static constexpr const char* kDialog = "_level0.result_default.dialog.";
    // A member rather than a local, so that the texts are there for the whole test, also when a
    // button's press looks one up.
    ClientTest::NamedTexts texts{{{"ID_GUI_SEABATTLE_TRANSFER_BTN", u"Take the cargo"},
                                  {"ID_GUI_OK", u"OK"},
                                  {"ID_GUI_SEABATTLE_TITLE_WON", u"Victory"},
                                  {"ID_GUI_SEABATTLE_TEXT_WON", u"You defeated %1."}}};
};

TEST_F(ResultDialog, OnlyAWonBoardingLeadsOnToTheTransfer)
{
    for (const bool booty : {false, true}) {
        Database::SeaBattle& battle = start(true, 1);
        auto* result = open(battle, Database::SeaBattle::kPlayerWon, booty);
        ASSERT_NE(result, nullptr);
        // The caption already tells the two cases apart: with booty the button leads on to the
        // transfer, without it the button just confirms.
        EXPECT_EQ(text(std::string(kDialog) + "button_ok.button_set.mctext"), booty ? "Take the cargo" : "OK");
        sendQueue.clear();
        press(result->okButton());
        // The transfer window is only requested by the press and opens here.
        state().processWindowRequests();
        EXPECT_EQ(client.state.isWindowOpen(UiProxySeaBattle::kTransferWindow), booty);
        // Exactly one of two things happens: with booty the transfer opens and no battle state is
        // sent, without it a state is sent and no transfer opens.
        EXPECT_EQ(states().empty(), booty) << "without goods to take the battle ends";
        endBattle();
    }
}

TEST_F(ResultDialog, ThreeGoodsCentreTheThirdRowTwoOrFourMoveNothing)
{
    for (const std::size_t count : {2u, 3u, 4u}) {
        Database::SeaBattle& battle = start(true, 1);
        std::vector<Database::SeaBattle::BootyEntry> booty;
        for (std::size_t i = 0; i < count; ++i) {
            // The goods are numbered from 1 and the amounts rise in tens, so row 2 holds good 2
            // with 20 pieces, which is what the checks below expect.
            booty.push_back({static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(10 * (i + 1))});
        }
        battle.setBooty(booty);
        ASSERT_NE(open(battle, Database::SeaBattle::kPlayerLost, false), nullptr);
        const std::string goods = std::string(kDialog) + "goods.";
        EXPECT_TRUE(visible(goods + "info_" + std::to_string(count)));
        EXPECT_FALSE(visible(goods + "info_" + std::to_string(count + 1)));
        EXPECT_EQ(text(goods + "info_2.mctext"), "20");
        EXPECT_EQ(frameLabel(goods + "info_2.icon.button_set.icon"), "getreide");
        const double third = number(goods + "info_3._x");
        // With three goods the third row moves to 240 - 115 = 125. With two or four it keeps its
        // place at 0.
        EXPECT_EQ(third, count == 3 ? 240.0 - 115.0 : 0.0) << count;
        endBattle();
    }
}

TEST_F(ResultDialog, AWonBattleShowsTheVictoryAndNamesTheOpponent)
{
    Database::SeaBattle& battle = start(true, 1);
    ASSERT_NE(open(battle, Database::SeaBattle::kPlayerWon, false), nullptr);
    EXPECT_EQ(text(std::string(kDialog) + "title"), "Victory");
    // The text may have been written as HTML or as plain text, so both readings are joined. Only
    // the part before the opponent's name is searched for, as the name may bring markup with it.
    const std::string end = html(std::string(kDialog) + "text_info_0") + text(std::string(kDialog) + "text_info_0");
    EXPECT_NE(end.find("You defeated "), std::string::npos) << end;
}

TEST(SeaBattleNames, AnOpponentsNameIsCutThenEscapedBeforeAnHtmlTextTakesIt)
{
    struct Case {
        const char16_t* name;
        const char* shown;
    };
    // The name is cut to 20 characters and escaped afterwards. The second one has 17 characters
    // and stays whole although its escaped form has 31; cutting after the escaping would shorten
    // it and could split an entity. The last one has 26 letters and loses six.
    const Case cases[] = {
        {u"Hansa", "Hansa"},
        {u"<font size='99'>x", "&lt;font size=&#39;99&#39;&gt;x"},
        {u"A & B", "A &amp; B"},
        {u"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NGFxGUI::htmlSafeName(Core::WideString(c.name)).toUtf8Buffer(), c.shown) << c.shown;
    }
}

// --- the movies ---

std::string bundled(const char* name)
{
    // As with the HUD's movie, a file that cannot be opened yields an empty string, which
    // checkMovie() catches.
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/" + name + ".swf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binds a screen of the given type over a movie's data, without client or battle, and returns
// whether all required clips were found.
template <class Screen>
bool initOver(const std::string& text, const char* root)
{
    Client::UiProxySet proxies;
    auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, &proxies, player.get());
    movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
    // Reported here because the false below looks just like a failed binding, which the callers
    // expect for their altered movies.
    EXPECT_TRUE(result.movie) << result.error;
    if (!result.movie) {
        return false;
    }
    movie->attachView(std::make_unique<movie::MovieView>(result.movie));
    auto screen = ScreenTest::makeScreen<Screen>(root, {proxies, nullptr});
    movie->addElement(screen.get(), screen->key());
    return screen->bindElements();
}

// Checks that the bundled movie binds as it is and then, with one clip renamed at a time, that
// binding fails. The intact movie goes first, as otherwise the failures would say nothing about
// the renamed clips.
template <class Screen>
void checkMovie(const char* name, const char* root, std::initializer_list<const char*> required)
{
    const std::string movie = bundled(name);
    ASSERT_FALSE(movie.empty()) << name;
    EXPECT_TRUE(initOver<Screen>(movie, root)) << name;
    for (const char* clip : required) {
        std::string broken = movie;
        const std::string quoted = std::string("name=\"") + clip + "\"";
        const std::size_t at = broken.find(quoted);
        // A name that does not occur at all is an error in the list of clips. It ends the check
        // for this movie, but the test goes on with the next one.
        ASSERT_NE(at, std::string::npos) << name << ": " << clip;
        // Replaces the first occurrence only; later clips of the same name keep theirs.
        broken.replace(at, quoted.size(), "name=\"missing\"");
        EXPECT_FALSE(initOver<Screen>(broken, root)) << name << ": " << clip;
    }
}

TEST(SeaBattleDialogMovies, EachDialogBindsItsBundledMovieAndFailsWithoutARequiredClip)
{
    // The clips are samples from different parts of each movie, not the full list of what the
    // screens require.
    checkMovie<NGFxGUI::GuiSeabattleAttackDialog>("GuiSeabattleAttackDialog", "_level0.seabattle_attack_dialog",
                                                  {"button_cancel", "town_emblem", "info_r_4", "mctext"});
    checkMovie<NGFxGUI::GuiSeabattleDefendDialog>("GuiSeabattleDefendDialog", "_level0.seabattle_defend_dialog",
                                                  {"button_manual", "player_emblem", "info_l_2"});
    checkMovie<NGFxGUI::GuiSeabattleEscapeDialog>("GuiSeabattleEscapeDialog", "_level0.seabattle_escape_dialog",
                                                  {"button_escape", "info_text", "text_head_left"});
    checkMovie<NGFxGUI::GuiSeabattleSiegeDialog>("GuiSeabattleSiegeDialog", "_level0.seabattle_siege_dialog",
                                                 {"button_ok", "info_l_2", "text_head_right"});
    checkMovie<GuiSeabattleResultDefaultDialog>("GuiSeabattleResultDefaultDialog", "_level0.result_default",
                                                {"button_ok", "text_info_1", "text_lost_ships", "town_emblem"});
}

TEST(SeaBattleTexts, TheSeaBattleWindowsTextIdsStandInBothLocaleTables)
{
    // Kept by hand: a text id that one of these windows newly uses is checked only once it has
    // been added here.
    const char* ids[] = {
        "ID_GUI_ATTACK", "ID_GUI_ENEMY_ATTACK", "ID_GUI_ATTACK_POSSIBLE_TEXT", "ID_GUI_ENEMY_ATTACK_TEXT",
        "ID_GUI_ENEMY_ATTACK_INFO", "ID_GUI_ENEMY", "ID_GUI_ATTACK_OWN_SHIPS", "ID_GUI_AUTOMATIC_BATTLE",
        "ID_GUI_MANUALY_BATTLE", "ID_GUI_ESCAPE_ATTEMPT", "ID_GUI_SIEGE", "ID_GUI_SIEGE_HARBOUR",
        "ID_GUI_SIEGE_HARBOUR_TEXT", "ID_GUI_CANCEL", "ID_GUI_OK", "ID_GUI_SEABATTLE_TITLE_RESULT",
        "ID_GUI_SEABATTLE_TITLE_WHITE_FLAG", "ID_GUI_SEABATTLE_TITLE_PLAYER_SURRENDERED", "ID_GUI_SEABATTLE_TITLE_ABORT",
        "ID_GUI_SEABATTLE_TITLE_LOST", "ID_GUI_SEABATTLE_TITLE_WON", "ID_GUI_SEABATTLE_TEXT_WHITE_FLAG",
        "ID_GUI_SEABATTLE_TEXT_PLAYER_SURRENDERED", "ID_GUI_SEABATTLE_TEXT_CANCEL", "ID_GUI_SEABATTLE_TEXT_PLAYER_FLEE",
        "ID_GUI_SEABATTLE_TEXT_AI_WHITE_FLAG", "ID_GUI_SEABATTLE_TEXT_AI_SURRENDERED", "ID_GUI_SEABATTLE_TEXT_WON",
        "ID_GUI_SEABATTLE_TEXT_LOST", "ID_GUI_SEABATTLE_TITLE_CAPTURED_SHIPS", "ID_GUI_SEABATTLE_TITLE_LOST_SHIPS",
        "ID_GUI_SEABATTLE_WON_CAPTURED", "ID_GUI_SEABATTLE_WON_NO_SHIPS", "ID_GUI_SEABATTLE_WON_ONE_BATTLESHIP",
        "ID_GUI_SEABATTLE_WON_X_BATTLESHIPS", "ID_GUI_SEABATTLE_WON_ONE_SHIP", "ID_GUI_SEABATTLE_WON_X_SHIPS",
        "ID_GUI_SEABATTLE_LOST_ALL_SHIPS", "ID_GUI_SEABATTLE_LOST_ONE_SHIP", "ID_GUI_SEABATTLE_LOST_X_SHIPS",
        "ID_GUI_SEABATTLE_LOST_PLUNDER", "ID_GUI_SEABATTLE_TRANSFER_BTN", "ID_GUI_SEABATTLE_TRANSFER",
        "ID_GUI_INFO_SEABATTLE_WON_CAPTURE", "ID_NAME_CONVOY_BUNTE_KUH", "ID_GUI_KONVOI", "ID_GUI_CLOSE",
        "ID_GUI_TTD_BATTLESHIPS", "ID_GUI_TTD_TRADESHIPS", "ID_GUI_TTD_BUILDINGS", "ID_GUI_TTD_PIRAT_EMBLEM",
        "ID_INVALID", "ID_GUI_TTD_SAILS_STATUS", "ID_GUI_TTB_AMMO_A", "ID_GUI_TTB_AMMO_B", "ID_GUI_TTB_AMMO_C",
        "ID_GUI_TTB_TACTIC_A", "ID_GUI_TTB_TACTIC_B", "ID_GUI_TTB_TACTIC_C", "ID_GUI_TTB_TACTIC_D",
        "ID_GUI_TTB_TACTIC_E", "ID_GUI_TTB_SEABATTLE_CAPITULATE", "ID_GUI_TTB_SEABATTLE_CAMERA",
        "ID_GUI_TTB_SEABATTLE_HELP", "ID_GUI_TTB_SEABATTLE_SEAMAP", "ID_GUI_SEABATTLE_GAMESPEED_00",
        "ID_GUI_SEABATTLE_GAMESPEED_04", "ID_GUI_SIEGE_CANCEL_TITLE", "ID_GUI_SIEGE_CANCEL_TEXT",
        "ID_GUI_DEFENCE_CANCEL_TITLE", "ID_GUI_DEFENCE_CANCEL_TEXT", "ID_GUI_HIDEOUT_MISSION_TITLE",
        "ID_GUI_HIDEOUT_MISSION_TEXT", "ID_GUI_VILLAGE_MISSION_TITLE", "ID_GUI_VILLAGE_MISSION_TEXT"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
